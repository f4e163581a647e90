#include "Kestrane/views/owner/PinField.h"

#include <cmath>
#include <numbers>

#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/owner/PinEntry.h"
#include "Kestrane/views/owner/ViewFocus.h"
#include "platform/foundation/Data.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

/// Swings its content sideways twice, 10 points each way, whenever `times` rises by one; at rest at every
/// whole number. The swing runs on the platform's default animation curve and length.
struct Shake {
    static constexpr StateKey<double> kShown{"shown"};
    double times = 0;
    View content;

    static double offsetFor(double value) { return 10 * std::sin(4 * std::numbers::pi * value); }

    View body(ViewContext& ctx) const {
        Binding<double> shown = ctx.state(kShown, times);
        double target = times;
        return content.offset(offsetFor(shown.get()), 0).task(std::to_string(times), [shown, target]() -> Async<void> {
            double from = shown.get();
            const Animation curve;
            const double frame = 1.0 / 60;
            for (double t = frame; t < curve.duration && from != target; t += frame) {
                if (co_await platform::sleepFor(frame) == platform::SleepResult::cancelled) break;
                shown.set(from + (target - from) * easeInOut(t / curve.duration));
            }
            shown.set(target);
        });
    }

    static double easeInOut(double p) { return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2; }
};

View dots(std::size_t filled) {
    std::vector<View> row;
    for (std::size_t i = 0; i < 6; ++i)
        row.push_back(Circle()
                          .fill(i < filled ? ShapeStyle(Theme::ink) : ShapeStyle(Color::clear))
                          .overlay(Circle().stroke(Theme::inkSoft, 1.5))
                          .frame(14, 14));
    return HStack(VAlign::center, 16, std::move(row));
}

constexpr StateKey<PinEntry> kEntry{"entry"};
constexpr StateKey<std::string> kText{"text"};
constexpr StateKey<bool> kFocused{"focused"};

/// Hands six digits to the check and shows its answer: a refusal with a text shows it and shakes the dots,
/// and any refusal empties the field and asks for the focus again.
std::function<void(std::string)> submitting(Binding<PinEntry> entry, Binding<std::string> text,
                                            PinField::Submit check) {
    return [entry = std::move(entry), text = std::move(text), check = std::move(check)](std::string digits) {
        PinEntry e = entry.get();
        e.busy = true;
        entry.set(e);
        platform::secureWipe(e.digits);
        // Never cancelled: the answer comes back even when the field has gone.
        platform::spawn([entry, text, check, digits = std::move(digits)]() mutable -> Async<void> {
            auto checking = check(digits);
            std::optional<std::string> refusal = co_await checking;
            // The check is done: no copy of the PIN is kept here, in the field's state or in its text.
            platform::secureWipe(digits);
            PinEntry after = entry.get();
            platform::secureWipe(after.digits);
            if (!refusal) {
                // The six dots stay filled; only their count is kept.
                after.acceptedDots = 6;
                after.busy = false;
                entry.set(after);
                text.set("");
                co_return;
            }
            if (!refusal->empty()) {
                after.message = *refusal;
                after.shakes += 1;
            }
            after.digits.clear();
            after.busy = false;
            after.focusRequests += 1;
            entry.set(after);
            text.set("");
        });
    };
}

/// Every keystroke and paste: keep the accepted digits only, and check six new ones at once.
Binding<std::string> typing(Binding<PinEntry> entry, const Binding<std::string>& text,
                            std::function<void(std::string)> submitDigits) {
    return Binding<std::string>(
        [text] { return text.get(); },
        [entry = std::move(entry), text, submitDigits = std::move(submitDigits)](std::string contents) {
            text.set(contents);
            PinEntry e = entry.get();
            std::optional<std::string> six = e.accept(contents);
            entry.set(e);
            if (six) submitDigits(*six);
            if (text.get() != e.digits) text.set(e.digits);
            // The copies made here go as soon as they are handed on.
            platform::secureWipe(contents);
            platform::secureWipe(e.digits);
            if (six) platform::secureWipe(*six);
        });
}

/// Asks for the keyboard focus again, through the entry, so that it is taken after the next render.
void requestFocus(const Binding<PinEntry>& entry) {
    PinEntry e = entry.get();
    e.focusRequests += 1;
    entry.set(e);
}

/// The title, the subtitle, the dots over the hidden field, the refusal's text and "Cancel".
View fieldItems(const PinField& field, View hidden, const PinEntry& now) {
    std::vector<View> items;
    items.push_back(Text(field.title)
                        .font(Theme::titleFont)
                        .foregroundColor(Theme::ink)
                        .multilineTextAlignment(TextAlignment::center)
                        .accessibilityAddTraits(traitHeader));
    items.push_back(when(field.subtitle.has_value(), [&] {
        return Text(*field.subtitle)
            .font(Theme::subheadFont)
            .foregroundColor(Theme::inkSoft)
            .multilineTextAlignment(TextAlignment::center)
            .padding(Edge::top, 8);
    }));
    items.push_back(ZStack({std::move(hidden), Shake{static_cast<double>(now.shakes),
                                                     dots(now.acceptedDots ? now.acceptedDots : now.count())}})
                        .padding(Edge::top, 28));
    items.push_back(Text(now.message.value_or(" "))
                        .font(customFont(TextStyle::subheadline, JakartaWeight::semiBold, 13))
                        .foregroundColor(Theme::danger)
                        .multilineTextAlignment(TextAlignment::center)
                        .frame({.minHeight = 34})
                        .padding(Edge::top, 12));
    items.push_back(when(static_cast<bool>(field.cancel), [&] {
        return View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), field.cancel}).padding(Edge::top, 4);
    }));
    return VStack(HAlign::center, 0, std::move(items));
}

}  // namespace

View PinField::body(ViewContext& ctx) const {
    Binding<PinEntry> entry = ctx.state(kEntry, PinEntry{});
    Binding<std::string> text = ctx.state(kText, "");
    Binding<bool> focused = ctx.state(kFocused, false);
    ControlActiveState activeState = ctx.environment().controlActiveState;
    PinEntry now = entry.get();

    auto takeFocus = [focused] { takeFocusTwice(focused); };
    auto submitDigits = submitting(entry, text, submit);
    auto pressReturn = [entry, submitDigits] {
        PinEntry e = entry.get();
        if (e.count() == 6) submitDigits(e.digits);
        platform::secureWipe(e.digits);
    };
    // The field draws nothing; assistive technology finds it by the title above the dots. A secure field, so
    // that neither its drawn text nor what it tells assistive technology is a copy of the digits.
    View hidden = SecureField("", typing(entry, text, submitDigits))
                      .accessibilityLabel(title)
                      .textFieldStyle(TextFieldStyle::plain)
                      .onSubmit(pressReturn)
                      .focused(focused)
                      .frame(1, 1)
                      .opacity(0.02);

    return fieldItems(*this, hidden, now)
        .background(Fill(Color::clear))
        .onTapGesture(takeFocus)
        .onAppear([entry] { requestFocus(entry); })
        .onChange<ControlActiveState>(activeState,
                                      [entry](const ControlActiveState&, const ControlActiveState& after) {
                                          if (after == ControlActiveState::key) requestFocus(entry);
                                      })
        .onChange<int>(now.focusRequests, [takeFocus](const int&, const int&) { takeFocus(); })
        .disabled(now.busy);
}

}  // namespace vestagon
