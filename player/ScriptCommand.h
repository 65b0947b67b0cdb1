// One line of an action script split into its command word and parameters.
#pragma once

#include <QString>
#include <QStringList>

namespace kx::player {

struct ScriptCommand {
    enum class Kind { Empty, Remark, Command };
    Kind kind = Kind::Empty;
    QString name;       // the command word as written
    QStringList params; // parameters without their quotes

    // Splits a script line. Leading blanks are indentation; a line whose first
    // other character is "." is a remark. Parameters are double-quoted texts
    // (a doubled quote inside stands for one quote) or bare words.
    // Returns false with *error set when a quote is not closed.
    static bool parse(const QString& line, ScriptCommand* out, QString* error);
};

} // namespace kx::player
