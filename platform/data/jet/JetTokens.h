// Internal to the Jet SQL translator: the tokens of a statement text. Each
// token keeps its text and the text it becomes; rewrites change out, prefix
// and suffix, so what no rewrite touches comes out as it went in.
#pragma once

#include <QString>
#include <vector>

namespace kx::data::jet {

enum class T { Space, Word, Name, Str, Num, Date, Op, Semi, Comment };

struct Tok {
    T type;
    QString text;
    QString out;
    bool typePos = false;   // a column type word: never a function
    QString prefix, suffix; // added around out
};

// Splits s into tokens; never fails, unknown characters become Op tokens.
// "&H1F" and "&O17" are numbers whose out is already the decimal value.
std::vector<Tok> tokenize(const QString& s);

// The name a Word, Name or double-quoted Str token stands for.
QString nameOf(const Tok& t);

// True for a token that can name a table or column.
bool isNameTok(const Tok& t);

} // namespace kx::data::jet
