#include "Kestrane/views/onboarding/SecretAnswerSetup.h"

#include "Kestrane/views/onboarding/SecretAnswerSetupLayout.h"

namespace vestagon {

using namespace platform::ui;

namespace {

constexpr StateKey<std::shared_ptr<SecretAnswerForm>> kForm{"form"};

}  // namespace

View SecretAnswerSetup::body(ViewContext& ctx) const {
    auto box = ctx.state(kForm, nullptr);
    if (!box.get()) box.set(std::make_shared<SecretAnswerForm>());
    std::shared_ptr<SecretAnswerForm> form = box.get();
    ctx.observe(*form);

    SecretAnswerSetupLayout::Actions actions{
        [form](std::string c) { form->choice = std::move(c); },
        [form](std::string q) { form->ownQuestion = std::move(q); },
        [form](std::string a) { form->setAnswer(std::move(a)); },
        [form](std::string a) { form->setAgain(std::move(a)); },
        [form, store = store, replaces = replacesUnreadable, saved = saved, calls = calls] {
            SecretAnswerForm::save(form, store, replaces, saved, calls);
        },
    };
    return SecretAnswerSetupLayout{{title, detail, form->choice.get(), form->ownQuestion.get(), form->answer(),
                                    form->again(), form->problem.get(), form->saving.get()},
                                   actions};
}

}  // namespace vestagon
