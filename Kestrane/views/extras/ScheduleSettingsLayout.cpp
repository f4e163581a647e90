#include "Kestrane/views/extras/ScheduleSettingsLayout.h"

#include <algorithm>

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr const char* shortNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* fullNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* letters[] = {"S", "M", "T", "W", "T", "F", "S"};

std::string dayTable(const char* const (&table)[7], int day) { return day >= 1 && day <= 7 ? table[day - 1] : ""; }

View row(const ScheduleRow& r, const ScheduleSettingsLayout::Actions& actions) {
    const bool on = r.isOn;
    const platform::UUID id = r.id;
    Binding<bool> value([on] { return on; },
                        [id, set = actions.setOn](bool next) {
                            if (set) set(id, next);
                        });
    View label = Text(r.line).font(Theme::bodySemiBoldFont).foregroundColor(on ? Theme::ink : Theme::inkSoft);
    return HStack(VAlign::center, 12,
                  {Toggle(label, value).toggleStyle(BrandSwitchStyle{}),
                   Button(Text("Remove").font(Theme::subheadFont).foregroundColor(Theme::danger),
                          [id, remove = actions.remove] {
                              if (remove) remove(id);
                          })
                       .buttonStyle(ButtonStyle::plain)})
        .padding(Edge::horizontal, 20)
        .frame({.minHeight = 56});
}

View dayButton(int day, bool chosen, const std::function<void(int)>& toggle) {
    View face = Text(scheduleDayLetter(day))
                    .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
                    .foregroundColor(chosen ? Theme::raised : Theme::ink)
                    .frame(34, 34)
                    .background(chosen
                                    ? View(Circle().fill(Theme::accent))
                                    : ZStack({Circle().fill(Theme::card), Circle().strokeBorder(Theme::cardEdge, 1)}));
    return Button(face,
                  [day, toggle] {
                      if (toggle) toggle(day);
                  })
        .buttonStyle(ButtonStyle::plain)
        .accessibilityLabel(scheduleFullDayName(day))
        .accessibilityAddTraits(chosen ? std::uint32_t{traitSelected} : 0u);
}

}  // namespace

std::string scheduleShortDayName(int day) { return dayTable(shortNames, day); }
std::string scheduleFullDayName(int day) { return dayTable(fullNames, day); }
std::string scheduleDayLetter(int day) { return dayTable(letters, day); }

std::string scheduleDaysWords(const std::set<int>& days) {
    if (days.size() == 7 && std::all_of(days.begin(), days.end(), [](int d) { return d >= 1 && d <= 7; }))
        return "Every day";
    if (days == std::set<int>{2, 3, 4, 5, 6}) return "Weekdays";
    if (days == std::set<int>{1, 7}) return "Weekends";
    std::vector<std::string> names;
    for (int day : scheduleDayOrder)
        if (days.count(day)) names.push_back(scheduleShortDayName(day));
    if (names.empty()) return "";
    std::string out = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) out += (i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

std::string ScheduleSettingsLayout::footnote(bool mayStartAtLogin) {
    std::string text = "If your computer is asleep at that time, Vestagon turns on as it wakes. ";
    // A copy run from elsewhere has no start-at-login switch to keep on.
    return text + (mayStartAtLogin ? "Vestagon has to be open, so keep Start Vestagon at login on."
                                   : "A schedule runs only while Vestagon is open, and this copy doesn't start at "
                                     "login: only a copy installed under /usr/, /opt/ or ~/.local/ does.");
}

View ScheduleSettingsLayout::body() const {
    std::vector<View> listed;
    if (state.rows.empty())
        listed.push_back(Text("No times yet.")
                             .font(Theme::subheadFont)
                             .foregroundColor(Theme::inkSoft)
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .padding(20));
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const ScheduleRow& r = state.rows[i];
        listed.push_back(
            VStack(HAlign::leading, 0, {when(i > 0, extrasCardRule()), row(r, actions)}).id(r.id.uuidString()));
    }

    std::vector<View> days;
    for (int day : scheduleDayOrder) days.push_back(dayButton(day, state.newDays.count(day) != 0, actions.toggleDay));
    const double fill = state.newDays.empty() ? 0.4 : 1.0;
    View add = Button(Text("Add")
                          .font(customFont(JakartaWeight::bold, 13, TextStyle::subheadline))
                          .foregroundColor(Theme::raised)
                          .padding(Edge::horizontal, 18)
                          .frame({.height = 30})
                          .background(Capsule().fill(Theme::accent).opacity(fill)),
                      [add = actions.add] {
                          if (add) add();
                      })
                   .buttonStyle(ButtonStyle::plain);
    View composer = VStack(
                        HAlign::leading, 14,
                        {HStack(VAlign::center, 6, std::move(days)), HStack(VAlign::center, 12, {time, Spacer(8), add}),
                         when(state.problem.has_value(),
                              [&] { return extrasWrappedText(*state.problem, Theme::subheadFont, Theme::danger); })})
                        .padding(20);

    return VStack(HAlign::leading, 0,
                  {Headline{"Schedule"},
                   View(BodyText{"Choose times for Vestagon to turn itself on. A schedule only ever turns Vestagon on, "
                                 "never off."})
                       .padding(Edge::top, 14),
                   VStack(HAlign::leading, 0, std::move(listed)).background(cardBackground(24)).padding(Edge::top, 20),
                   Text("ADD A TIME")
                       .font(Theme::captionBoldFont)
                       .tracking(1.6)
                       .foregroundColor(Theme::inkSoft)
                       .padding(Edge::top, 24),
                   card(composer, 24).padding(Edge::top, 8),
                   extrasWrappedText(footnote(state.mayStartAtLogin), Theme::captionFont, Theme::inkSoft)
                       .padding(Edge::top, 20)})
        .padding(28);
}

}  // namespace vestagon
