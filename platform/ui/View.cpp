// The declared views: the nodes a view is made of, the components, and the building blocks that are not
// controls (texts, stacks, shapes, images). The controls are in ViewControls.cpp, the modifiers in
// ViewModifiers.cpp, the resolving of children in ResolveContext.cpp.
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/LazyStack.h"
#include "platform/ui/LiveImage.h"
#include "platform/ui/ResolveContext.h"

namespace platform::ui {

namespace {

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

}  // namespace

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

Font currentFont(const Environment& env) { return env.font ? *env.font : Font::body(); }

namespace {

ShapeStyle defaultStyle(const Environment& env) {
    if (env.foregroundStyle) return *env.foregroundStyle;
    return env.isEnabled ? Color::primary : Color::primary.opacity(0.4);
}

View stack(StackData data, std::vector<View> children) {
    return leaf([data, children = std::move(children)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::stack, data, id, env);
        node->children = ctx.resolveChildren(children, id, env);
        return node;
    });
}

}  // namespace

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

namespace {

/// Resolves the child `child(i)` of a lazy container by place, under its explicit id or its place.
ResolveContext::LazyChild lazyChild(ResolveContext& ctx, const std::function<View(std::size_t)>& child,
                                    const std::string& identity, const EnvPtr& env) {
    return [&ctx, &child, &identity, &env](std::size_t i) {
        const View view = child(i);
        return ctx.resolve(view, childIdentity(view, identity, i), env);
    };
}

}  // namespace

View LazyVStack(HAlign alignment, double spacing, std::size_t count, std::function<View(std::size_t)> child) {
    StackData data{StackData::Axis::vertical, spacing, {alignment, VAlign::center}};
    return leaf([data, count, child = std::move(child)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        auto node = makeNode(NodeKind::stack, data, id, env);
        node->children = ctx.resolveLazyChildren(count, lazyChild(ctx, child, id, env), id, env, data.spacing);
        return node;
    });
}

View LazyVGrid(std::vector<GridItem> columns, std::size_t count, std::function<View(std::size_t)> child,
               HAlign alignment, double spacing) {
    GridData data{std::move(columns), spacing, alignment};
    return leaf([data, count, child = std::move(child)](ResolveContext& ctx, const std::string& id, const EnvPtr& env) {
        GridData mine = data;
        auto placed = ctx.resolveLazyChildren(count, lazyChild(ctx, child, id, env), id, env, data.spacing,
                                              &mine.wholeRows);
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

}  // namespace platform::ui
