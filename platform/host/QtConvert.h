#pragma once
// From the view tree's values to Qt's: colours, brushes, fonts, paths; and a field's text back, leaving no
// copy of a secret behind.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform::host {

QColor toQColor(const ui::Color& color, ui::ColorScheme scheme);
QRectF toQRect(const ui::Rect& r);
QPainterPath toQPath(const ui::Path& path);
/// A brush for a style filling `bounds` (a gradient runs between its unit points of `bounds`).
QBrush toQBrush(const ui::ShapeStyle& style, ui::ColorScheme scheme, const QRectF& bounds);
/// The Qt font of a view font at `scale` times its size: the registered brand face by its PostScript name,
/// else the system sans-serif at the font's weight. Sizes are in points of the view tree (one logical
/// pixel each).
QFont toQFont(const ui::Font& font, double scale = 1.0, double tracking = 0);

/// The text in UTF-8, with the conversion's own buffer overwritten before it is freed (toStdString() frees
/// its UTF-8 copy as it is: a typed PIN would stay in the freed block).
std::string secretUtf8(const QString& text);
/// Overwrites the characters in the buffer `text` holds, which every copy sharing that buffer sees too:
/// for a secret about to be let go by whoever else holds it (Qt frees buffers without clearing them).
void wipeCharacters(const QString& text);

}  // namespace platform::host
