#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

class LocaleDecoder;

// The locale's character set (see LocaleText.h) for QString: the same conversions, so a text
// the dialog decodes reads exactly as the launcher decoded its arguments.
struct DecodedText {
    QString text;
    bool lossless = true; // false when some bytes were not valid and became U+FFFD
};

QByteArray localeCharsetName();
// Bytes that do not decode become U+FFFD; never an error.
DecodedText decodeLocaleText(QByteArrayView bytes);
// Characters the charset cannot hold become '?'; never an error.
QByteArray encodeLocaleText(QStringView text);

// decodeLocaleText for many texts with one converter (see LocaleDecoder).
class LocaleTextDecoder {
public:
    LocaleTextDecoder();
    ~LocaleTextDecoder();

    DecodedText decode(QByteArrayView bytes);

private:
    std::unique_ptr<LocaleDecoder> m_decoder;
};
