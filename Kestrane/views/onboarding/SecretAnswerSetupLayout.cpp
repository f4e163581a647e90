#include "Kestrane/views/onboarding/SecretAnswerSetupLayout.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/views/onboarding/OnboardingFrame.h"
#include "Kestrane/views/onboarding/SecretAnswerForm.h"

namespace vestagon {

using namespace platform::ui;

namespace {

Binding<std::string> shown(const std::string& value, const std::function<void(std::string)>& change) {
    return Binding<std::string>([value] { return value; },
                                [change](std::string text) {
                                    if (change) change(std::move(text));
                                });
}

}  // namespace

View SecretAnswerSetupLayout::body() const {
    const bool own = state.choice == SecretAnswerForm::ownQuestionChoice;
    // While saving, Return in a field starts nothing; the button is disabled as well.
    auto submit = [save = actions.save, saving = state.saving] {
        if (!saving && save) save();
    };
    std::vector<std::pair<std::string, std::string>> options;
    options.reserve(SecretAnswerForm::presetQuestions.size() + 1);
    for (const char* preset : SecretAnswerForm::presetQuestions) options.emplace_back(preset, preset);
    options.emplace_back(SecretAnswerForm::ownQuestionChoice, SecretAnswerForm::ownQuestionChoice);

    View menu = OnboardingFrame::picker(
        Picker("Question", shown(state.choice, actions.choose), options).pickerStyle(PickerStyle::menu).labelsHidden());
    auto field = [&](const View& f) { return OnboardingFrame::field(f.onSubmit(submit)).padding(Edge::top, 8); };

    return OnboardingFrame::screen(VStack(
        HAlign::leading, 0,
        {Wordmark{}, Spacer(20), Headline{state.title}, View(BodyText{state.detail}).padding(Edge::top, 14),
         menu.padding(Edge::top, 20),
         when(own, [&] { return field(TextField("Your question", shown(state.ownQuestion, actions.setOwnQuestion))); }),
         field(SecureField("The answer", shown(state.answer, actions.setAnswer))),
         field(SecureField("The answer again", shown(state.again, actions.setAgain))),
         OnboardingFrame::caption(hint).padding(Edge::top, 12),
         when(state.problem.has_value(),
              [&] { return OnboardingFrame::failure(*state.problem).padding(Edge::top, 8); }),
         Spacer(20), PrimaryButton{state.saving ? "Saving" : "Save", state.saving, submit}}));
}

}  // namespace vestagon
