#include "platform/ErrorMessages.h"

#include "platform/AppError.h"
#include "platform/LocaleCodec.h"

#include <QCoreApplication>
#include <cstring>

QString systemErrorDescription(int errorNumber) {
    // strerror speaks the locale's character set, which need not be the UTF-8 that Qt assumes
    // of local 8-bit text, so it is decoded the way paths and arguments are.
    QString text = decodeLocaleText(std::strerror(errorNumber)).text;
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last != u' ' && last != u'\r' && last != u'\n' && last != u'.')
            break;
        text.chop(1);
    }
    return text;
}

// Translated when raised, so the user's language applies once the dialog has loaded its
// catalogue; without one the English source text stands.
static QString translated(const char* text) {
    return QCoreApplication::translate("ErrorMessages", text);
}

AppError fileOpenError(const QString& path, int errorNumber) {
    return AppError(translated(QT_TRANSLATE_NOOP("ErrorMessages", "Cannot open file %1: %2"))
                        .arg(path, systemErrorDescription(errorNumber)));
}

AppError fileCreateError(const QString& path, int errorNumber) {
    return AppError(translated(QT_TRANSLATE_NOOP("ErrorMessages", "Cannot create file \"%1\": %2"))
                        .arg(path, systemErrorDescription(errorNumber)));
}

AppError writeError() {
    return AppError(translated(QT_TRANSLATE_NOOP("ErrorMessages", "Error writing to the stream")));
}

AppError conversionError(const QString& text) {
    return AppError(
        translated(QT_TRANSLATE_NOOP("ErrorMessages", "'%1' is not a valid integer value"))
            .arg(text));
}

AppError timerError() {
    return AppError(translated(QT_TRANSLATE_NOOP("ErrorMessages", "Not enough timers available")));
}
