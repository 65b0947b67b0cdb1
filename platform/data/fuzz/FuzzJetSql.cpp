// libFuzzer target: the Jet SQL translator never crashes, and a text without
// anything to translate comes out as it went in.
#include "platform/data/jet/JetSql.h"

#include <QStringList>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto statements = kx::data::translateJetSql(text);
    // Plain lower-case words and blanks only: nothing is Jet-specific.
    bool plain = !text.trimmed().isEmpty();
    for (QChar c : text)
        plain = plain && ((c >= u'a' && c <= u'z') || c == u' ');
    if (plain) {
        // Words that Jet reads differently, as operators, values or statements.
        static const QStringList keywords = {
            "true",       "false",   "mod",  "top",       "distinctrow", "delete", "create",
            "alter",      "drop",    "and",  "or",        "not",         "xor",    "eqv",
            "imp",        "like",    "is",   "in",        "between",     "into",   "transform",
            "parameters", "execute", "exec", "procedure", "proc"};
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        for (const QString& w : words)
            plain = plain && !keywords.contains(w);
    }
    if (plain && (statements.size() != 1 || statements[0].sql != text.trimmed()))
        std::abort();
    return 0;
}
