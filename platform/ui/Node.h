#pragma once
// The resolved view tree: what a View becomes once its components have run their bodies with the
// environment they sit in. Layout gives every node its frame; the host draws it; tests query it.
//
// Each node has a kind, a payload of that kind, its environment, its identity (stable across renders) and
// its children. Wrapper kinds (padding, frame, background, ...) hold the view they modify as children[0].
#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Path.h"

namespace platform::ui {

enum class ContentMode : std::uint8_t { fit, fill };

/// How an accessibility element treats the elements inside it.
enum class AccessibilityChildren : std::uint8_t { combine, ignore, contain };

enum Trait : std::uint32_t {
    traitButton = 1,
    traitToggle = 2,
    traitSelected = 4,
    traitHeader = 8,
    traitImage = 16,
    traitLink = 32,
};

/// A column of a grid: fixed width, flexible between bounds, or as many adaptive columns as fit.
struct GridItem {
    enum class Size : std::uint8_t { fixed, flexible, adaptive };
    Size size = Size::flexible;
    double minimum = 10;
    double maximum = infinity;
    double spacing = 8;
    Alignment alignment = Alignment::center;

    static GridItem fixed(double width, double spacing = 8) { return {Size::fixed, width, width, spacing}; }
    static GridItem flexible(double minimum = 10, double maximum = infinity, double spacing = 8) {
        return {Size::flexible, minimum, maximum, spacing};
    }
    static GridItem adaptive(double minimum, double maximum = infinity, double spacing = 8,
                             Alignment alignment = Alignment::center) {
        return {Size::adaptive, minimum, maximum, spacing, alignment};
    }
};

/// An entry of a menu: an action, a divider, or a submenu.
struct MenuItem {
    std::string title;
    std::function<void()> action;
    ButtonRole role = ButtonRole::none;
    bool disabled = false;
    bool checked = false;
    bool divider = false;
    std::optional<KeyboardShortcut> shortcut;
    std::vector<MenuItem> submenu;
    /// Names the item across rebuilds of its menu where its title changes while it does the same (a count in
    /// it); empty: the title names it. Two items that act differently never share a name.
    std::string id;

    static MenuItem button(std::string title, std::function<void()> action, ButtonRole role = ButtonRole::none) {
        MenuItem m;
        m.title = std::move(title);
        m.action = std::move(action);
        m.role = role;
        return m;
    }
    static MenuItem separator() {
        MenuItem m;
        m.divider = true;
        return m;
    }
};

enum class NodeKind : std::uint8_t {
    // content
    empty,
    text,
    image,
    symbol,
    shape,
    spacer,
    divider,
    progress,
    native,
    // containers
    stack,
    grid,
    scroll,
    geometry,
    // controls
    button,
    toggle,
    picker,
    textField,
    datePicker,
    menu,
    // wrappers
    padding,
    frame,
    fixedSize,
    offset,
    layer,
    clip,
    shadow,
    opacity,
    transform,
    aspectRatio,
    hidden,
    tap,
    // the first variant that fits the height offered
    fits,
};

struct TextData {
    std::string text;
    Font font;
    ShapeStyle style;
    double tracking = 0;
    double lineSpacing = 0;
    std::optional<int> lineLimit;
    TruncationMode truncationMode = TruncationMode::tail;
    TextAlignment alignment = TextAlignment::leading;
    double minimumScaleFactor = 1;
    bool underline = false;
    /// Set by layout: the share of the font size the text is drawn at (below 1 when it had to shrink).
    double drawScale = 1;
};
struct ImageData {
    Bitmap bitmap;
    bool resizable = false;
};
struct SymbolData {
    std::string name;
    Font font;
    ShapeStyle style;
    bool resizable = false;
};
struct ShapeData {
    Shape shape;
    std::optional<ShapeStyle> fill;
    std::optional<ShapeStyle> stroke;
    StrokeStyle strokeStyle;
    /// The stroke lies inside the shape's edge (a border) rather than centred on it.
    bool strokeInside = false;
};
struct SpacerData {
    std::optional<double> minLength;
};
struct DividerData {};
struct ProgressData {
    std::optional<double> fraction;  // none: indeterminate
    ProgressStyle style = ProgressStyle::automatic;
};
/// A view the host makes from a registered factory (for example a video player).
struct NativeData {
    std::string kind;
    std::any parameters;
    Size idealSize;
};
struct StackData {
    enum class Axis : std::uint8_t { vertical, horizontal, depth };
    Axis axis = Axis::vertical;
    double spacing = 8;
    Alignment alignment = Alignment::center;
};
struct GridData {
    std::vector<GridItem> columns;
    double spacing = 8;
    HAlign alignment = HAlign::center;
    /// The child nodes that take a whole row (a lazy grid's runs of children not built), by place.
    std::vector<std::size_t> wholeRows = {};
    /// The columns of the last layout.
    std::size_t laidOutColumns = 0;
};
struct ScrollData {
    bool vertical = true;
    bool horizontal = false;
    bool showsIndicators = true;
    /// When set, the host scrolls the node of that identity into view and clears the binding.
    std::optional<Binding<std::optional<std::string>>> target;
};
struct GeometryData {
    /// The size the content was built for.
    Size usedSize;
};
struct ButtonData {
    std::function<void()> action;
    ButtonRole role = ButtonRole::none;
    ButtonStyle style = ButtonStyle::automatic;
    std::optional<KeyboardShortcut> shortcut;
};
struct ToggleData {
    Binding<bool> isOn;
};
struct PickerData {
    Binding<std::string> selection;
    std::vector<std::pair<std::string, std::string>> options;  // tag, title
    PickerStyle style = PickerStyle::automatic;
};
struct TextFieldData {
    Binding<std::string> text;
    std::string placeholder;
    bool secure = false;
    bool multiline = false;
    TextFieldStyle style = TextFieldStyle::automatic;
    Font font;
    ShapeStyle color;
    std::function<void()> onSubmit;
    std::optional<Binding<bool>> focused;
};
/// A time of day, edited as hour and minute in the field style; the day of `selection` is kept.
struct DatePickerData {
    Binding<platform::Date> selection;
};
struct MenuData {
    std::vector<MenuItem> items;
};
struct PaddingData {
    EdgeInsets insets;
};
/// A frame: fixed width and height, or flexible bounds.
struct FrameSpec {
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> minWidth = std::nullopt;
    std::optional<double> idealWidth = std::nullopt;
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> minHeight = std::nullopt;
    std::optional<double> idealHeight = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    Alignment alignment = Alignment::center;
};
struct FrameData {
    FrameSpec spec;
};
struct FixedSizeData {
    bool horizontal = true;
    bool vertical = true;
};
struct OffsetData {
    double x = 0;
    double y = 0;
};
/// children[0] is the content, children[1] the layer drawn behind (background) or in front (overlay).
struct LayerData {
    bool behind = true;
    Alignment alignment = Alignment::center;
};
struct ClipData {
    Shape shape;
};
struct ShadowData {
    Color color;
    double radius = 0;
    double x = 0;
    double y = 0;
};
struct OpacityData {
    double value = 1;
};
struct TransformData {
    double scale = 1;
    double rotationDegrees = 0;
};
struct AspectRatioData {
    std::optional<double> ratio;  // width / height; none: the content's own
    ContentMode mode = ContentMode::fit;
};
struct HiddenData {};
struct TapData {
    std::function<void()> action;
};
/// Variants in order of preference; layout shows the first whose ideal height fits the height offered (the
/// last when none does), and only that one is drawn, given controls or looked at by the inspector.
struct FitsData {
    /// Set by layout: the index of the variant shown.
    std::size_t chosen = 0;
};

using NodeData =
    std::variant<std::monostate, TextData, ImageData, SymbolData, ShapeData, SpacerData, DividerData, ProgressData,
                 NativeData, StackData, GridData, ScrollData, GeometryData, ButtonData, ToggleData, PickerData,
                 TextFieldData, DatePickerData, MenuData, PaddingData, FrameData, FixedSizeData, OffsetData, LayerData,
                 ClipData, ShadowData, OpacityData, TransformData, AspectRatioData, HiddenData, TapData, FitsData>;

struct Semantics {
    std::string help;
    std::optional<std::string> accessibilityLabel;
    std::optional<std::string> accessibilityValue;
    bool accessibilityHidden = false;
    std::optional<AccessibilityChildren> accessibilityElement;
    std::uint32_t traits = 0;
    std::optional<std::string> tag;
    /// The title the view gives the window it fills (the first one shown, depth first, wins).
    std::optional<std::string> navigationTitle;
    /// The control takes the keyboard focus when its window or sheet opens, or when the control that had the
    /// focus goes, unless there is a text field to fill (before the button Return runs).
    bool defaultFocus = false;
    /// The field takes the keyboard focus only from the person (View::noDefaultFocus).
    bool noDefaultFocus = false;
};

struct Node {
    NodeKind kind = NodeKind::empty;
    NodeData data;
    /// Stable across renders while the view keeps its place (or its explicit id).
    std::string identity;
    std::shared_ptr<const Environment> env;
    std::vector<std::unique_ptr<Node>> children;
    Semantics semantics;
    /// Names of the components whose body this node is, outermost first ("StatusCard", "Headline").
    std::vector<std::string> components;
    double layoutPriority = 0;
    /// Set by layout, in the coordinates of the root (window or sheet content).
    Rect frame;

    template <class T>
    const T& as() const {
        return std::get<T>(data);
    }
    template <class T>
    T& as() {
        return std::get<T>(data);
    }
    const Environment& environment() const { return *env; }
    bool isEnabled() const { return env->isEnabled; }
    bool is(std::string_view component) const;

    /// Visits this node and every node below it, depth first, parents before children; the visitor returns
    /// false to skip a node's children.
    template <class F>
    void visit(F&& f) const {
        if (!f(*this)) return;
        for (const auto& c : children) c->visit(f);
    }
    /// The variant a fits node shows; null for other nodes.
    const Node* shownVariant() const {
        if (kind != NodeKind::fits || children.empty()) return nullptr;
        const auto& d = std::get<FitsData>(data);
        return children[std::min(d.chosen, children.size() - 1)].get();
    }
    /// The first navigation title at or below this node, depth first, not looking into hidden variants.
    std::optional<std::string> navigationTitle() const;
    /// The texts of this node and everything below it, in drawing order.
    std::vector<std::string> texts() const;
    /// The texts below joined with one space: how a button or row reads as one title.
    std::string joinedText() const;
};

}  // namespace platform::ui
