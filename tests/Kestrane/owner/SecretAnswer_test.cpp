#include "Kestrane/owner/SecretAnswer.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <clocale>

#include "Kestrane/owner/KeychainMove.h"
#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/owner/SecretRecord.h"
#include "Kestrane/owner/UnreadableSecret.h"
#include "Kestrane/owner/WeakPIN.h"
#include "platform/security/Crypto.h"
#include "tests/Kestrane/owner/OwnerTest.h"

using namespace vestagon;
using namespace ownertest;

TEST(WeakPIN, RefusesRunsRepeatsCommonPINsAndNonDigits) {
    struct Case {
        const char* pin;
        bool weak;
    };
    const Case cases[] = {
        {"111111", true},  {"012345", true},  {"123456", true},  {"987654", true},
        {"121212", true},  {"123123", true},  {"147258", true},  {"258369", true},
        {"12a456", true},  {"12 456", true},  {"", true},        {"\u0661\u0662\u0663\u0664\u0665\u0666", true},
        {"890123", false}, {"829174", false}, {"135790", false}, {"\u0668\u0662\u0669\u0661\u0667\u0664", false},
        {"1", true},       {"121", true},     {"1231", true},    {"4738", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWeakPIN(c.pin), c.weak) << c.pin;
    for (auto listed : weakPINList) EXPECT_TRUE(isWeakPIN(listed)) << listed;
}

TEST(NormaliseAnswer, ForgivesCaseAccentsPunctuationAndSpacing) {
    struct Case {
        const char* typed;
        const char* normalised;
    };
    const Case cases[] = {
        {"Rex", "rex"},
        {"REX", "rex"},
        {"Rëx", "rex"},
        {"Rex!", "rex"},
        {"  rex  ", "rex"},
        {"O'Brien", "obrien"},
        {"New\n   York", "new york"},
        {"a\tb\u00a0c\u2028d", "a b c d"},
        {"Crème Brûlée", "creme brulee"},
        {"¡Hola, señor!", "hola senor"},
        {"Straße", "strasse"},
        {"well-known", "wellknown"},
        {"東京 タワー", "東京 タワー"},
        {"\u0661\u0662\u0663", "\u0661\u0662\u0663"},
        {"!!!", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normaliseAnswer(c.typed), c.normalised) << c.typed;
}

TEST(NormaliseAnswer, GivesTheSameTextUnderEveryLocale) {
    const char* answers[] = {"İSTANBUL", "Istanbul", "ISTANBUL", "ıstanbul", "IĞDIR", "Iğdır", "Diyarbakır"};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale saved = icu::Locale::getDefault();
    std::vector<std::vector<std::string>> results;
    for (const char* locale : {"en_US", "tr_TR", "az_AZ", "lt_LT"}) {
        icu::Locale::setDefault(icu::Locale(locale), status);
        std::setlocale(LC_ALL, (std::string(locale) + ".UTF-8").c_str());  // where the system has it
        std::vector<std::string> row;
        for (const char* a : answers) row.push_back(normaliseAnswer(a));
        results.push_back(row);
    }
    // A locale's own lower-casing would have made "I" a dotless "ı" here.
    icu::UnicodeString turkish("I");
    std::string lowered;
    turkish.toLower(icu::Locale("tr")).toUTF8String(lowered);
    EXPECT_EQ(lowered, "ı");
    icu::Locale::setDefault(saved, status);
    std::setlocale(LC_ALL, "C");

    for (const auto& row : results) EXPECT_EQ(row, results.front());
    EXPECT_EQ(results.front()[0], "istanbul");
    EXPECT_EQ(results.front()[1], "istanbul");
    EXPECT_EQ(results.front()[2], "istanbul");
    EXPECT_EQ(results.front()[4], "igdir");
}

TEST(AnswerProblem, NamesTheFirstProblemOfTheForm) {
    struct Case {
        const char* question;
        const char* answer;
        const char* confirmation;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"Hi", "Rex", "Rex", "Write a question first."},
        {"   Hi \n", "Rex", "Rex", "Write a question first."},
        {"日本", "Rex", "Rex", "Write a question first."},
        {"Pet?", "!?!", "!?!", "The answer is too short."},
        {"Pet?", "R", "R", "The answer is too short."},
        {"Pet?", "Rex", "Max", "The answers don't match."},
        {"Pet?", "Rex", "rëx", std::nullopt},
        {"日本語", "東京", "東京", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(answerProblem(c.question, c.answer, c.confirmation), c.problem) << c.question;
}

TEST(UnreadableSecret, Sentences) {
    using enum UnreadableSecret;
    EXPECT_EQ(
        secretUnreadableRetryMessage(pin, true),
        "Vestagon can't read your PIN right now. Try again and type your keyring's password when your desktop asks.");
    EXPECT_EQ(secretUnreadableRetryMessage(answer, false),
              "Vestagon can't read your secret answer right now. Try again.");
    EXPECT_EQ(secretReadProblem(both, false),
              "Vestagon can't read your PIN and secret answer right now. You'd need them to turn Vestagon off, so it "
              "stays off. Try again.");
    EXPECT_EQ(secretReadProblem(pin, true),
              "Vestagon can't read your PIN right now. You'd need it to turn Vestagon off, so it stays off. Try again "
              "and type your keyring's password when your desktop asks.");
    EXPECT_EQ(stillUnreadableMessage(std::nullopt), "Still can't read it.");
    EXPECT_EQ(stillUnreadableMessage(-25308), "Still can't read it (code -25308).");
}

namespace {

class SaveAnswerTest : public OwnerTest {
protected:
    /// The live calls, with the answer's writes failing.
    static KeychainCalls failingWrites() {
        KeychainCalls calls = KeychainCalls::live();
        calls.update = [](const KeychainDictionary&, const KeychainDictionary&) { return platform::errSecAuthFailed; };
        calls.add = [](const KeychainDictionary&) { return platform::errSecAuthFailed; };
        return calls;
    }
    bool save(const KeychainCalls& answerCalls, const KeychainItem& question = questionItem()) {
        return saveAnswer("  Pet's name? \n", "Rex!", "guard.answer", "owner", answerCalls, question);
    }
    std::optional<Data> storedQuestion() { return fake.bytes(Fake::dataProtection, "guard.answer", "question"); }
};

}  // namespace

TEST_F(SaveAnswerTest, SavesTheTrimmedQuestionThenTheAnswerRecord) {
    defaults().setInteger("guard.answer.failures", 3);
    ASSERT_TRUE(setQuestion("  Pet's name? \n", "Rex!"));
    EXPECT_EQ(storedQuestion(), bytes("Pet's name?"));
    auto record = fake.bytes(Fake::dataProtection, "guard.answer", "owner");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 49u);
    EXPECT_TRUE(recordMatches("rex", *record));
    EXPECT_EQ(fake.item(Fake::dataProtection, "guard.answer", "owner")->accessible,
              platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly);
    EXPECT_EQ(defaults().stringForKey("guard.answer.question"), "Pet's name?");
    EXPECT_FALSE(defaults().objectForKey("guard.answer.failures"));
    EXPECT_TRUE(defaults().boolForKey("keychain.verified.guard.answer.owner"));
    EXPECT_TRUE(defaults().boolForKey("keychain.verified.guard.answer.question"));
    EXPECT_EQ(checkAnswer("guard.answer", "REX"), SecretCheck::match());
}

TEST_F(SaveAnswerTest, AFailedAnswerWritePutsTheQuestionBeforeItBack) {
    fake.put(Fake::dataProtection, "guard.answer", "question", bytes("Old question?"));
    EXPECT_FALSE(save(failingWrites()));
    EXPECT_EQ(storedQuestion(), bytes("Old question?"));

    // With no question before, the new one goes again.
    (void)fake.deleteItems(keychainQuery("guard.answer", "question"));
    EXPECT_FALSE(save(failingWrites()));
    EXPECT_EQ(storedQuestion(), std::nullopt);
    EXPECT_FALSE(logs.contains("answer not saved, and the question before it not put back"));

    // When putting it back fails too, that alone is logged.
    KeychainItem question = questionItem();
    auto updates = std::make_shared<int>(0);
    question.calls.update = [updates](const KeychainDictionary& q, const KeychainDictionary& a) {
        return ++*updates == 1 ? KeychainCalls::live().update(q, a) : platform::errSecAuthFailed;
    };
    fake.put(Fake::dataProtection, "guard.answer", "question", bytes("Old question?"));
    EXPECT_FALSE(save(failingWrites(), question));
    EXPECT_TRUE(logs.contains("answer not saved, and the question before it not put back"));
    EXPECT_FALSE(fake.item(Fake::dataProtection, "guard.answer", "owner"));
}

TEST_F(SaveAnswerTest, NothingIsWrittenWhenTheRecordOrTheOldQuestionCantBeHad) {
    {
        platform::crypto::ScopedRandomFailure noRandom;
        EXPECT_FALSE(setQuestion("Pet's name?", "Rex"));
    }
    // An unreadable question, and the layer knows no reason: the save stops before writing.
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_FALSE(setQuestion("Pet's name?", "Rex"));
    EXPECT_EQ(fake.count(Fake::dataProtection), 0u);
    EXPECT_FALSE(defaults().objectForKey("guard.answer.question"));

    // With a reason recorded by the read-through, the save goes on as if there were no question.
    defaults().removeObjectForKey("keychain.verified.guard.answer.question");
    fake.put(Fake::legacy, "guard.answer", "question", bytes("Legacy?"));
    fake.script(Call::copy, Fake::legacy, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(readQuestion(questionItem(), defaults()), std::nullopt);
    EXPECT_EQ(keychainItemStatus("guard.answer", "question"), platform::errSecInteractionNotAllowed);
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_TRUE(setQuestion("Pet's name?", "Rex"));
    EXPECT_EQ(storedQuestion(), bytes("Pet's name?"));
}

TEST_F(SaveAnswerTest, ReadQuestionFallsBackToTheDefaultsCopy) {
    EXPECT_EQ(readQuestion(questionItem(), defaults()), std::nullopt);
    defaults().setString("guard.answer.question", "Copy?");
    EXPECT_EQ(readQuestion(questionItem(), defaults()), "Copy?");
    for (const Data& stored : {Data{}, Data{0xff, 0xfe}}) {
        fake.put(Fake::dataProtection, "guard.answer", "question", stored);
        EXPECT_EQ(readQuestion(questionItem(), defaults()), "Copy?");
    }
    fake.put(Fake::dataProtection, "guard.answer", "question", bytes("Item?"));
    EXPECT_EQ(readQuestion(questionItem(), defaults()), "Item?");
    fake.script(Call::copy, Fake::dataProtection, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(readQuestion(questionItem(), defaults()), "Copy?");
}
