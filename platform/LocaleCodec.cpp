#include "platform/LocaleCodec.h"

#include "platform/LocaleText.h"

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

DecodedText decodeLocaleText(QByteArrayView bytes) {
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
