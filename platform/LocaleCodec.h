#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text in the locale's character set (nl_langinfo(CODESET)), through iconv. A C/POSIX locale
// counts as UTF-8, since plain ASCII would lose every other character.
struct DecodedText {
    QString Text;
    bool Lossless = true; // false when some bytes were not valid and became U+FFFD
};

QByteArray LocaleCharsetName();
// Bytes that do not decode become U+FFFD; never an error.
DecodedText DecodeLocaleText(QByteArrayView bytes);
// Characters the charset cannot hold become '?'; never an error.
QByteArray EncodeLocaleText(QStringView text);
