// libFuzzer target: the rich text of the player's text objects turns any text
// into Qt rich text without crashing, with a variable expansion in between.
#include "player/RtfText.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kx::player::RtfText;
    kx::fuzz::FuzzInput in(data, size);
    const bool asRtf = in.byte() & 1;
    const QString body = QString::fromUtf8(in.rest().data(), qsizetype(in.rest().size()));
    // Expansion may lengthen the text and insert RTF-looking characters.
    auto expand = [](const QString& t) {
        return QString(t).replace(u'%', QStringLiteral("{\\b%}"));
    };
    const QString text = asRtf && !RtfText::isRtf(body) ? QStringLiteral("{\\rtf1 ") + body : body;
    RtfText::toHtml(text, expand);
    RtfText::plainToHtml(body, expand);
    return 0;
}
