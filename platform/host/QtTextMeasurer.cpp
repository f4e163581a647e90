#include "platform/host/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <QTextLine>

#include "platform/host/QtConvert.h"

namespace platform::host {

TextLines layOutText(const ui::TextData& text, std::optional<double> width, double scale) {
    TextLines out;
    QString s = QString::fromStdString(text.text);
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QFont font = toQFont(text.font, scale, text.tracking);
    out.layout = std::make_unique<QTextLayout>(s, font);
    QTextOption option;
    option.setWrapMode(width ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(text.alignment == ui::TextAlignment::center     ? Qt::AlignHCenter
                        : text.alignment == ui::TextAlignment::trailing ? Qt::AlignRight
                                                                        : Qt::AlignLeft);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    double y = 0;
    int limit = text.lineLimit.value_or(1 << 30);
    while (true) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) break;
        if (out.lines == limit) {
            out.cut = true;
            break;
        }
        line.setLineWidth(width ? *width : 1e7);
        if (out.lines > 0) y += text.lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++out.lines;
    }
    out.layout->endLayout();
    for (int i = 0; i < out.lines; ++i) out.width = std::max(out.width, out.layout->lineAt(i).naturalTextWidth());
    out.height = y;
    if (out.cut || (width && out.width > *width + 0.5 && text.lineLimit)) {
        // The last line shown ends in an ellipsis when text was cut.
        QTextLine last = out.layout->lineAt(out.lines - 1);
        QString rest = s.mid(last.textStart());
        QFontMetricsF metrics(font);
        double room = width ? *width : last.naturalTextWidth();
        // Only a text that is one line in all can lose its start or middle; a wrapped one is cut at its end.
        const bool oneLine = out.lines == 1;
        const Qt::TextElideMode mode = !oneLine                                            ? Qt::ElideRight
                                       : text.truncationMode == ui::TruncationMode::head   ? Qt::ElideLeft
                                       : text.truncationMode == ui::TruncationMode::middle ? Qt::ElideMiddle
                                                                                           : Qt::ElideRight;
        if (oneLine) rest = s;
        out.lastLine = metrics.elidedText(out.cut && !oneLine ? rest + QStringLiteral("\u2026") : rest, mode, room);
        out.cut = true;
        out.width = std::min(out.width, room);
    }
    return out;
}

ui::Size QtTextMeasurer::measure(const ui::TextData& text, std::optional<double> width, double scale) {
    std::string key = text.text;
    for (double v : {text.font.size, static_cast<double>(text.font.weight), text.tracking, text.lineSpacing,
                     static_cast<double>(text.lineLimit.value_or(-1)), width.value_or(-1), scale,
                     static_cast<double>(text.truncationMode)})
        key += "\x1f" + std::to_string(v);
    key += "\x1f" + text.font.name;
    if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
    ui::Size size;
    if (text.text.empty()) {
        size = {0, QFontMetricsF(toQFont(text.font, scale)).height()};
    } else {
        // With the painter's slack (Painter.cpp), so that a text measured again at the width it reported wraps
        // the same: a row gives its text that width, and a text that wrapped sooner came out narrower than its
        // place and centred in it.
        auto lines = layOutText(text, width ? std::optional(*width + 0.5) : std::nullopt, scale);
        size = {std::ceil(lines.width * 4) / 4, lines.height};
        if (width) size.width = std::min(size.width, *width);
        // Qt may break a line at its own natural width sooner than it did in the wider room (the space and the
        // glyph overhang it counts): a text that would, keeps the whole width it was offered.
        if (width && lines.lines > 1 && size.width < *width) {
            auto again = layOutText(text, size.width + 0.5, scale);
            if (again.lines != lines.lines || std::ceil(again.width * 4) / 4 != size.width) size.width = *width;
        }
    }
    if (sizes_.size() > 20000) sizes_.clear();
    sizes_.emplace(std::move(key), size);
    return size;
}

double QtTextMeasurer::firstBaseline(const ui::TextData& text, double scale) {
    return QFontMetricsF(toQFont(text.font, scale, text.tracking)).ascent();
}

double QtTextMeasurer::lineHeight(const ui::Font& font) { return QFontMetricsF(toQFont(font)).height(); }

}  // namespace platform::host
