#pragma once
// What a window says of itself to assistive technology (a screen reader, over the accessibility bus).
//
// Qt describes a widget by its class, and leaves popups out of the application's children; a window's canvas paints its
// texts and lays bare widgets over its controls, so left to Qt a window is a "filler", its checkboxes push buttons, and
// its texts (a heading, the line that says why a PIN was refused) nothing at all. The factory installed here describes
// them instead:
//   - the application lists the menus that are open (the tray's) after its windows;
//   - a window's top-level canvas is a frame, named by its title;
//   - a canvas lists, after its controls' widgets, every text it paints outside a control as a label, or a
//     heading where the view is marked a header (traitHeader), kept up to date after every render;
//   - a bare QAbstractButton (a canvas's button) is a push button, or a check box with its checked state
//     when it is checkable;
//   - a canvas's one-line field reads and edits as Qt's own line edit does, but a text set in a secure
//     field (a PIN, by a screen reader) is overwritten where the bus delivered it once the field has its copy.
// Main thread only. The texts are copied at each render: nothing here holds on to the view tree.
#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"

namespace platform::host {

/// A widget that paints a view tree (a window's canvas, a scroll area's content).
class PaintedContent {
public:
    virtual ~PaintedContent() = default;
    /// The tree painted now; none before the first render.
    virtual const ui::Node* paintedRoot() const = 0;
    /// The point of the tree at the widget's top left.
    virtual ui::Point paintedOrigin() const = 0;
};

/// A canvas's one-line text field: assistive technology reaches it through the factory installed here.
class CanvasField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

/// A text a canvas paints, as assistive technology reads it.
struct PaintedText {
    std::string text;
    /// In the tree's coordinates.
    ui::Rect frame;
    bool heading = false;

    bool operator==(const PaintedText&) const = default;
};

/// The texts of `root` a screen reader reads outside the controls, in the tree's order: none inside a
/// button, toggle, field or menu (those name their control), a scroll view's content (its own canvas
/// lists them), a hidden or faded-out view; a view with an accessibility label stands for its texts.
std::vector<PaintedText> paintedTexts(const ui::Node& root);

/// The checked state of a button in the tree: a toggle's button (`toggle` is the toggle around it) or a
/// button marked traitToggle (checked when also traitSelected); none for a plain button.
std::optional<bool> checkState(const ui::Node& button, const ui::Node* toggle);

/// Installs the factory; later calls do nothing.
void installAccessibility();

/// Names a control's widget for assistive technology. Qt announces every name it is given as a change, over
/// the accessibility bus, and a canvas names its controls at every render: the same name is not given again.
void nameForAssistiveTechnology(QWidget* widget, const QString& name);

/// After a canvas rendered: assistive technology reads its texts again, and hears which came and went.
void paintedContentChanged(QWidget* canvas);

}  // namespace platform::host
