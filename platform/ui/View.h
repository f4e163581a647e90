#pragma once
// The declarative view tree: views are cheap immutable values built anew on every render.
//
// Build a tree from the functions below (Text, VStack, Button, ...) and change it with modifiers
// (view.font(...).padding(8)). A component is any struct with a `View body() const` or
// `View body(ViewContext&) const`; it converts to a View and its body runs when the tree is rendered, with
// the environment it sits in:
//
//     struct Greeting {
//         std::string name;
//         View body() const { return Text("Hello, " + name).font(Font::system(15)); }
//     };
//     View page = VStack(HAlign::leading, 12, {Greeting{"Ann"}, Button("OK", [] {})}).padding(28);
//
// A component takes modifiers once it is a View: View(Greeting{"Ann"}).padding(8).
//
// A layout that the design gives as a pure structure is a function of its State and Actions records that
// returns such a tree. ViewGraph (ViewGraph.h) renders a root view, keeps view state and runs hooks;
// Inspector (Inspector.h) lets tests find texts and press buttons; platform/host draws it with Qt.
//
// Identity: a child is known by its place among its siblings, or by `.id(...)` (ForEach gives each item
// its id). View state, focus, tasks and the host's widgets follow identity, so a view that keeps its place
// keeps its state. Leave a child in place with `when(condition, view)` rather than leaving it out, so that
// the siblings after it keep theirs.
#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Node.h"
#include "platform/ui/Path.h"

namespace platform::ui {

class View;
class ViewNode;
class ViewContext;
class ResolveContext;

template <class C>
concept PlainComponent = requires(const C& c) {
    { c.body() } -> std::convertible_to<View>;
};
template <class C>
concept ContextComponent = requires(const C& c, ViewContext& ctx) {
    { c.body(ctx) } -> std::convertible_to<View>;
};
template <class C>
concept Component = PlainComponent<C> || ContextComponent<C>;

/// A modifier of one's own: a struct with `View body(View content) const`.
template <class M>
concept ViewModifier = requires(const M& m, View content) {
    { m.body(content) } -> std::convertible_to<View>;
};

struct AlertButton {
    std::string title;
    ButtonRole role = ButtonRole::none;
    std::function<void()> action;
};

namespace detail {
std::string componentName(const std::type_info& type);
View makeComponent(std::string name, std::function<View(ViewContext&)> body);
}  // namespace detail

class View {
public:
    /// An empty view: takes no space and draws nothing.
    View();
    explicit View(std::shared_ptr<const ViewNode> node) : node_(std::move(node)) {}

    template <Component C>
    View(C component)  // NOLINT: components convert to views
        : View(detail::makeComponent(detail::componentName(typeid(C)), [c = std::move(component)](ViewContext& ctx) {
              if constexpr (ContextComponent<C>)
                  return View(c.body(ctx));
              else
                  return View(c.body());
          })) {}

    const std::shared_ptr<const ViewNode>& node() const { return node_; }

    // Text and colour (inherited by everything inside)
    View font(const Font& font) const;
    View foregroundColor(const Color& color) const;
    View foregroundStyle(const ShapeStyle& style) const;
    View tint(const Color& color) const;
    View lineLimit(std::optional<int> lines) const;
    View truncationMode(TruncationMode mode) const;
    View lineSpacing(double spacing) const;
    View tracking(double tracking) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View minimumScaleFactor(double factor) const;
    View underline(bool on = true) const;

    // Layout
    View padding(double amount = 16) const;
    View padding(Edge edges, double amount = 16) const;
    View padding(EdgeInsets insets) const;
    View frame(const FrameSpec& spec) const;
    View frame(double width, double height, Alignment alignment = Alignment::center) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View offset(double x, double y) const;
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View scaledToFill() const { return aspectRatio(std::nullopt, ContentMode::fill); }
    View scaledToFit() const { return aspectRatio(std::nullopt, ContentMode::fit); }

    // Drawing
    View background(const View& layer, Alignment alignment = Alignment::center) const;
    View background(const ShapeStyle& style) const;
    View overlay(const View& layer, Alignment alignment = Alignment::center) const;
    View clipShape(const Shape& shape) const;
    View clipped() const;
    View cornerRadius(double radius) const;
    View shadow(const Color& color, double radius, double x = 0, double y = 0) const;
    View opacity(double opacity) const;
    View scaleEffect(double scale) const;
    View rotationEffect(double degrees) const;
    View hidden(bool hide = true) const;
    /// Changes inside move with `animation` (none: at once).
    View animation(std::optional<Animation> animation) const;

    // Environment
    View disabled(bool disabled) const;
    /// Forces a colour scheme on the view and everything inside; none leaves the surrounding one.
    View preferredColorScheme(std::optional<ColorScheme> scheme) const;
    template <class Key>
    View environment(typename Key::Value value) const {
        return transformEnvironment([value](Environment& env) { env.set<Key>(value); });
    }
    View transformEnvironment(std::function<void(Environment&)> change) const;
    View buttonStyle(ButtonStyle style) const;
    View toggleStyle(std::shared_ptr<const ToggleStyle> style) const;
    template <std::derived_from<ToggleStyle> S>
    View toggleStyle(S style) const {
        return toggleStyle(std::make_shared<const S>(std::move(style)));
    }
    /// Draws the alerts and confirmation dialogs presented from inside with `style`.
    View alertStyle(std::shared_ptr<const AlertStyle> style) const;
    View pickerStyle(PickerStyle style) const;
    View textFieldStyle(TextFieldStyle style) const;
    View progressViewStyle(ProgressStyle style) const;
    View controlSize(ControlSize size) const;
    View labelsHidden() const;

    // Identity, help and accessibility
    View id(std::string id) const;
    View tag(std::string tag) const;
    View help(std::string text) const;
    /// The title of the window this view fills.
    View navigationTitle(std::string title) const;
    View accessibilityLabel(std::string label) const;
    View accessibilityValue(std::string value) const;
    View accessibilityHidden(bool hidden = true) const;
    View accessibilityElement(AccessibilityChildren children) const;
    View accessibilityAddTraits(std::uint32_t traits) const;

    // Input
    View onTapGesture(std::function<void()> action) const;
    /// Runs the buttons inside when the key is typed in the window.
    View keyboardShortcut(KeyboardShortcut shortcut) const;
    View keyboardShortcut(std::optional<KeyboardShortcut> shortcut) const;
    /// Runs `action` when Return is typed in a text field inside.
    View onSubmit(std::function<void()> action) const;
    /// Ties the keyboard focus of the text field inside to `focused` (both ways).
    View focused(Binding<bool> focused) const;
    /// The control the keyboard focus starts on in its window or sheet when it has no text field to fill
    /// (none marked: the button Return runs).
    View defaultFocus(bool on = true) const;
    /// The text field inside is one the person goes to when they mean to change what it holds (a name already
    /// set), not one to fill: the program never puts the keyboard focus in it for them.
    View noDefaultFocus() const;

    // Lifecycle: by identity. A task starts when its view appears and is cancelled when it disappears.
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    View task(std::function<Async<void>()> body) const;
    /// As task(body), restarted (the old one cancelled) whenever `key` changes.
    View task(std::string key, std::function<Async<void>()> body) const;
    /// Calls `action(old, new)` after a render in which `value` differs from the previous render's.
    template <class T>
    View onChange(T value, std::function<void(const T& before, const T& after)> action) const {
        return changeHook(
            std::any(std::move(value)),
            [](const std::any& a, const std::any& b) {
                return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
            },
            [action](const std::any& a, const std::any& b) {
                action(std::any_cast<const T&>(a), std::any_cast<const T&>(b));
            });
    }

    // Presentations
    View sheet(Binding<bool> isPresented, std::function<View()> content) const;
    View popover(Binding<bool> isPresented, std::function<View()> content) const;
    View alert(std::string title, Binding<bool> isPresented, const std::vector<AlertButton>& buttons,
               std::optional<std::string> message = std::nullopt) const;
    View confirmationDialog(std::string title, Binding<bool> isPresented, const std::vector<AlertButton>& buttons,
                            std::optional<std::string> message = std::nullopt, bool titleVisible = true) const;

    /// Applies a modifier of one's own.
    template <ViewModifier M>
    View modifier(const M& m) const {
        return View(m.body(*this));
    }

private:
    View changeHook(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                    std::function<void(const std::any&, const std::any&)> action) const;
    std::shared_ptr<const ViewNode> node_;
};

/// A shape as a view: filled with the foreground style unless told otherwise.
class ShapeView : public View {
public:
    explicit ShapeView(Shape shape);
    const Shape& shape() const { return shape_; }
    View fill(const ShapeStyle& style) const;
    /// A stroke centred on the outline.
    View stroke(const ShapeStyle& style, StrokeStyle stroke) const;
    View stroke(const ShapeStyle& style, double lineWidth = 1) const { return stroke(style, StrokeStyle{lineWidth}); }
    /// A stroke inside the outline (a border): it never spills outside the frame.
    View strokeBorder(const ShapeStyle& style, double lineWidth = 1) const;
    /// Only the part of the outline from `from` to `to` (0 to 1).
    ShapeView trim(double from, double to) const;

private:
    Shape shape_;
};

/// A picture as a view: at its own size unless made resizable.
class ImageView : public View {
public:
    ImageView(Bitmap bitmap, bool resizable);
    ImageView(std::string symbol, bool resizable);
    /// Stretches the picture over the frame it is given (keep its aspect with scaledToFill/scaledToFit).
    ImageView resizable() const;

private:
    Bitmap bitmap_;
    std::string symbol_;
    bool resizable_ = false;
};

/// One piece of a view's state: its name and type, declared once beside the view that keeps it, so that a
/// misspelt name fails to compile instead of making new state.
template <class T>
struct StateKey {
    std::string_view name;
};

/// What a view's body can reach while the tree renders.
class ViewContext {
public:
    ViewContext(ResolveContext& resolve, std::string identity, std::shared_ptr<const Environment> env);

    const Environment& environment() const { return *env_; }
    const std::string& identity() const { return identity_; }

    /// View state that survives re-rendering while the view keeps its identity; `initial` the first time.
    /// Writing it re-renders on the next turn of the main loop.
    template <class T>
    Binding<T> state(StateKey<T> key, std::type_identity_t<T> initial) {
        return namedState<T>(std::string(key.name), std::move(initial));
    }
    /// Re-renders on the next turn whenever `object` announces a change, for as long as this view is shown.
    void observe(ObservableObject& object);

private:
    template <class T>
    Binding<T> namedState(const std::string& name, T initial) {
        // The type is part of the slot's name: one name read as two types is two slots, never a bad cast.
        auto slot = std::static_pointer_cast<T>(stateSlot(name + "#" + typeid(T).name(), [&initial] {
            return std::static_pointer_cast<void>(std::make_shared<T>(initial));
        }));
        auto again = invalidator();
        return Binding<T>([slot] { return *slot; },
                          [slot, again](T v) {
                              *slot = std::move(v);
                              again();
                          });
    }
    std::shared_ptr<void> stateSlot(const std::string& name, const std::function<std::shared_ptr<void>()>& make);
    std::function<void()> invalidator() const;
    ResolveContext& resolve_;
    std::string identity_;
    std::shared_ptr<const Environment> env_;
};

/// What an alert style draws an alert or dialog from. The actions come in order, with the platform's Cancel
/// or OK added where the dialog declared none; each makes its own button around a label, so that the keys and
/// the focus follow the same rules in every style: Escape runs the cancel action, Return the default one (never
/// a destructive action), and the focus starts on the cancel action, else on the default one.
struct AlertConfiguration {
    struct Action {
        std::string title;
        ButtonRole role = ButtonRole::none;
        /// Return runs it.
        bool isDefault = false;
        /// The focus starts on it.
        bool takesFocus = false;
        /// Closes the alert, then runs the action given.
        std::function<void()> press;

        /// The action's button around `label`, with its key and its focus.
        View button(const View& label) const;
    };
    /// None: the title is not shown.
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::vector<Action> actions;
};

/// What a toggle style draws a toggle from.
struct ToggleStyleConfiguration {
    View label;
    bool isOn = false;
    /// Flips the toggle's binding.
    std::function<void()> toggle;
};

// ---------------------------------------------------------------------------------------------------
// Building blocks

View EmptyView();
View Text(std::string text);
/// Several views in the place of one: inside a stack they become the stack's children.
View Group(std::vector<View> children);
/// `view` when `condition` holds, else an empty view in its place.
View when(bool condition, View view);
template <class F>
requires std::invocable<F&> View when(bool condition, F&& make) { return condition ? View(make()) : EmptyView(); }
/// One view per item, each known by `id(item)` (a string) rather than by its place.
template <class Range, class IdFn, class RowFn>
View ForEach(const Range& items, IdFn id, RowFn row) {
    std::vector<View> out;
    for (const auto& item : items) out.push_back(View(row(item)).id(std::string(id(item))));
    return Group(std::move(out));
}
/// As ForEach, with each item's position handed to `row` too.
template <class Range, class IdFn, class RowFn>
View ForEachIndexed(const Range& items, IdFn id, RowFn row) {
    std::vector<View> out;
    out.reserve(std::size(items));
    std::size_t i = 0;
    for (const auto& item : items) out.push_back(View(row(i++, item)).id(std::string(id(item))));
    return Group(std::move(out));
}

inline constexpr double defaultSpacing = 8;

View VStack(std::vector<View> children);
View VStack(HAlign alignment, std::vector<View> children);
View VStack(double spacing, std::vector<View> children);
View VStack(HAlign alignment, double spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(VAlign alignment, std::vector<View> children);
View HStack(double spacing, std::vector<View> children);
View HStack(VAlign alignment, double spacing, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);
View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children, HAlign alignment = HAlign::center,
               double spacing = defaultSpacing);
/// Flexible space along the stack it is in; at least `minLength` (default 8).
View Spacer(std::optional<double> minLength = std::nullopt);
/// A 1-point line across the stack it is in.
View Divider();
View ScrollView(const View& content, bool vertical = true, bool showsIndicators = true);
/// A scroll view that scrolls the view of identity `*target` into view whenever the binding holds one,
/// then clears it.
View ScrollView(const View& content, Binding<std::optional<std::string>> target, bool vertical = true,
                bool showsIndicators = true);
/// Takes all the space offered and builds its content for that size.
View GeometryReader(std::function<View(Size)> content);
/// The first of `variants` whose ideal height, at the width offered, fits the height offered; the last one
/// when none fits. Widths are not weighed.
View ViewThatFits(std::vector<View> variants);

ShapeView Rectangle();
ShapeView RoundedRectangle(double cornerRadius, bool continuous = true);
ShapeView Capsule();
ShapeView Circle();
ShapeView Ellipse();
ShapeView CustomShape(std::function<Path(Rect)> path);
/// A rectangle filled with a colour or gradient (the platform's colour as a view).
View Fill(const ShapeStyle& style);

ImageView Image(Bitmap bitmap);
/// A symbol of the icon set (platform/ui/Symbols.h) drawn in the current font's size and weight.
ImageView SystemImage(std::string name);
View Label(std::string title, std::string systemImage);

View Button(std::string title, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Button(View label, std::function<void()> action, ButtonRole role = ButtonRole::none);
View Toggle(std::string title, Binding<bool> isOn);
View Toggle(View label, Binding<bool> isOn);
View TextField(std::string placeholder, Binding<std::string> text);
View SecureField(std::string placeholder, Binding<std::string> text);
/// A text field of several lines.
View TextEditor(Binding<std::string> text);
/// A choice of one option; each option is (tag, title).
View Picker(std::string title, Binding<std::string> selection,
            std::vector<std::pair<std::string, std::string>> options);
template <class T>
View Picker(std::string title, Binding<T> selection, std::vector<std::pair<T, std::string>> options) {
    std::vector<std::pair<std::string, std::string>> tagged;
    for (std::size_t i = 0; i < options.size(); ++i) tagged.emplace_back(std::to_string(i), options[i].second);
    Binding<std::string> byTag(
        [selection, options] {
            auto now = selection.get();
            for (std::size_t i = 0; i < options.size(); ++i)
                if (options[i].first == now) return std::to_string(i);
            return std::string();
        },
        [selection, options](const std::string& tag) {
            for (std::size_t i = 0; i < options.size(); ++i)
                if (std::to_string(i) == tag) selection.set(options[i].first);
        });
    return Picker(std::move(title), byTag, std::move(tagged));
}
/// A time picker: the hour and minute of `selection` in the field style, in the local time zone; the day
/// stays as it is. The label shows before it unless labels are hidden.
View DatePicker(std::string label, Binding<platform::Date> selection);
/// An indeterminate progress indicator.
View ProgressView();
/// A progress bar at `fraction` (0 to 1).
View ProgressView(double fraction);
View Link(std::string title, std::string url);
View Menu(std::string title, std::vector<MenuItem> items);
View Menu(View label, std::vector<MenuItem> items);
/// A view the host makes with the factory registered under `kind` (platform/host/NativeViews.h).
View NativeView(std::string kind, std::any parameters, Size idealSize);

}  // namespace platform::ui
