/*
 * Recognises yes/no words: a trimmed text is compared, in any letter case, with fixed English
 * words and then with a localized word from the string table.
 */
#include "plugin/base/BoolWords.h"

#include "plugin/base/Messages.h"
#include "plugin/base/Tokens.h"

#include <string>

namespace kx::plugin {

namespace {

bool IsOneOf(const std::string& word, std::initializer_list<const char*> fixed, int localized) {
    for (const char* w : fixed) {
        if (SameText(word, w)) {
            return true;
        }
    }
    // The localized word: an empty replacement never matches.
    const std::string local = LoadString(localized);
    // An empty localized string is skipped so that an empty text never counts as a match.
    return !local.empty() && SameText(word, local);
}

} // namespace

bool IsTrueWord(std::string_view text) {
    return IsOneOf(Trim(text), {"True", "T", "Yes", "Checked", "OK", "1"}, msYes);
}

bool ParseBoolWord(std::string_view text, bool& value) {
    const std::string word = Trim(text);
    if (IsOneOf(word, {"True", "T", "Yes", "Checked", "OK", "1"}, msYes)) {
        value = true;
        return true;
    }
    // True words are checked first, so a text that also equals the localized no-word counts as
    // true.
    if (IsOneOf(word, {"False", "F", "No", "UnChecked", "Cancel", "0"}, msNo)) {
        value = false;
        return true;
    }
    return false;
}

} // namespace kx::plugin
