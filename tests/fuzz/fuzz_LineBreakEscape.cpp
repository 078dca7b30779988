// The line-break escape and the replacement under it. The input is three texts separated by
// U+0000: text, pattern and replacement. replaceAll must agree with a replacement written here
// by splitting, and "<br>" and CR LF must turn into each other without loss.
#include "config/LineBreakEscape.h"

#include "FuzzSupport.h"

#include <QStringList>

namespace {

// Splits at every occurrence found from the left, without overlaps, then joins.
QString referenceReplace(const QString& text, const QString& pattern, const QString& replacement) {
    if (pattern.isEmpty())
        return text;
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(pattern, from)) >= 0; from = at + pattern.size())
        pieces.append(text.mid(from, at - from));
    pieces.append(text.mid(from));
    return pieces.join(replacement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList parts = fuzzText(data, size).split(QChar(u'\0'));
    const QString& text = parts[0];
    const QString pattern = parts.value(1);
    const QString replacement = parts.value(2);

    FUZZ_CHECK(replaceAll(text, pattern, replacement) ==
               referenceReplace(text, pattern, replacement));

    const QString encoded = encodeLineBreaks(text);
    const QString decoded = decodeLineBreaks(text);
    FUZZ_CHECK(encoded == referenceReplace(text, u"\r\n"_qs, u"<br>"_qs));
    FUZZ_CHECK(decoded == referenceReplace(text, u"<br>"_qs, u"\r\n"_qs));
    // A message without the escape in it comes back whole from the settings file, and an
    // escaped text without CR LF in it comes back whole from the dialog.
    if (!text.contains(u"<br>"_qs))
        FUZZ_CHECK(decodeLineBreaks(encoded) == text);
    if (!text.contains(u"\r\n"_qs))
        FUZZ_CHECK(encodeLineBreaks(decoded) == text);
    return 0;
}
