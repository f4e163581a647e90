#include "Kestrane/views/extras/TripwireLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::string TripwireLayout::trimmed(std::string_view name) {
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = name.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = name.find_last_not_of(space);
    return std::string(name.substr(first, last - first + 1));
}

View TripwireLayout::body() const {
    const bool named = !trimmed(state.name).empty();
    Binding<std::string> text([name = state.name] { return name; },
                              [set = actions.setName](std::string typed) {
                                  if (set) set(std::move(typed));
                              });
    auto choose = [named, choosePlace = actions.choosePlace] {
        if (named && choosePlace) choosePlace();
    };

    std::vector<View> examples;
    for (const char* example : exampleDecoyNames)
        examples.push_back(Button(Text(example)
                                      .font(Theme::subheadFont)
                                      .foregroundColor(Theme::ink)
                                      .padding(Edge::horizontal, 12)
                                      .frame({.height = 28})
                                      .background(capsuleBackground()),
                                  [example, set = actions.setName] {
                                      if (set) set(example);
                                  })
                               .buttonStyle(ButtonStyle::plain));

    // The placeholder is an example, not what the field is for: assistive technology reads the label.
    View field = TextField(exampleDecoyNames[0], text)
                     .accessibilityLabel(fieldLabel)
                     .textFieldStyle(TextFieldStyle::plain)
                     .font(Theme::bodyFont)
                     .foregroundColor(Theme::ink)
                     .onSubmit(choose)
                     .padding(Edge::horizontal, 16)
                     .frame({.height = 44})
                     .background(ZStack({RoundedRectangle(16).fill(Theme::card),
                                         RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1)}));

    return VStack(HAlign::leading, 0,
                  {Text("Create a tripwire").font(Theme::titleFont).foregroundColor(Theme::ink),
                   View(BodyText{explanation}).padding(Edge::top, 10), field.padding(Edge::top, 18),
                   HStack(VAlign::center, 8, std::move(examples)).padding(Edge::top, 10),
                   when(state.problem.has_value(),
                        [&] {
                            return extrasWrappedText(*state.problem, Theme::subheadFont, Theme::danger)
                                .padding(Edge::top, 12);
                        }),
                   View(PrimaryButton{"Choose where to put it…", !named, choose}).padding(Edge::top, 22),
                   View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), actions.cancel}).padding(Edge::top, 4)})
        .padding(28);
}

}  // namespace vestagon
