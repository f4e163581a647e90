#include "platform/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/ui/LazyStack.h"
#include "platform/ui/LiveImage.h"
#include "platform/ui/ResolveContext.h"

namespace platform::ui {

namespace {

using ResolveFn = std::function<std::unique_ptr<Node>(ResolveContext&, const std::string&, const EnvPtr&)>;

/// A declared node made of one resolve function; when it modifies a view, that view's explicit id shows
/// through it.
class FnNode final : public ViewNode {
public:
    FnNode(ResolveFn fn, std::shared_ptr<const ViewNode> inner) : fn_(std::move(fn)), inner_(std::move(inner)) {}
    std::unique_ptr<Node> resolve(ResolveContext& ctx, const std::string& id, const EnvPtr& env) const override {
        return fn_(ctx, id, env);
    }
    const std::string* explicitId() const override { return inner_ ? inner_->explicitId() : nullptr; }

private:
    ResolveFn fn_;
    std::shared_ptr<const ViewNode> inner_;
};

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

class GroupNode final : public ViewNode {
public:
    explicit GroupNode(std::vector<View> children) : children_(std::move(children)) {}
    std::unique_ptr<Node> resolve(ResolveContext& ctx, const std::string& id, const EnvPtr& env) const override {
        // Outside a stack a group lays its views out as a column.
        auto node = makeNode(NodeKind::stack, StackData{StackData::Axis::vertical, defaultSpacing, Alignment::center},
                             id, env);
        node->children = ctx.resolveChildren(children_, id, env);
        return node;
    }
    const std::vector<View>* groupChildren() const override { return &children_; }

private:
    std::vector<View> children_;
};

View leaf(ResolveFn fn) { return View(std::make_shared<FnNode>(std::move(fn), nullptr)); }

/// A view that modifies `child`: `fn` resolves the child itself.
View modify(const View& child, ResolveFn fn) { return View(std::make_shared<FnNode>(std::move(fn), child.node())); }

/// A wrapper node of `kind` around `child`, sharing its identity.
View wrap(const View& child, NodeKind kind, NodeData data) {
    return modify(child,
                  [child, kind, data = std::move(data)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
                      auto node = makeNode(kind, data, id, env);
                      node->children.push_back(ctx.resolve(child, id, env));
                      return node;
                  });
}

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

ShapeStyle defaultStyle(const Environment& env) {
    if (env.foregroundStyle) return *env.foregroundStyle;
    return env.isEnabled ? Color::primary : Color::primary.opacity(0.4);
}

Font currentFont(const Environment& env) { return env.font ? *env.font : Font::body(); }

View stack(StackData data, std::vector<View> children) {
    return leaf([data, children = std::move(children)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::stack, data, id, env);
        node->children = ctx.resolveChildren(children, id, env);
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

// The platform's look of the standard button styles.
View styledLabel(const View& label, ButtonStyle style, ButtonRole role, const Environment& env) {
    switch (style) {
        case ButtonStyle::plain:
        case ButtonStyle::borderless: return label;
        case ButtonStyle::link: return label.foregroundColor(env.tint);
        case ButtonStyle::borderedProminent:
            return label.foregroundColor(Color::white)
                .padding(EdgeInsets{3, 10, 3, 10})
                .frame({.minHeight = 22})
                .background(RoundedRectangle(5).fill(
                    role == ButtonRole::destructive ? Color::dynamic(0xFF3B30, 0xFF453A) : env.tint))
                .opacity(env.isEnabled ? 1.0 : 0.5);
        case ButtonStyle::automatic:
        case ButtonStyle::bordered: {
            View text = role == ButtonRole::destructive ? label.foregroundColor(Color::dynamic(0xFF3B30, 0xFF453A))
                                                        : label;
            return text.padding(EdgeInsets{3, 10, 3, 10})
                .frame({.minHeight = 22})
                .background(
                    ZStack({RoundedRectangle(5).fill(Color::dynamic(0xFFFFFF, 0x5C5C5E)),
                            RoundedRectangle(5).strokeBorder(Color{RGBA::hex(0, 0.16), RGBA::hex(0xFFFFFF, 0.1)}, 1)}));
        }
    }
    return label;
}

/// The platform's checkbox, the default toggle style.
class CheckboxStyle final : public ToggleStyle {
public:
    View makeBody(const ToggleStyleConfiguration& config, const Environment& env) const override {
        View box = ZStack({RoundedRectangle(3).fill(config.isOn ? ShapeStyle(env.tint)
                                                                : ShapeStyle(Color::dynamic(0xFFFFFF, 0x3A3A3C))),
                           when(!config.isOn, RoundedRectangle(3).strokeBorder(
                                                  Color{RGBA::hex(0, 0.25), RGBA::hex(0xFFFFFF, 0.2)}, 1)),
                           when(config.isOn, SystemImage("checkmark")
                                                 .font(Font::system(9, FontWeight::bold))
                                                 .foregroundColor(Color::white))})
                       .frame(14, 14);
        return HStack(6, {Button(box, config.toggle).buttonStyle(ButtonStyle::plain), config.label})
            .opacity(env.isEnabled ? 1.0 : 0.5);
    }
};

View segmentedPicker(const PickerData& data, const Environment& env) {
    std::vector<View> segments;
    auto selected = data.selection.get();
    for (const auto& [tag, title] : data.options) {
        bool on = tag == selected;
        auto selection = data.selection;
        segments.push_back(
            Button(Text(title)
                       .foregroundColor(on ? Color::white : Color::primary)
                       .lineLimit(1)
                       .padding(EdgeInsets{2, 10, 2, 10})
                       .frame({.maxWidth = infinity, .minHeight = 20})
                       .background(RoundedRectangle(4).fill(on ? ShapeStyle(env.tint) : ShapeStyle(Color::clear))),
                   [selection, t = tag] { selection.set(t); })
                .buttonStyle(ButtonStyle::plain)
                .accessibilityAddTraits(on ? std::uint32_t{traitSelected} : 0U));
    }
    return HStack(2, std::move(segments))
        .padding(2)
        .background(ZStack({RoundedRectangle(6).fill(Color::dynamic(0xFFFFFF, 0x3A3A3C)),
                            RoundedRectangle(6).strokeBorder(Color{RGBA::hex(0, 0.12), RGBA::hex(0xFFFFFF, 0.1)}, 1)}));
}

View menuPicker(const PickerData& data) {
    std::vector<MenuItem> items;
    std::string current;
    auto selected = data.selection.get();
    for (const auto& [tag, title] : data.options) {
        auto selection = data.selection;
        auto item = MenuItem::button(title, [selection, t = tag] { selection.set(t); });
        item.checked = tag == selected;
        if (item.checked) current = title;
        items.push_back(std::move(item));
    }
    return Menu(HStack(4, {Text(current).lineLimit(1), Spacer(4),
                           SystemImage("chevron.up.chevron.down").font(Font::system(9, FontWeight::semibold))}),
                std::move(items));
}

View radioPicker(const PickerData& data, const Environment& env) {
    std::vector<View> rows;
    auto selected = data.selection.get();
    for (const auto& [tag, title] : data.options) {
        bool on = tag == selected;
        auto selection = data.selection;
        rows.push_back(
            Button(
                HStack(
                    6,
                    {ZStack({Circle().fill(on ? ShapeStyle(env.tint) : ShapeStyle(Color::dynamic(0xFFFFFF, 0x3A3A3C))),
                             when(!on, Circle().strokeBorder(Color{RGBA::hex(0, 0.25), RGBA::hex(0xFFFFFF, 0.2)}, 1)),
                             when(on, Circle().fill(Color::white).frame(6, 6))})
                         .frame(14, 14),
                     Text(title)}),
                [selection, t = tag] { selection.set(t); })
                .buttonStyle(ButtonStyle::plain)
                .accessibilityAddTraits(on ? std::uint32_t{traitSelected} : 0U));
    }
    return VStack(HAlign::leading, 6, std::move(rows));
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
// Resolve context

std::unique_ptr<Node> makeNode(NodeKind kind, NodeData data, const std::string& identity, const EnvPtr& env) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->data = std::move(data);
    node->identity = identity;
    node->env = env;
    return node;
}

std::unique_ptr<Node> ResolveContext::resolve(const View& view, const std::string& identity, const EnvPtr& env) {
    return view.node()->resolve(*this, identity, env);
}

std::vector<std::unique_ptr<Node>> ResolveContext::resolveChildren(const std::vector<View>& children,
                                                                   const std::string& identity, const EnvPtr& env) {
    std::vector<std::unique_ptr<Node>> out;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& child = children[i];
        const std::string* eid = child.node()->explicitId();
        std::string childId = eid ? identity + "/#" + *eid : identity + "/" + std::to_string(i);
        if (const auto* inner = child.node()->groupChildren()) {
            for (auto& n : resolveChildren(*inner, childId, env)) out.push_back(std::move(n));
            continue;
        }
        auto node = resolve(child, childId, env);
        if (node->kind == NodeKind::empty) continue;
        out.push_back(std::move(node));
    }
    return out;
}

namespace {

/// A child of a lazy container, its groups flattened; its identity is made only when it is built.
struct FlatChild {
    const View* view;
    const std::string* parent;  // the identity it is named under
    std::size_t position;       // among its parent's children
};

/// The identity of a child: its explicit id, or its position, under its parent's.
std::string childIdentity(const View& view, const std::string& parent, std::size_t position) {
    const std::string* eid = view.node()->explicitId();
    return eid ? parent + "/#" + *eid : parent + "/" + std::to_string(position);
}

void flatten(const std::vector<View>& children, const std::string& identity, std::vector<FlatChild>& out,
             std::deque<std::string>& groupIds) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (const auto* inner = children[i].node()->groupChildren()) {
            groupIds.push_back(childIdentity(children[i], identity, i));
            flatten(*inner, groupIds.back(), out, groupIds);
        } else {
            out.push_back({&children[i], &identity, i});
        }
    }
}

/// The height a run of children [first, end) takes: their last laid-out heights (the estimate for those never
/// laid out), in rows of `columns`, `spacing` apart.
double runHeight(const GraphCore::LazyWindow& window, std::size_t first, std::size_t end, double spacing) {
    const std::size_t columns = std::max<std::size_t>(1, window.columns);
    double height = 0;
    std::size_t rows = 0;
    for (std::size_t row = first; row < end; row += columns, ++rows) {
        double tallest = -1;
        for (std::size_t i = row; i < std::min(end, row + columns); ++i)
            tallest = std::max(tallest, i < window.heights.size() ? window.heights[i] : -1.0);
        height += tallest < 0 ? window.estimate : tallest;
    }
    return height + spacing * static_cast<double>(rows > 0 ? rows - 1 : 0);
}

}  // namespace

std::vector<std::unique_ptr<Node>> ResolveContext::resolveLazyChildren(const std::vector<View>& children,
                                                                       const std::string& identity, const EnvPtr& env,
                                                                       double spacing, std::vector<std::size_t>* runs) {
    std::vector<FlatChild> flat;
    std::deque<std::string> groupIds;
    flatten(children, identity, flat, groupIds);
    const auto known = core.lazyWindows.find(identity);
    const GraphCore::LazyWindow none;
    const GraphCore::LazyWindow& window = known == core.lazyWindows.end() ? none : known->second;
    auto& mine = built.lazy[identity];
    mine = {{}, flat.size()};
    const std::size_t first = std::min(window.first, flat.size());
    const std::size_t last = std::clamp(window.last, first, flat.size());
    std::vector<std::unique_ptr<Node>> out;
    auto holdPlace = [&](std::size_t from, std::size_t to, const char* name) {
        if (from >= to) return;
        const std::string runId = identity + "/" + name;
        auto node = makeNode(NodeKind::frame, FrameData{FrameSpec{.height = runHeight(window, from, to, spacing)}},
                             runId, env);
        node->children.push_back(makeNode(NodeKind::empty, std::monostate{}, runId + "/0", env));
        if (runs) runs->push_back(out.size());
        mine.spans.push_back({from, to, false});
        out.push_back(std::move(node));
    };
    holdPlace(0, first, "~above");
    for (std::size_t i = first; i < last; ++i) {
        const FlatChild& child = flat[i];
        auto node = resolve(*child.view, childIdentity(*child.view, *child.parent, child.position), env);
        if (node->kind == NodeKind::empty) continue;
        mine.spans.push_back({i, i + 1, true});
        out.push_back(std::move(node));
    }
    holdPlace(last, flat.size(), "~below");
    return out;
}

std::string ResolveContext::hookKey(const std::string& identity, const char* kind) {
    std::string base = identity + "@" + kind;
    int n = hookCounts[base]++;
    return n == 0 ? base : base + "#" + std::to_string(n);
}

// ---------------------------------------------------------------------------------------------------
// Components

namespace detail {

std::string componentName(const std::type_info& type) {
    int status = 0;
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : type.name();
    std::free(raw);  // NOLINT: demangler's buffer
    // Keep the last part of a qualified name, without template arguments.
    if (auto lt = name.find('<'); lt != std::string::npos) name.erase(lt);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

View makeComponent(std::string name, std::function<View(ViewContext&)> body) {
    return leaf([name = std::move(name), body = std::move(body)](ResolveContext& ctx, const std::string& id,
                                                                 const EnvPtr& env) {
        std::string own = id + ":" + name;
        ViewContext vc(ctx, own, env);
        View content = body(vc);
        auto node = ctx.resolve(content, own, env);
        node->components.insert(node->components.begin(), name);
        return node;
    });
}

}  // namespace detail

ViewContext::ViewContext(ResolveContext& resolve, std::string identity, std::shared_ptr<const Environment> env)
    : resolve_(resolve), identity_(std::move(identity)), env_(std::move(env)) {}

// ---------------------------------------------------------------------------------------------------
// Building blocks

View::View() : View(EmptyView()) {}

View EmptyView() {
    static const View empty = leaf([](ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::empty, std::monostate{}, id, env);
    });
    return empty;
}

View Text(std::string text) {
    return leaf([text = std::move(text)](ResolveContext&, const std::string& id, const EnvPtr& env) {
        TextData d;
        d.text = text;
        d.font = currentFont(*env);
        d.style = defaultStyle(*env);
        d.tracking = env->tracking;
        d.lineSpacing = env->lineSpacing;
        d.lineLimit = env->lineLimit;
        d.truncationMode = env->truncationMode;
        d.alignment = env->multilineTextAlignment;
        d.minimumScaleFactor = env->minimumScaleFactor;
        d.underline = env->underline;
        return makeNode(NodeKind::text, std::move(d), id, env);
    });
}

View Group(std::vector<View> children) { return View(std::make_shared<GroupNode>(std::move(children))); }

View when(bool condition, View view) { return condition ? std::move(view) : EmptyView(); }

View VStack(std::vector<View> children) { return VStack(HAlign::center, defaultSpacing, std::move(children)); }
View VStack(HAlign alignment, std::vector<View> children) {
    return VStack(alignment, defaultSpacing, std::move(children));
}
View VStack(double spacing, std::vector<View> children) { return VStack(HAlign::center, spacing, std::move(children)); }
View VStack(HAlign alignment, double spacing, std::vector<View> children) {
    return stack({StackData::Axis::vertical, spacing, {alignment, VAlign::center}}, std::move(children));
}
View HStack(std::vector<View> children) { return HStack(VAlign::center, defaultSpacing, std::move(children)); }
View HStack(VAlign alignment, std::vector<View> children) {
    return HStack(alignment, defaultSpacing, std::move(children));
}
View HStack(double spacing, std::vector<View> children) { return HStack(VAlign::center, spacing, std::move(children)); }
View HStack(VAlign alignment, double spacing, std::vector<View> children) {
    return stack({StackData::Axis::horizontal, spacing, {HAlign::center, alignment}}, std::move(children));
}
View ZStack(std::vector<View> children) { return ZStack(Alignment::center, std::move(children)); }
View ZStack(Alignment alignment, std::vector<View> children) {
    return stack({StackData::Axis::depth, 0, alignment}, std::move(children));
}

View LazyVStack(HAlign alignment, double spacing, std::vector<View> children) {
    StackData data{StackData::Axis::vertical, spacing, {alignment, VAlign::center}};
    return leaf([data, children = std::move(children)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::stack, data, id, env);
        node->children = ctx.resolveLazyChildren(children, id, env, data.spacing);
        return node;
    });
}

View LazyVGrid(std::vector<GridItem> columns, std::vector<View> children, HAlign alignment, double spacing) {
    GridData data{std::move(columns), spacing, alignment};
    return leaf([data, children = std::move(children)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        GridData mine = data;
        auto placed = ctx.resolveLazyChildren(children, id, env, data.spacing, &mine.wholeRows);
        auto node = makeNode(NodeKind::grid, std::move(mine), id, env);
        node->children = std::move(placed);
        return node;
    });
}

View Spacer(std::optional<double> minLength) {
    return leaf([minLength](ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::spacer, SpacerData{minLength}, id, env);
    });
}

View Divider() {
    return leaf([](ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::divider, DividerData{}, id, env);
    });
}

View ScrollView(const View& content, bool vertical, bool showsIndicators) {
    return wrap(content, NodeKind::scroll, ScrollData{vertical, !vertical, showsIndicators, std::nullopt});
}

View ScrollView(const View& content, Binding<std::optional<std::string>> target, bool vertical, bool showsIndicators) {
    return wrap(content, NodeKind::scroll, ScrollData{vertical, !vertical, showsIndicators, target});
}

ShapeView Rectangle() { return ShapeView(Shape{Shape::Kind::rectangle}); }
ShapeView RoundedRectangle(double cornerRadius, bool continuous) {
    return ShapeView(Shape{Shape::Kind::roundedRectangle, cornerRadius, continuous});
}
ShapeView Capsule() { return ShapeView(Shape{Shape::Kind::capsule}); }
ShapeView Circle() { return ShapeView(Shape{Shape::Kind::circle}); }
ShapeView Ellipse() { return ShapeView(Shape{Shape::Kind::ellipse}); }
ShapeView CustomShape(std::function<Path(Rect)> path) {
    Shape s{Shape::Kind::custom};
    s.custom = std::move(path);
    return ShapeView(std::move(s));
}
View Fill(const ShapeStyle& style) { return Rectangle().fill(style); }

namespace {
View shapeView(const Shape& shape, std::optional<ShapeStyle> fill, std::optional<ShapeStyle> stroke,
               StrokeStyle strokeStyle, bool inside) {
    return leaf([shape, fill = std::move(fill), stroke = std::move(stroke), strokeStyle, inside](
                    ResolveContext&, const std::string& id, const EnvPtr& env) {
        ShapeData d{shape, fill, stroke, strokeStyle, inside};
        if (!d.fill && !d.stroke) d.fill = defaultStyle(*env);
        return makeNode(NodeKind::shape, std::move(d), id, env);
    });
}
}  // namespace

ShapeView::ShapeView(Shape shape)
    : View(shapeView(shape, std::nullopt, std::nullopt, {}, false)), shape_(std::move(shape)) {}
View ShapeView::fill(const ShapeStyle& style) const { return shapeView(shape_, style, std::nullopt, {}, false); }
View ShapeView::stroke(const ShapeStyle& style, StrokeStyle stroke) const {
    return shapeView(shape_, std::nullopt, style, stroke, false);
}
View ShapeView::strokeBorder(const ShapeStyle& style, double lineWidth) const {
    return shapeView(shape_, std::nullopt, style, StrokeStyle{lineWidth}, true);
}
ShapeView ShapeView::trim(double from, double to) const {
    Shape s = shape_;
    s.trimFrom = std::clamp(from, 0.0, 1.0);
    s.trimTo = std::clamp(to, s.trimFrom, 1.0);
    return ShapeView(std::move(s));
}

namespace {
View imageView(const Bitmap& bitmap, const std::string& symbol, bool resizable) {
    if (!symbol.empty())
        return leaf([symbol, resizable](ResolveContext&, const std::string& id, const EnvPtr& env) {
            auto node = makeNode(NodeKind::symbol, SymbolData{symbol, currentFont(*env), defaultStyle(*env), resizable},
                                 id, env);
            node->semantics.traits |= traitImage;
            return node;
        });
    return leaf([bitmap, resizable](ResolveContext&, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::image, ImageData{bitmap, resizable}, id, env);
        node->semantics.traits |= traitImage;
        return node;
    });
}
}  // namespace

ImageView::ImageView(Bitmap bitmap, bool resizable)
    : View(imageView(bitmap, "", resizable)), bitmap_(std::move(bitmap)), resizable_(resizable) {}
ImageView::ImageView(std::string symbol, bool resizable)
    : View(imageView({}, symbol, resizable)), symbol_(std::move(symbol)), resizable_(resizable) {}
ImageView ImageView::resizable() const { return symbol_.empty() ? ImageView(bitmap_, true) : ImageView(symbol_, true); }

ImageView Image(Bitmap bitmap) { return ImageView(std::move(bitmap), false); }
ImageView SystemImage(std::string name) { return ImageView(std::move(name), false); }

View LiveImage(std::function<Bitmap()> source, ObservableObject& arrivals, bool resizable) {
    ObservableObject* from = &arrivals;
    return leaf(
        [source = std::move(source), from, resizable](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
            auto node = makeNode(NodeKind::image, ImageData{source ? source() : Bitmap(), resizable}, id, env);
            node->semantics.traits |= traitImage;
            if (source) ctx.livePicture(id, source, *from);
            return node;
        });
}
View Label(std::string title, std::string systemImage) {
    return HStack(6, {SystemImage(std::move(systemImage)), Text(std::move(title))});
}

View Button(std::string title, std::function<void()> action, ButtonRole role) {
    return Button(Text(std::move(title)), std::move(action), role);
}

View Button(View label, std::function<void()> action, ButtonRole role) {
    return leaf([label = std::move(label), action = std::move(action), role](ResolveContext& ctx, const std::string& id,
                                                                             const EnvPtr& env) {
        auto labelEnv = std::make_shared<Environment>(*env);
        auto shortcut = labelEnv->keyboardShortcut;
        labelEnv->keyboardShortcut.reset();
        auto node = makeNode(NodeKind::button, ButtonData{action, role, env->buttonStyle, shortcut}, id, env);
        node->semantics.traits |= traitButton;
        node->children.push_back(
            ctx.resolve(styledLabel(label, env->buttonStyle, role, *env), id + "/label", labelEnv));
        return node;
    });
}

View Toggle(std::string title, Binding<bool> isOn) { return Toggle(Text(std::move(title)), std::move(isOn)); }

View Toggle(View label, Binding<bool> isOn) {
    return leaf([label = std::move(label), isOn = std::move(isOn)](ResolveContext& ctx, const std::string& id,
                                                                   const EnvPtr& env) {
        static const auto checkbox = std::make_shared<const CheckboxStyle>();
        const auto& style = env->toggleStyle ? env->toggleStyle : checkbox;
        bool on = isOn.get();
        ToggleStyleConfiguration config{label, on, [isOn] { isOn.set(!isOn.get()); }};
        auto node = makeNode(NodeKind::toggle, ToggleData{isOn}, id, env);
        node->semantics.traits |= traitToggle;
        node->children.push_back(ctx.resolve(style->makeBody(config, *env), id + "/style", env));
        return node;
    });
}

namespace {
View textField(std::string placeholder, Binding<std::string> text, bool secure, bool multiline) {
    return leaf([placeholder = std::move(placeholder), text = std::move(text), secure, multiline](
                    ResolveContext&, const std::string& id, const EnvPtr& env) {
        TextFieldData d;
        d.text = text;
        d.placeholder = placeholder;
        d.secure = secure;
        d.multiline = multiline;
        d.style = env->textFieldStyle;
        d.font = currentFont(*env);
        d.color = env->foregroundStyle ? *env->foregroundStyle : ShapeStyle(Color::primary);
        d.onSubmit = env->onSubmit;
        d.focused = env->focusBinding;
        return makeNode(NodeKind::textField, std::move(d), id, env);
    });
}
}  // namespace

View TextField(std::string placeholder, Binding<std::string> text) {
    return textField(std::move(placeholder), std::move(text), false, false);
}
View SecureField(std::string placeholder, Binding<std::string> text) {
    return textField(std::move(placeholder), std::move(text), true, false);
}
View TextEditor(Binding<std::string> text) { return textField("", std::move(text), false, true); }

View Picker(std::string title, Binding<std::string> selection,
            std::vector<std::pair<std::string, std::string>> options) {
    return leaf([title = std::move(title), selection = std::move(selection), options = std::move(options)](
                    ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        PickerData data{selection, options, env->pickerStyle};
        View control = data.style == PickerStyle::segmented    ? segmentedPicker(data, *env)
                       : data.style == PickerStyle::radioGroup ? radioPicker(data, *env)
                                                               : menuPicker(data);
        bool showTitle = !title.empty() && !env->get<LabelsHiddenKey>();
        View body = showTitle ? HStack(VAlign::firstTextBaseline, 8, {Text(title), control}) : control;
        auto node = makeNode(NodeKind::picker, std::move(data), id, env);
        node->semantics.accessibilityLabel = title;
        node->children.push_back(ctx.resolve(body, id + "/style", env));
        return node;
    });
}

View DatePicker(std::string label, Binding<platform::Date> selection) {
    return leaf([label = std::move(label), selection = std::move(selection)](ResolveContext& ctx, const std::string& id,
                                                                             const EnvPtr& env) {
        View picker = leaf([selection](ResolveContext&, const std::string& pid, const EnvPtr& penv) {
            return makeNode(NodeKind::datePicker, DatePickerData{selection}, pid, penv);
        });
        bool showLabel = !label.empty() && !env->get<LabelsHiddenKey>();
        View body = showLabel ? HStack(VAlign::firstTextBaseline, 8, {Text(label), picker}) : picker;
        auto node = ctx.resolve(body, id, env);
        node->semantics.accessibilityLabel = label;
        return node;
    });
}

View ProgressView() {
    return leaf([](ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::progress, ProgressData{std::nullopt, env->progressStyle}, id, env);
    });
}
View ProgressView(double fraction) {
    return leaf([fraction](ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::progress, ProgressData{std::clamp(fraction, 0.0, 1.0), env->progressStyle}, id, env);
    });
}

View Link(std::string title, std::string url) {
    return leaf([title = std::move(title), url = std::move(url)](ResolveContext& ctx, const std::string& id,
                                                                 const EnvPtr& env) {
        auto open = env->openURL;
        View b = Button(Text(title), [open, url] {
                     if (open) open(url);
                 }).buttonStyle(ButtonStyle::link);
        auto node = ctx.resolve(b, id, env);
        node->semantics.traits |= traitLink;
        node->semantics.help = node->semantics.help.empty() ? url : node->semantics.help;
        return node;
    });
}

View Menu(std::string title, std::vector<MenuItem> items) { return Menu(Text(std::move(title)), std::move(items)); }

View Menu(View label, std::vector<MenuItem> items) {
    return leaf([label = std::move(label), items = std::move(items)](ResolveContext& ctx, const std::string& id,
                                                                     const EnvPtr& env) {
        auto node = makeNode(NodeKind::menu, MenuData{items}, id, env);
        node->semantics.traits |= traitButton;
        node->children.push_back(
            ctx.resolve(styledLabel(label, env->buttonStyle, ButtonRole::none, *env), id + "/label", env));
        return node;
    });
}

View NativeView(std::string kind, std::any parameters, Size idealSize) {
    return leaf([kind = std::move(kind), parameters = std::move(parameters), idealSize](
                    ResolveContext&, const std::string& id, const EnvPtr& env) {
        return makeNode(NodeKind::native, NativeData{kind, parameters, idealSize}, id, env);
    });
}

View GeometryReader(std::function<View(Size)> content) {
    return leaf([content = std::move(content)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        Size size = ctx.core.geometrySize(id);
        auto node = makeNode(NodeKind::geometry, GeometryData{size}, id, env);
        node->children.push_back(ctx.resolve(content(size), id + "/content", env));
        return node;
    });
}

View ViewThatFits(std::vector<View> variants) {
    return leaf([variants = std::move(variants)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::fits, FitsData{}, id, env);
        node->children = ctx.resolveChildren(variants, id, env);
        return node;
    });
}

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
