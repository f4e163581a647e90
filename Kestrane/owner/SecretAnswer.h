#pragma once
// The secret answer and its question. The answer is kept as a salted record of its normalised form, so
// that letter case, accents, punctuation and spacing never make the right answer wrong; the question is
// kept as text in its own item, with a copy in the user defaults ("guard.answer.question").
#include <optional>
#include <string>
#include <string_view>

#include "Kestrane/owner/KeychainItem.h"
#include "platform/foundation/Defaults.h"

namespace vestagon {

/// Folds case and diacritics by one fixed rule (the same in every locale), turns white space into single
/// spaces and drops everything but letters, marks, numbers and those spaces.
std::string normaliseAnswer(std::string_view text);
/// The first problem of the answer form, or none.
std::optional<std::string> answerProblem(std::string_view question, std::string_view answer,
                                         std::string_view confirmation);
/// Writes the question, then the answer's record; when the answer can't be written the question before it
/// is put back (or removed when there was none). True when both were written.
bool saveAnswer(std::string_view question, std::string_view answer, std::string_view answerService,
                std::string_view answerAccount, const KeychainCalls& answerCalls, const KeychainItem& questionItem);
/// Saves the question and answer together; on success keeps the defaults copy and clears the wrong tries.
bool setQuestion(std::string_view question, std::string_view answer);
/// The stored question: the item's text, else the defaults copy, else none.
std::optional<std::string> readQuestion(const KeychainItem& questionItem, const platform::Defaults& defaults);
/// ("guard.answer", "question"), when-unlocked, live calls.
const KeychainItem& questionItem();

}  // namespace vestagon
