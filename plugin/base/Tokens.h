// Readers for the texts that pack several values into one action parameter:
// tokens, quoted texts, lists, replacements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx::plugin {

// Reads the token at pos (0-based) up to the next delimiter outside double
// quotes (quotesPlain: quotes mean nothing) or the end, quotes kept, nothing
// trimmed, and moves pos past that delimiter. False with an empty token when
// pos is beyond the end; so "" gives one empty token and a trailing delimiter
// a final empty one.
bool NextToken(std::string_view text, size_t& pos, char delimiter, std::string& token,
               bool quotesPlain = false);

// NextToken where both '"' and '\'' protect delimiters; a run opened by one
// quote character is closed only by the same one.
bool NextQuotedToken(std::string_view text, size_t& pos, char delimiter, std::string& token);

// The quoted part of a text that begins with quote and closes it (a doubled
// quote inside is one quote; the rest is ignored). Otherwise, or when the
// quoted part is empty, the text unchanged; but exactly "\"\"" gives "".
std::string Unquote(std::string_view text, char quote);

// The items of text split at delimiters outside double quotes, each passed
// through Unquote with '"'. "" gives one empty item.
void SplitList(std::string_view text, char delimiter, std::vector<std::string>& list);
std::vector<std::string> SplitList(std::string_view text, char delimiter);

// Every occurrence of find replaced, left to right, case-sensitively, without
// rescanning inserted text. An empty find changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

// Every "|" replaced by CR LF.
std::string PipeToLineBreaks(std::string_view text);

// The text without leading and trailing blanks and control characters.
std::string Trim(std::string_view text);

// Whether a and b are equal without regard to letter case (UTF-8, Unicode case).
bool SameText(std::string_view a, std::string_view b);

// The text upper-cased (UTF-8, Unicode case).
std::string UpperCase(std::string_view text);

} // namespace kx::plugin
