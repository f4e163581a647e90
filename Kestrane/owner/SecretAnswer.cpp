#include "Kestrane/owner/SecretAnswer.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "Kestrane/owner/KeychainMove.h"
#include "Kestrane/owner/SecretCheck.h"
#include "Kestrane/owner/SecretRecord.h"
#include "platform/foundation/UnicodeText.h"

namespace vestagon {

using platform::Public;

namespace {

bool isLetterMarkOrNumber(UChar32 c) {
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

// Case and diacritics folded by one rule that no locale changes: full case folding of the root locale,
// then every combining mark that sits on a letter (a non-zero combining class) dropped. A Turkish or any
// other default locale thus never turns the owner's right answer into a wrong try.
icu::UnicodeString folded(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    decomposed.foldCase(U_FOLD_CASE_DEFAULT);
    decomposed = nfd->normalize(decomposed, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK && u_getCombiningClass(c) != 0) continue;
        bare.append(c);
    }
    icu::UnicodeString composed = nfc->normalize(bare, status);
    return U_FAILURE(status) ? bare : composed;
}

using platform::unicode;
using platform::utf8;

/// The number of extended grapheme clusters.
std::size_t characterCount(std::string_view text) {
    icu::UnicodeString u = unicode(text);
    std::size_t count = 0;
    if (auto breaks = platform::characterBreaks(u))
        for (int32_t p = breaks->next(); p != icu::BreakIterator::DONE; p = breaks->next()) ++count;
    else
        count = static_cast<std::size_t>(u.countChar32());
    platform::secureWipe(u);
    return count;
}

}  // namespace

std::string normaliseAnswer(std::string_view text) {
    icu::UnicodeString f = folded(unicode(text));
    icu::UnicodeString kept;
    for (int32_t i = 0; i < f.length();) {
        UChar32 c = f.char32At(i);
        i += U16_LENGTH(c);
        if (u_isUWhiteSpace(c)) c = u' ';
        if (c == u' ' || isLetterMarkOrNumber(c)) kept.append(c);
    }
    // Single spaces between the words, none at either end.
    icu::UnicodeString joined;
    bool pendingSpace = false;
    for (int32_t i = 0; i < kept.length(); ++i) {
        char16_t unit = kept.charAt(i);
        if (unit == u' ') {
            pendingSpace = !joined.isEmpty();
            continue;
        }
        if (pendingSpace) joined.append(u' ');
        pendingSpace = false;
        joined.append(unit);
    }
    return utf8(joined);
}

std::optional<std::string> answerProblem(std::string_view question, std::string_view answer,
                                         std::string_view confirmation) {
    if (characterCount(platform::trimmedText(question)) < 3) return "Write a question first.";
    std::string normalised = normaliseAnswer(answer);
    std::string confirmed = normaliseAnswer(confirmation);
    std::optional<std::string> problem;
    if (characterCount(normalised) < 2)
        problem = "The answer is too short.";
    else if (normalised != confirmed)
        problem = "The answers don't match.";
    platform::secureWipe(normalised);
    platform::secureWipe(confirmed);
    return problem;
}

bool saveAnswer(std::string_view question, std::string_view answer, std::string_view answerService,
                std::string_view answerAccount, const KeychainCalls& answerCalls, const KeychainItem& questionItem) {
    auto questionQuery = keychainQuery(questionItem.service, questionItem.account);
    KeychainRead current = keychainRead(questionQuery, questionItem.calls.copy);
    if (current.isAbsent())
        current = readKeychainItem(questionItem.service, questionItem.account, questionItem.accessible,
                                   questionItem.calls);
    std::optional<Data> oldQuestion;
    if (current.isPresent()) oldQuestion = current.bytes();
    // An unreadable question is only written over when the layer knows why it can't be read.
    if (current.isUnknown() && !keychainItemStatus(questionItem.service, questionItem.account)) return false;

    std::string secret = normaliseAnswer(answer);
    auto record = makeSecretRecord(secret);
    platform::secureWipe(secret);
    if (!record) return false;

    if (!keychainWrite(platform::dataFrom(platform::trimmedText(question)), questionQuery, questionItem.accessible,
                       questionItem.calls.update, questionItem.calls.add))
        return false;

    if (keychainWrite(*record, keychainQuery(answerService, std::string(answerAccount)),
                      platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly, answerCalls.update, answerCalls.add)) {
        markKeychainItemVerified(answerService, answerAccount);
        markKeychainItemVerified(questionItem.service, questionItem.account);
        return true;
    }

    bool putBack = oldQuestion ? keychainWrite(*oldQuestion, questionQuery, questionItem.accessible,
                                               questionItem.calls.update, questionItem.calls.add)
                               : keychainDelete(questionQuery, questionItem.calls.remove);
    if (!putBack) keychainLogger().fault("answer not saved, and the question before it not put back");
    return false;
}

bool setQuestion(std::string_view question, std::string_view answer) {
    if (!saveAnswer(question, answer, "guard.answer", "owner", KeychainCalls::live(), questionItem())) return false;
    platform::Defaults::standard().setString("guard.answer.question", platform::trimmedText(question));
    clearWrongTries("guard.answer");
    return true;
}

std::optional<std::string> readQuestion(const KeychainItem& questionItem, const platform::Defaults& defaults) {
    KeychainRead read = questionItem.read();
    if (read.isPresent()) {
        auto text = utf8Text(read.bytes());
        if (text && !text->empty()) return text;
    }
    return defaults.stringForKey("guard.answer.question");
}

const KeychainItem& questionItem() {
    static const KeychainItem item{"guard.answer", "question",
                                   std::string(platform::kSecAttrAccessibleWhenUnlockedThisDeviceOnly),
                                   KeychainCalls::live()};
    return item;
}

}  // namespace vestagon
