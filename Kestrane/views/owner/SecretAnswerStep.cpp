#include "Kestrane/views/owner/SecretAnswerStep.h"

#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/views/owner/ViewFocus.h"
#include "platform/foundation/Data.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using platform::Async;

namespace {

constexpr StateKey<std::string> kAnswer{"answer"};
constexpr StateKey<std::optional<std::string>> kMessage{"message"};
constexpr StateKey<bool> kBusy{"busy"};
constexpr StateKey<bool> kFocused{"focused"};

}  // namespace

View SecretAnswerStep::body(ViewContext& ctx) const {
    Binding<std::string> answer = ctx.state(kAnswer, "");
    Binding<std::optional<std::string>> message = ctx.state(kMessage, std::nullopt);
    Binding<bool> busy = ctx.state(kBusy, false);
    Binding<bool> focused = ctx.state(kFocused, false);
    ControlActiveState activeState = ctx.environment().controlActiveState;

    auto takeFocus = [focused] { takeFocusTwice(focused); };
    auto check = [answer, message, busy, takeFocus, checkAnswer = submit] {
        // Not trimmed: a single space is an answer; folding is the check's business.
        if (busy.get() || answer.get().empty()) return;
        busy.set(true);
        platform::spawn([answer, message, busy, takeFocus, checkAnswer]() -> Async<void> {
            std::string typed = answer.get();
            auto checking = checkAnswer(typed);
            std::optional<std::string> refusal = co_await checking;
            platform::secureWipe(typed);
            if (refusal) {
                message.set(*refusal);
                answer.set("");
            }
            busy.set(false);
            takeFocus();
        });
    };

    std::optional<std::string> shown = message.get();
    bool checking = busy.get();
    View field = SecureField("Answer", answer)
                     .textFieldStyle(TextFieldStyle::plain)
                     .font(Theme::bodyFont)
                     .foregroundColor(Theme::ink)
                     .focused(focused)
                     .onSubmit(check)
                     .padding(Edge::horizontal, 16)
                     .frame({.height = 44})
                     .background(RoundedRectangle(16).fill(Theme::card))
                     .overlay(RoundedRectangle(16).strokeBorder(Theme::cardEdge, 1));
    return VStack(HAlign::center, 0,
                  {Text("Secret answer").font(Theme::captionBoldFont).foregroundColor(Theme::inkSoft),
                   Text(question)
                       .font(Theme::titleFont)
                       .foregroundColor(Theme::ink)
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .padding(Edge::top, 8),
                   field.padding(Edge::top, 20),
                   Text(shown.value_or("A wrong answer takes a photo."))
                       .font(customFont(TextStyle::subheadline, JakartaWeight::semiBold, 13))
                       .foregroundColor(shown ? Theme::danger : Theme::inkSoft)
                       .multilineTextAlignment(TextAlignment::center)
                       .frame({.minHeight = 34})
                       .padding(Edge::top, 12),
                   PrimaryButton{checking ? "Checking" : "Check answer", checking || answer.get().empty(), check},
                   when(static_cast<bool>(cancel),
                        [&] {
                            return View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), cancel})
                                .padding(Edge::top, 4);
                        })})
        .disabled(checking)
        .background(Fill(Color::clear))
        .onTapGesture(takeFocus)
        .onAppear(takeFocus)
        .onChange<ControlActiveState>(activeState,
                                      [takeFocus](const ControlActiveState&, const ControlActiveState& after) {
                                          if (after == ControlActiveState::key) takeFocus();
                                      });
}

}  // namespace vestagon
