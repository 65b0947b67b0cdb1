/*
 * Splits one script line into a command word and its parameters. The word ends at whitespace or a
 * quote, so GotoPage"Next" yields GotoPage and Next. A quoted parameter may hold spaces, and ""
 * inside it is one literal quote: "Say ""hi""" yields Say "hi". A bare parameter runs to the next
 * whitespace.
 */
#include "player/ScriptCommand.h"

namespace kx::player {

bool ScriptCommand::parse(const QString& line, ScriptCommand* out, QString* error) {
    *out = ScriptCommand();
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && line[i].isSpace()) {
        ++i;
    }
    if (i == n) {
        return true;
    }
    if (line[i] == '.') {
        out->kind = Kind::Remark;
        return true;
    }
    const qsizetype start = i;
    while (i < n && !line[i].isSpace() && line[i] != '"') {
        ++i;
    }
    out->name = line.mid(start, i - start);
    out->kind = Kind::Command;
    while (true) {
        while (i < n && line[i].isSpace()) {
            ++i;
        }
        if (i == n) {
            return true;
        }
        // An empty quoted parameter "" yields an empty text, so the parameters after it keep their
        // positions.
        if (line[i] == '"') {
            QString param;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        param.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                param.append(line[i]);
                ++i;
            }
            if (!closed) {
                *error = QStringLiteral("a parameter of %1 lacks its closing quote").arg(out->name);
                return false;
            }
            out->params.append(param);
        } else {
            const qsizetype s = i;
            while (i < n && !line[i].isSpace()) {
                ++i;
            }
            out->params.append(line.mid(s, i - s));
        }
    }
}

} // namespace kx::player
