#pragma once
// Texts measured and laid out with the real fonts. Drawing lays a text out the same way, so what was
// measured is what is drawn.
#include <QString>
#include <QTextLayout>

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/ui/Layout.h"

namespace platform::host {

/// A text broken into lines at a width (none: only at line breaks), at most its line limit; the last line
/// kept ends in an ellipsis when lines were cut.
struct TextLines {
    std::unique_ptr<QTextLayout> layout;
    double width = 0;
    double height = 0;
    int lines = 0;
    bool cut = false;
    QString lastLine;  // the elided last line, when cut
};

TextLines layOutText(const ui::TextData& text, std::optional<double> width, double scale);

class QtTextMeasurer final : public ui::TextMeasurer {
public:
    ui::Size measure(const ui::TextData& text, std::optional<double> width, double scale) override;
    double firstBaseline(const ui::TextData& text, double scale) override;
    double lineHeight(const ui::Font& font) override;

private:
    // A render measures the same texts at the same widths again and again; so do the renders after it.
    std::unordered_map<std::string, ui::Size> sizes_;
};

}  // namespace platform::host
