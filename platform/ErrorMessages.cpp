#include "platform/ErrorMessages.h"

#include "platform/AppError.h"

#include <cstring>

QString SystemErrorDescription(int errorNumber) {
    QString text = QString::fromLocal8Bit(std::strerror(errorNumber));
    while (!text.isEmpty()) {
        const QChar last = text.back();
        if (last != u' ' && last != u'\r' && last != u'\n' && last != u'.')
            break;
        text.chop(1);
    }
    return text;
}

AppError FileOpenError(const QString& path, int errorNumber) {
    return AppError(QStringLiteral("ファイル %1 は開けません。 %2 ")
                        .arg(path, SystemErrorDescription(errorNumber)));
}

AppError FileCreateError(const QString& path, int errorNumber) {
    return AppError(QStringLiteral("ファイル \"%1\" を作成できません。%2")
                        .arg(path, SystemErrorDescription(errorNumber)));
}

AppError WriteError() {
    return AppError(QStringLiteral("ストリームへの書き込みエラー"));
}

AppError ConversionError(const QString& text) {
    return AppError(QStringLiteral("''%1'' は整数ではありません").arg(text));
}

AppError TimerError() {
    return AppError(QStringLiteral("タイマーが足りません"));
}
