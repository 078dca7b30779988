#include "config/LineBreakEscape.h"

namespace {
constexpr QStringView Escape = u"<br>";
constexpr QStringView LineBreak = u"\r\n";
} // namespace

QString ReplaceAll(QStringView text, QStringView pattern, QStringView replacement) {
    QString result = text.toString();
    // Qt would put the replacement between every two characters for an empty pattern.
    if (!pattern.isEmpty())
        result.replace(pattern.toString(), replacement.toString(), Qt::CaseSensitive);
    return result;
}

QString DecodeLineBreaks(QStringView escaped) {
    return ReplaceAll(escaped, Escape, LineBreak);
}

QString EncodeLineBreaks(QStringView message) {
    return ReplaceAll(message, LineBreak, Escape);
}
