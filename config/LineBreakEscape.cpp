#include "config/LineBreakEscape.h"

namespace {
constexpr QStringView Escape = u"<br>";
constexpr QStringView LineBreak = u"\r\n";
} // namespace

QString replaceAll(QStringView text, QStringView pattern, QStringView replacement) {
    QString result = text.toString();
    // Qt would put the replacement between every two characters for an empty pattern.
    if (!pattern.isEmpty())
        result.replace(pattern.toString(), replacement.toString(), Qt::CaseSensitive);
    return result;
}

QString decodeLineBreaks(QStringView escaped) {
    return replaceAll(escaped, Escape, LineBreak);
}

QString encodeLineBreaks(QStringView message) {
    return replaceAll(message, LineBreak, Escape);
}
