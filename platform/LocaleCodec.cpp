#include "platform/LocaleCodec.h"

#include <QStringDecoder>
#include <QSysInfo>

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <optional>
#include <utility>

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;

// iconv's name for QString's code units in this machine's byte order, without a byte-order mark.
constexpr const char* NativeUtf16 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

bool IsUtf8Name(const QByteArray& name) {
    const QByteArray upper = name.toUpper();
    return upper == "UTF-8" || upper == "UTF8";
}

// Closes the descriptor on every way out of a conversion.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (IsOpen())
            iconv_close(Handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool IsOpen() const { return Handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return Handle; }

private:
    iconv_t Handle;
};

DecodedText DecodeUtf8(QByteArrayView bytes) {
    // Stateless: a sequence cut off at the end is an error, not something to wait for. Qt puts
    // one U+FFFD in place of each byte it cannot use, which is what the iconv path does too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    DecodedText result;
    result.Text = decoder.decode(bytes);
    result.Lossless = !decoder.hasError();
    return result;
}

QByteArray EncodeUtf8(QStringView text) {
    // toUtf8 writes '?' for a lone surrogate, the same substitute as every other charset gets.
    return text.toUtf8();
}

// One conversion into the given room; nothing when the room runs out.
std::optional<DecodedText> DecodeWithRoom(iconv_t handle, QByteArrayView bytes, qsizetype room) {
    DecodedText result;
    QString& text = result.Text;
    text.resize(room);
    qsizetype used = 0;

    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    bool flushing = false;
    for (;;) {
        char* out = reinterpret_cast<char*>(text.data() + used);
        size_t outLeft = static_cast<size_t>(text.size() - used) * sizeof(char16_t);
        const size_t rc = flushing ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                   : iconv(handle, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = text.size() - static_cast<qsizetype>(outLeft / sizeof(char16_t));
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            flushing = true; // a stateful charset may still owe characters
            continue;
        }
        if (error == E2BIG)
            return std::nullopt;
        if (flushing)
            break;
        // EILSEQ or EINVAL (cut off at the end): give up this one byte and start afresh after it.
        if (used == text.size())
            text.resize(text.size() * 2 + 16);
        text[used++] = QChar(ReplacementCharacter);
        result.Lossless = false;
        ++in;
        --inLeft;
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    text.truncate(used);
    return result;
}

// Most charsets give at most one UTF-16 unit per byte. When the room runs out, the conversion
// starts over with twice the room instead of going on: glibc's TSCII converter garbles a
// character when a byte that stands for three characters finds room for only one.
DecodedText DecodeWithIconv(iconv_t handle, QByteArrayView bytes) {
    for (qsizetype room = bytes.size() + 16;; room = room * 2 + 16) {
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
        if (std::optional<DecodedText> result = DecodeWithRoom(handle, bytes, room))
            return std::move(*result);
    }
}

QByteArray EncodeWithIconv(iconv_t handle, QStringView text) {
    QByteArray result;
    result.resize(text.size() + 16);
    qsizetype used = 0;

    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.utf16()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    // The substitute goes through the same converter so that a stateful charset stays in step.
    char16_t question = u'?';
    bool substituting = false;
    char* resumeIn = nullptr;
    size_t resumeLeft = 0;
    bool flushing = false;
    for (;;) {
        char* out = result.data() + used;
        size_t outLeft = static_cast<size_t>(result.size() - used);
        const size_t rc = flushing ? iconv(handle, nullptr, nullptr, &out, &outLeft)
                                   : iconv(handle, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        used = result.size() - static_cast<qsizetype>(outLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            if (substituting) {
                substituting = false;
                in = resumeIn;
                inLeft = resumeLeft;
                continue;
            }
            flushing = true;
            continue;
        }
        if (error == E2BIG) {
            result.resize(result.size() * 2 + 16);
            continue;
        }
        if (flushing || substituting)
            break; // cannot happen for '?'; stop rather than loop
        // EILSEQ: a character this charset lacks, or a lone surrogate; EINVAL: a high surrogate
        // at the very end. Either way one character becomes '?'.
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        size_t skip = sizeof(char16_t);
        if (QChar::isHighSurrogate(unit[0]) && inLeft >= 2 * sizeof(char16_t) &&
            QChar::isLowSurrogate(unit[1]))
            skip = 2 * sizeof(char16_t);
        resumeIn = in + skip;
        resumeLeft = inLeft - skip;
        in = reinterpret_cast<char*>(&question);
        inLeft = sizeof(char16_t);
        substituting = true;
    }
    result.truncate(used);
    return result;
}

} // namespace

QByteArray LocaleCharsetName() {
    const QByteArray name = nl_langinfo(CODESET);
    // The C/POSIX locale names plain ASCII, which would lose every other character.
    if (name.isEmpty() || name == "ANSI_X3.4-1968" || name == "US-ASCII" || name == "646" ||
        name == "ASCII")
        return QByteArrayLiteral("UTF-8");
    return name;
}

DecodedText DecodeLocaleText(QByteArrayView bytes) {
    const QByteArray charset = LocaleCharsetName();
    if (!IsUtf8Name(charset)) {
        IconvHandle handle(NativeUtf16, charset.constData());
        if (handle.IsOpen())
            return DecodeWithIconv(handle.Get(), bytes);
        // A charset iconv does not know: UTF-8 is the best guess for a modern system.
    }
    return DecodeUtf8(bytes);
}

QByteArray EncodeLocaleText(QStringView text) {
    const QByteArray charset = LocaleCharsetName();
    if (!IsUtf8Name(charset)) {
        IconvHandle handle(charset.constData(), NativeUtf16);
        if (handle.IsOpen())
            return EncodeWithIconv(handle.Get(), text);
    }
    return EncodeUtf8(text);
}
