#include "platform/LocaleCodec.h"

#include "platform/LocaleText.h"

QByteArray LocaleCharsetName() {
    return QByteArray::fromStdString(LocaleCharset());
}

DecodedText DecodeLocaleText(QByteArrayView bytes) {
    // Copied as code units: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark.
    const DecodedLocaleText decoded =
        DecodeLocaleBytes(std::string_view(bytes.data(), size_t(bytes.size())));
    return DecodedText{QStringView(decoded.Text).toString(), decoded.Lossless};
}

QByteArray EncodeLocaleText(QStringView text) {
    return QByteArray::fromStdString(
        EncodeLocaleChars(std::u16string_view(text.utf16(), size_t(text.size()))));
}
