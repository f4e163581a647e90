#include "Kestrane/views/advanced/PaneParts.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/SectionFoot.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::function<void()> calling(const std::function<void()>& action) {
    return [action] {
        if (action) action();
    };
}

View plainCard(const std::string& text) {
    return Text(text)
        .font(Theme::subheadFont)
        .foregroundColor(Theme::inkSoft)
        .fixedSize(false, true)
        .padding(Edge::horizontal, 12)
        .padding(Edge::vertical, 9)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(groupBackground())
        .clipShape(Shape{Shape::Kind::roundedRectangle, 10});
}

View paneSection(View head, View content, std::optional<std::string> foot) {
    return VStack(
        HAlign::leading, 0,
        {std::move(head), std::move(content), when(foot.has_value(), [&] { return View(SectionFoot{*foot}); })});
}

}  // namespace vestagon
