#pragma once
// The secret-answer form's state and its save, kept in a box the form's view shares with its save task, so
// a save that ends after the view went writes into the box and nothing else.
//
// The save checks the question and the answer typed twice, refuses to overwrite an answer that exists but
// can't be read (unless the caller replaces an unreadable answer and the store says it is one), then stores
// both through setQuestion and calls `saved`. Main actor; the keychain work runs on a worker.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrane/owner/KeychainItem.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"

namespace vestagon {

class KestraneStore;

class SecretAnswerForm final : public platform::ObservableObject {
public:
    static constexpr std::array<const char*, 4> presetQuestions{
        "What was the first gig you went to?", "What was the first thing you bought with your own money?",
        "What was the name of a teacher you liked?", "What is a word only you would think of?"};
    static constexpr const char* ownQuestionChoice = "Write my own question";
    static constexpr const char* cantReadStart = "Vestagon can't read your secret answer right now. ";
    static constexpr const char* cantReadAllow = "Try again and type your keyring's password when your desktop asks.";
    static constexpr const char* cantReadAgain = "Try again.";
    static constexpr const char* notSaved = "Couldn't save it. Try again.";

    /// The keychain work of a save, called on a worker; live() reads and writes the owner's items.
    struct Calls {
        std::function<KeychainRead()> readAnswer;         // the plain read of the answer item
        std::function<KeychainRead()> readAnswerThrough;  // the read that moves a legacy copy over
        std::function<bool(std::string_view question, std::string_view answer)> setQuestion;
        static Calls live();
    };

    ~SecretAnswerForm() override;

    platform::Published<std::string> choice{this, presetQuestions[0]};
    platform::Published<std::string> ownQuestion{this, ""};
    /// The answer and its repeat: a replaced value is wiped, and so are both when the form goes.
    const std::string& answer() const { return answer_; }
    const std::string& again() const { return again_; }
    void setAnswer(std::string text);
    void setAgain(std::string text);
    platform::Published<std::optional<std::string>> problem{this, std::nullopt};
    platform::Published<bool> saving{this, false};

    /// The question in force: the own question in the own-question mode, else the chosen preset. Untrimmed.
    std::string question() const;

    /// Starts a save in a task unless one is under way.
    static void save(const std::shared_ptr<SecretAnswerForm>& form, std::shared_ptr<KestraneStore> store,
                     bool replacesUnreadable, std::function<void()> saved, Calls calls = Calls::live());
    /// The save itself; the task of save() awaits it.
    static platform::Async<void> performSave(std::shared_ptr<SecretAnswerForm> form,
                                             std::shared_ptr<KestraneStore> store, bool replacesUnreadable,
                                             std::function<void()> saved, Calls calls);

private:
    void replaceSecret(std::string& field, std::string text);
    std::string answer_;
    std::string again_;
};

}  // namespace vestagon
