// The controls among the building blocks of View.h (buttons, toggles, text fields, pickers, progress, links,
// menus, native views) and the platform's look of their standard styles.
#include <algorithm>

#include "platform/ui/ResolveContext.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {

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

}  // namespace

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

}  // namespace platform::ui
