#include "platform/LocaleCodec.h"

#include "platform/LocaleText.h"

QByteArray LocaleCharsetName() {
    return QByteArray::fromStdString(LocaleCharset());
}

namespace {

std::string_view bytesView(QByteArrayView bytes) {
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

DecodedText toDecodedText(const DecodedLocaleText& decoded) {
    // Copied as code units: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
    return DecodedText{QStringView(decoded.Text).toString(), decoded.Lossless};
}

} // namespace

DecodedText DecodeLocaleText(QByteArrayView bytes) {
    return toDecodedText(DecodeLocaleBytes(bytesView(bytes)));
}

LocaleTextDecoder::LocaleTextDecoder() : Decoder(std::make_unique<LocaleDecoder>()) {}

LocaleTextDecoder::~LocaleTextDecoder() = default;

DecodedText LocaleTextDecoder::decode(QByteArrayView bytes) {
    return toDecodedText(Decoder->decode(bytesView(bytes)));
}

QByteArray EncodeLocaleText(QStringView text) {
    return QByteArray::fromStdString(
        EncodeLocaleChars(std::u16string_view(text.utf16(), size_t(text.size()))));
}
