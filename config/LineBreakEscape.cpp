#include "config/LineBreakEscape.h"

namespace {
constexpr QStringView Escape = u"<br>";
constexpr QStringView LineBreak = u"\r\n";
} // namespace

QString ReplaceAll(QStringView text, QStringView pattern, QStringView replacement) {
    if (pattern.isEmpty())
        return text.toString();
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = text.indexOf(pattern, from, Qt::CaseSensitive);
        if (found < 0)
            break;
        result += text.sliced(from, found - from);
        result += replacement;
        from = found + pattern.size();
    }
    result += text.sliced(from);
    return result;
}

QString DecodeLineBreaks(QStringView escaped) {
    return ReplaceAll(escaped, Escape, LineBreak);
}

QString EncodeLineBreaks(QStringView message) {
    return ReplaceAll(message, LineBreak, Escape);
}
