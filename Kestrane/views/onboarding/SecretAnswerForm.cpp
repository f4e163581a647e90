#include "Kestrane/views/onboarding/SecretAnswerForm.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/owner/KeychainMove.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/views/onboarding/SecretCopy.h"
#include "platform/foundation/Data.h"

namespace vestagon {

namespace {

constexpr std::string_view answerService = "guard.answer";
constexpr std::string_view answerAccount = "owner";

}  // namespace

SecretAnswerForm::Calls SecretAnswerForm::Calls::live() {
    return {
        [] {
            return keychainRead(keychainQuery(answerService, std::string(answerAccount)), KeychainCalls::live().copy);
        },
        [] {
            return readKeychainItem(answerService, answerAccount,
                                    platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly, KeychainCalls::live());
        },
        [](std::string_view question, std::string_view answer) { return vestagon::setQuestion(question, answer); },
    };
}

SecretAnswerForm::~SecretAnswerForm() {
    platform::secureWipe(answer_);
    platform::secureWipe(again_);
}

void SecretAnswerForm::replaceSecret(std::string& field, std::string text) {
    objectWillChange.send(platform::Unit{});
    platform::secureWipe(field);
    field = std::move(text);
}

void SecretAnswerForm::setAnswer(std::string text) { replaceSecret(answer_, std::move(text)); }
void SecretAnswerForm::setAgain(std::string text) { replaceSecret(again_, std::move(text)); }

std::string SecretAnswerForm::question() const {
    return choice.get() == ownQuestionChoice ? ownQuestion.get() : choice.get();
}

void SecretAnswerForm::save(const std::shared_ptr<SecretAnswerForm>& form, std::shared_ptr<KestraneStore> store,
                            bool replacesUnreadable, std::function<void()> saved, Calls calls) {
    if (form->saving.get()) return;
    platform::spawn(
        [form, store = std::move(store), replacesUnreadable, saved = std::move(saved), calls = std::move(calls)]() {
            return performSave(form, store, replacesUnreadable, saved, calls);
        });
}

platform::Async<void> SecretAnswerForm::performSave(std::shared_ptr<SecretAnswerForm> form,
                                                    std::shared_ptr<KestraneStore> store, bool replacesUnreadable,
                                                    std::function<void()> saved, Calls calls) {
    if (form->saving.get()) co_return;
    // The values checked are the values stored, whatever is typed meanwhile.
    std::string question = form->question();
    std::string answer = form->answer();
    std::string again = form->again();
    struct Wipe {
        std::string& a;
        std::string& b;
        ~Wipe() {
            platform::secureWipe(a);
            platform::secureWipe(b);
        }
    } wipeCopies{answer, again};

    if (auto refusal = answerProblem(question, answer, again)) {
        form->problem = *refusal;
        co_return;
    }
    form->saving = true;

    // The keychain work runs on a worker: a keyring that does not answer must not hold the main actor.
    bool refreshed = false;
    if (!replacesUnreadable) {
        auto reading = platform::onWorker([plain = calls.readAnswer, through = calls.readAnswerThrough] {
            KeychainRead read = plain();
            return read.isAbsent() ? through() : read;
        });
        KeychainRead read = co_await reading;
        if (read.isUnknown()) {
            // The store's re-read refreshes the states itself.
            auto asking = store->readSecretsAgain();
            co_await asking;
            refreshed = true;
        }
    }
    if (!refreshed) {
        auto reading = store->readSecretStates();
        co_await reading;
    }

    if (store->secretAnswerState.get() == KeychainPresence::unknown &&
        !(replacesUnreadable && store->answerUnreadable.get())) {
        form->problem = std::string(cantReadStart) + (store->keychainUnreadable() ? cantReadAllow : cantReadAgain);
        form->saving = false;
        co_return;
    }

    auto storing = platform::onWorker(
        [set = calls.setQuestion, question, secret = secretCopy(answer)] { return set(question, *secret); });
    const bool stored = co_await storing;
    if (stored) {
        if (saved) saved();
    } else {
        form->problem = std::string(notSaved);
    }
    form->saving = false;
}

}  // namespace vestagon
