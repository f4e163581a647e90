// The modifiers of View: environment changes, wrapper nodes, semantics, hooks, and presentations with the
// platform's alert.
#include <algorithm>

#include "platform/ui/ResolveContext.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

class IdNode final : public ViewNode {
public:
    IdNode(View child, std::string id) : child_(std::move(child)), id_(std::move(id)) {}
    std::unique_ptr<Node> resolve(ResolveContext& ctx, const std::string& identity, const EnvPtr& env) const override {
        return ctx.resolve(child_, identity, env);
    }
    const std::string* explicitId() const override { return &id_; }

private:
    View child_;
    std::string id_;
};

View withEnv(const View& child, std::function<void(Environment&)> change) {
    return modify(child,
                  [child, change = std::move(change)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
                      auto e = std::make_shared<Environment>(*env);
                      change(*e);
                      return ctx.resolve(child, id, e);
                  });
}

View withSemantics(const View& child, std::function<void(Semantics&)> change) {
    return modify(child,
                  [child, change = std::move(change)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
                      auto node = ctx.resolve(child, id, env);
                      change(node->semantics);
                      return node;
                  });
}

View hook(const View& child, std::function<void(ResolveContext&, const std::string&)> add) {
    return modify(child, [child, add = std::move(add)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = ctx.resolve(child, id, env);
        add(ctx, id);
        return node;
    });
}

View presentation(const View& child, Presentation::Kind kind, std::string title, std::optional<std::string> message,
                  Binding<bool> isPresented, std::function<View()> content) {
    return modify(child, [child, kind, title = std::move(title), message = std::move(message),
                          isPresented = std::move(isPresented),
                          content = std::move(content)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = ctx.resolve(child, id, env);
        if (isPresented.get()) {
            const char* suffix = kind == Presentation::Kind::sheet     ? "/sheet"
                                 : kind == Presentation::Kind::popover ? "/popover"
                                 : kind == Presentation::Kind::alert   ? "/alert"
                                                                       : "/dialog";
            ctx.presentations.push_back({kind, ctx.hookKey(id, suffix), title, message, content, env, id, isPresented});
        }
        return node;
    });
}

/// The actions of an alert or dialog, by the platform's rules: Escape cancels, Return runs the first plain
/// action, a dialog that declares no way out gets Cancel and an alert without actions OK; the focus starts on
/// the way out, else on Return's action, and never on a destructive one.
AlertConfiguration alertConfiguration(const std::string& title, const std::optional<std::string>& message,
                                      const Binding<bool>& isPresented, const std::vector<AlertButton>& buttons,
                                      bool dialog, bool titleVisible) {
    AlertConfiguration config;
    if (!dialog || titleVisible) config.title = title;
    config.message = message;
    auto closing = [isPresented](std::function<void()> action) {
        return [isPresented, action = std::move(action)] {
            isPresented.set(false);
            if (action) action();
        };
    };
    bool returnTaken = false;
    for (const auto& b : buttons) {
        const bool isDefault = !returnTaken && b.role == ButtonRole::none;
        returnTaken = returnTaken || isDefault;
        config.actions.push_back({b.title, b.role, isDefault, false, closing(b.action)});
    }
    const bool declaresCancel = std::any_of(buttons.begin(), buttons.end(),
                                            [](const AlertButton& b) { return b.role == ButtonRole::cancel; });
    if (dialog && !buttons.empty() && !declaresCancel)
        config.actions.push_back({"Cancel", ButtonRole::cancel, false, false, closing(nullptr)});
    if (buttons.empty()) config.actions.push_back({"OK", ButtonRole::none, true, false, closing(nullptr)});
    auto focus = std::find_if(config.actions.begin(), config.actions.end(),
                              [](const auto& a) { return a.role == ButtonRole::cancel; });
    if (focus == config.actions.end())
        focus = std::find_if(config.actions.begin(), config.actions.end(), [](const auto& a) { return a.isDefault; });
    if (focus != config.actions.end()) focus->takesFocus = true;
    return config;
}

/// The platform's own alert: bold title, small message, a column of bordered buttons.
class PlatformAlertStyle final : public AlertStyle {
public:
    View makeBody(const AlertConfiguration& config, const Environment&) const override {
        std::vector<View> rows;
        for (const auto& action : config.actions) {
            View button = action.button(Text(action.title).frame({.maxWidth = infinity}));
            if (action.isDefault) button = button.buttonStyle(ButtonStyle::borderedProminent);
            rows.push_back(button);
        }
        return VStack(HAlign::center, 12,
                      {when(config.title.has_value(),
                            [&] { return Text(*config.title).font(Font::system(13, FontWeight::bold)); }),
                       when(config.message.has_value(),
                            [&] { return Text(config.message.value_or("")).font(Font::system(11)); }),
                       VStack(8, std::move(rows)).padding(Edge::top, 6)})
            .multilineTextAlignment(TextAlignment::center)
            .fixedSize(false, true)
            .padding(20)
            .frame({.width = 320});
    }
};

/// An alert's content, drawn by the alert style of where it was presented from.
struct AlertContent {
    AlertConfiguration config;
    View body(ViewContext& ctx) const {
        static const auto platformStyle = std::make_shared<const PlatformAlertStyle>();
        const auto& style = ctx.environment().alertStyle ? ctx.environment().alertStyle : platformStyle;
        return style->makeBody(config, ctx.environment());
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Modifiers

View View::font(const Font& f) const {
    return withEnv(*this, [f](Environment& e) { e.font = f; });
}
View View::foregroundColor(const Color& c) const { return foregroundStyle(c); }
View View::foregroundStyle(const ShapeStyle& s) const {
    return withEnv(*this, [s](Environment& e) { e.foregroundStyle = s; });
}
View View::tint(const Color& c) const {
    return withEnv(*this, [c](Environment& e) { e.tint = c; });
}
View View::lineLimit(std::optional<int> lines) const {
    return withEnv(*this, [lines](Environment& e) { e.lineLimit = lines; });
}

View View::truncationMode(TruncationMode mode) const {
    return withEnv(*this, [mode](Environment& e) { e.truncationMode = mode; });
}
View View::lineSpacing(double spacing) const {
    return withEnv(*this, [spacing](Environment& e) { e.lineSpacing = spacing; });
}
View View::tracking(double t) const {
    return withEnv(*this, [t](Environment& e) { e.tracking = t; });
}
View View::multilineTextAlignment(TextAlignment a) const {
    return withEnv(*this, [a](Environment& e) { e.multilineTextAlignment = a; });
}
View View::minimumScaleFactor(double f) const {
    return withEnv(*this, [f](Environment& e) { e.minimumScaleFactor = f; });
}
View View::underline(bool on) const {
    return withEnv(*this, [on](Environment& e) { e.underline = on; });
}

View View::padding(double amount) const { return padding(Edge::all, amount); }
View View::padding(Edge edges, double amount) const { return padding(insets(edges, amount)); }
View View::padding(EdgeInsets in) const { return wrap(*this, NodeKind::padding, PaddingData{in}); }
View View::frame(const FrameSpec& spec) const { return wrap(*this, NodeKind::frame, FrameData{spec}); }
View View::frame(double width, double height, Alignment alignment) const {
    return frame(FrameSpec{.width = width, .height = height, .alignment = alignment});
}
View View::fixedSize(bool h, bool v) const { return wrap(*this, NodeKind::fixedSize, FixedSizeData{h, v}); }
View View::layoutPriority(double priority) const {
    View child = *this;
    return modify(child, [child, priority](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = ctx.resolve(child, id, env);
        node->layoutPriority = priority;
        return node;
    });
}
View View::offset(double x, double y) const { return wrap(*this, NodeKind::offset, OffsetData{x, y}); }
View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
    return wrap(*this, NodeKind::aspectRatio, AspectRatioData{ratio, mode});
}

namespace {
View layer(const View& content, const View& extra, bool behind, Alignment alignment) {
    return modify(content, [=](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::layer, LayerData{behind, alignment}, id, env);
        node->children.push_back(ctx.resolve(content, id, env));
        node->children.push_back(ctx.resolve(extra, id + (behind ? "/bg" : "/ov"), env));
        return node;
    });
}
}  // namespace

View View::background(const View& l, Alignment alignment) const { return layer(*this, l, true, alignment); }
View View::background(const ShapeStyle& style) const { return background(Fill(style)); }
View View::overlay(const View& l, Alignment alignment) const { return layer(*this, l, false, alignment); }
View View::clipShape(const Shape& shape) const { return wrap(*this, NodeKind::clip, ClipData{shape}); }
View View::clipped() const { return clipShape(Shape{Shape::Kind::rectangle}); }
View View::cornerRadius(double radius) const { return clipShape(Shape{Shape::Kind::roundedRectangle, radius, false}); }
View View::shadow(const Color& color, double radius, double x, double y) const {
    return wrap(*this, NodeKind::shadow, ShadowData{color, radius, x, y});
}
View View::opacity(double value) const {
    return wrap(*this, NodeKind::opacity, OpacityData{std::clamp(value, 0.0, 1.0)});
}
View View::scaleEffect(double scale) const { return wrap(*this, NodeKind::transform, TransformData{scale, 0}); }
View View::rotationEffect(double degrees) const { return wrap(*this, NodeKind::transform, TransformData{1, degrees}); }
View View::hidden(bool hide) const { return hide ? wrap(*this, NodeKind::hidden, HiddenData{}) : *this; }

View View::animation(std::optional<Animation> a) const {
    return withEnv(*this, [a](Environment& e) { e.animation = a; });
}

View View::disabled(bool d) const {
    if (!d) return *this;
    return withEnv(*this, [](Environment& e) { e.isEnabled = false; });
}
View View::preferredColorScheme(std::optional<ColorScheme> scheme) const {
    if (!scheme) return *this;
    return withEnv(*this, [s = *scheme](Environment& e) { e.colorScheme = s; });
}
View View::transformEnvironment(std::function<void(Environment&)> change) const {
    return withEnv(*this, std::move(change));
}
View View::buttonStyle(ButtonStyle s) const {
    return withEnv(*this, [s](Environment& e) { e.buttonStyle = s; });
}
View View::toggleStyle(std::shared_ptr<const ToggleStyle> s) const {
    return withEnv(*this, [s = std::move(s)](Environment& e) { e.toggleStyle = s; });
}
View View::pickerStyle(PickerStyle s) const {
    return withEnv(*this, [s](Environment& e) { e.pickerStyle = s; });
}
View View::textFieldStyle(TextFieldStyle s) const {
    return withEnv(*this, [s](Environment& e) { e.textFieldStyle = s; });
}
View View::progressViewStyle(ProgressStyle s) const {
    return withEnv(*this, [s](Environment& e) { e.progressStyle = s; });
}
View View::controlSize(ControlSize s) const {
    return withEnv(*this, [s](Environment& e) { e.controlSize = s; });
}
View View::labelsHidden() const { return environment<LabelsHiddenKey>(true); }

View View::id(std::string id) const { return View(std::make_shared<IdNode>(*this, std::move(id))); }
View View::tag(std::string tag) const {
    return withSemantics(*this, [tag = std::move(tag)](Semantics& s) { s.tag = tag; });
}
View View::navigationTitle(std::string title) const {
    return withSemantics(*this, [title = std::move(title)](Semantics& s) { s.navigationTitle = title; });
}
View View::help(std::string text) const {
    return withSemantics(*this, [text = std::move(text)](Semantics& s) { s.help = text; });
}
View View::accessibilityLabel(std::string label) const {
    return withSemantics(*this, [label = std::move(label)](Semantics& s) { s.accessibilityLabel = label; });
}
View View::accessibilityValue(std::string value) const {
    return withSemantics(*this, [value = std::move(value)](Semantics& s) { s.accessibilityValue = value; });
}
View View::accessibilityHidden(bool hidden) const {
    return withSemantics(*this, [hidden](Semantics& s) { s.accessibilityHidden = hidden; });
}
View View::accessibilityElement(AccessibilityChildren children) const {
    return withSemantics(*this, [children](Semantics& s) { s.accessibilityElement = children; });
}
View View::accessibilityAddTraits(std::uint32_t traits) const {
    return withSemantics(*this, [traits](Semantics& s) { s.traits |= traits; });
}

View View::onTapGesture(std::function<void()> action) const {
    return wrap(*this, NodeKind::tap, TapData{std::move(action)});
}
View View::keyboardShortcut(KeyboardShortcut shortcut) const {
    return withEnv(*this, [shortcut = std::move(shortcut)](Environment& e) { e.keyboardShortcut = shortcut; });
}
View View::keyboardShortcut(std::optional<KeyboardShortcut> shortcut) const {
    return shortcut ? keyboardShortcut(*shortcut) : *this;
}
View View::onSubmit(std::function<void()> action) const {
    return withEnv(*this, [action = std::move(action)](Environment& e) { e.onSubmit = action; });
}
View View::focused(Binding<bool> f) const {
    return withEnv(*this, [f = std::move(f)](Environment& e) { e.focusBinding = f; });
}
View View::defaultFocus(bool on) const {
    if (!on) return *this;
    return withSemantics(*this, [](Semantics& s) { s.defaultFocus = true; });
}
View View::noDefaultFocus() const {
    return withSemantics(*this, [](Semantics& s) { s.noDefaultFocus = true; });
}
View View::alertStyle(std::shared_ptr<const AlertStyle> style) const {
    return withEnv(*this, [style = std::move(style)](Environment& e) { e.alertStyle = style; });
}

View View::onAppear(std::function<void()> action) const {
    return hook(*this, [action = std::move(action)](ResolveContext& ctx, const std::string& id) {
        ctx.hooks.push_back({HookRecord::Kind::appear, ctx.hookKey(id, "appear"), action, {}, {}, {}, {}});
    });
}
View View::onDisappear(std::function<void()> action) const {
    return hook(*this, [action = std::move(action)](ResolveContext& ctx, const std::string& id) {
        ctx.hooks.push_back({HookRecord::Kind::disappear, ctx.hookKey(id, "disappear"), action, {}, {}, {}, {}});
    });
}
View View::task(std::function<Async<void>()> body) const { return task("", std::move(body)); }
View View::task(std::string key, std::function<Async<void>()> body) const {
    return hook(*this, [key = std::move(key), body = std::move(body)](ResolveContext& ctx, const std::string& id) {
        ctx.hooks.push_back({HookRecord::Kind::task, ctx.hookKey(id, "task") + "=" + key, {}, body, {}, {}, {}});
    });
}
View View::changeHook(std::any value, std::function<bool(const std::any&, const std::any&)> equal,
                      std::function<void(const std::any&, const std::any&)> action) const {
    return hook(*this, [value = std::move(value), equal = std::move(equal), action = std::move(action)](
                           ResolveContext& ctx, const std::string& id) {
        ctx.hooks.push_back({HookRecord::Kind::change, ctx.hookKey(id, "change"), {}, {}, value, equal, action});
    });
}

View View::sheet(Binding<bool> isPresented, std::function<View()> content) const {
    return presentation(*this, Presentation::Kind::sheet, "", std::nullopt, std::move(isPresented), std::move(content));
}
View View::popover(Binding<bool> isPresented, std::function<View()> content) const {
    return presentation(*this, Presentation::Kind::popover, "", std::nullopt, std::move(isPresented),
                        std::move(content));
}
View View::alert(std::string title, Binding<bool> isPresented, const std::vector<AlertButton>& buttons,
                 std::optional<std::string> message) const {
    auto body = [config = alertConfiguration(title, message, isPresented, buttons, false, true)] {
        return View(AlertContent{config});
    };
    return presentation(*this, Presentation::Kind::alert, std::move(title), std::move(message), std::move(isPresented),
                        std::move(body));
}
View View::confirmationDialog(std::string title, Binding<bool> isPresented, const std::vector<AlertButton>& buttons,
                              std::optional<std::string> message, bool titleVisible) const {
    auto body = [config = alertConfiguration(title, message, isPresented, buttons, true, titleVisible)] {
        return View(AlertContent{config});
    };
    return presentation(*this, Presentation::Kind::confirmationDialog, std::move(title), std::move(message),
                        std::move(isPresented), std::move(body));
}

View AlertConfiguration::Action::button(const View& label) const {
    std::optional<KeyboardShortcut> key;
    if (role == ButtonRole::cancel) key = KeyboardShortcut::cancelAction();
    if (isDefault && role != ButtonRole::destructive) key = KeyboardShortcut::defaultAction();
    return Button(label, press, role).keyboardShortcut(key).defaultFocus(takesFocus && role != ButtonRole::destructive);
}

}  // namespace platform::ui
