/*
 * Splits and cleans packed parameter texts, taking std::string_view and returning std::string. The
 * tokenizers advance a position the caller holds, so loops such as SplitList call them until they
 * return false. The case-aware helpers go through QString for Unicode case rules.
 */
#include "plugin/base/Tokens.h"

#include <QString>

namespace kx::plugin {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool NextToken(std::string_view text, size_t& pos, char delimiter, std::string& token,
               bool quotesPlain) {
    token.clear();
    if (pos > text.size()) {
        return false;
    }
    bool quoted = false;
    size_t i = pos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && !quotesPlain) {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            break;
        }
    }
    token.assign(text.substr(pos, i - pos));
    // After the last token pos lands at size()+1, which makes the next call fail. A trailing
    // delimiter leaves pos at size(), so one more empty token follows: "a;" gives "a" and then "".
    pos = i + 1;
    return true;
}

bool NextQuotedToken(std::string_view text, size_t& pos, char delimiter, std::string& token) {
    token.clear();
    if (pos > text.size()) {
        return false;
    }
    char open = 0; // the quote character of the run we are in, 0 outside
    size_t i = pos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (open) {
            if (c == open) {
                open = 0;
            }
        } else if (c == '"' || c == '\'') {
            open = c;
        } else if (c == delimiter) {
            break;
        }
    }
    token.assign(text.substr(pos, i - pos));
    pos = i + 1;
    return true;
}

std::string Unquote(std::string_view text, char quote) {
    if (text == "\"\"") {
        return {};
    }
    if (text.empty() || text.front() != quote) {
        return std::string(text);
    }
    std::string inner;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            inner += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            inner += quote;
            ++i;
        } else {
            // When the quoted part is empty, as with two quotes followed by more text, the whole
            // text comes back; only the bare two-quote text becomes empty, at the check above.
            return inner.empty() ? std::string(text) : inner;
        }
    }
    // The quote is never closed: the text stays as it is.
    return std::string(text);
}

void SplitList(std::string_view text, char delimiter, std::vector<std::string>& list) {
    list.clear();
    size_t pos = 0;
    std::string token;
    while (NextToken(text, pos, delimiter, token)) {
        list.push_back(Unquote(token, '"'));
    }
}

std::vector<std::string> SplitList(std::string_view text, char delimiter) {
    std::vector<std::string> list;
    SplitList(text, delimiter, list);
    return list;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    if (find.empty()) {
        return std::string(text);
    }
    std::string out;
    size_t pos = 0;
    // The search resumes after each match, so finding "aa" in "aaa" replaces once and leaves the
    // last "a".
    for (size_t hit; (hit = text.find(find, pos)) != std::string_view::npos;
         pos = hit + find.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
    }
    out.append(text.substr(pos));
    return out;
}

std::string PipeToLineBreaks(std::string_view text) {
    return ReplaceAll(text, "|", "\r\n");
}

std::string Trim(std::string_view text) {
    // Every byte up to 0x20 counts as blank, so tabs and line breaks are removed too; UTF-8 bytes
    // of 0x80 and above compare as large and stay.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool SameText(std::string_view a, std::string_view b) {
    return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive) == 0;
}

std::string UpperCase(std::string_view text) {
    return ToQString(text).toUpper().toStdString();
}

} // namespace kx::plugin
