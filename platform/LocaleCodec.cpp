#include "platform/LocaleCodec.h"

#include "platform/LocaleText.h"

#include <QStringDecoder>

#include <optional>

QByteArray localeCharsetName() {
    return QByteArray::fromStdString(localeCharset());
}

namespace {

std::string_view bytesView(QByteArrayView bytes) {
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

DecodedText toDecodedText(const DecodedLocaleText& decoded) {
    // Copied as code units: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
    return DecodedText{QStringView(decoded.text).toString(), decoded.lossless};
}

} // namespace

namespace {

// Under a UTF-8 locale, valid UTF-8 (nearly every file) is decoded by Qt, which reads it code
// unit for code unit as iconv does, without opening a converter: iconv loads its module list
// and a module for UTF-16. Anything invalid goes to iconv, whose replacements are the rule.
std::optional<QString> decodedAsValidUtf8(QByteArrayView bytes) {
    if (localeCharset() != "UTF-8")
        return std::nullopt;
    // A leading U+FEFF is text here, as for iconv.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

DecodedText decodeLocaleText(QByteArrayView bytes) {
    if (std::optional<QString> text = decodedAsValidUtf8(bytes))
        return DecodedText{std::move(*text), true};
    return toDecodedText(decodeLocaleBytes(bytesView(bytes)));
}

LocaleTextDecoder::LocaleTextDecoder() : m_decoder(std::make_unique<LocaleDecoder>()) {}

LocaleTextDecoder::~LocaleTextDecoder() = default;

DecodedText LocaleTextDecoder::decode(QByteArrayView bytes) {
    return toDecodedText(m_decoder->decode(bytesView(bytes)));
}

QByteArray encodeLocaleText(QStringView text) {
    return QByteArray::fromStdString(
        encodeLocaleChars(std::u16string_view(text.utf16(), size_t(text.size()))));
}
