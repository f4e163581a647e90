#pragma once
// From the view tree's values to Qt's: colours, brushes, fonts, paths.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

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

}  // namespace platform::host
