// The text file decoder on raw bytes, checked against a decoder and line cutter written
// independently here; then the lines it gives are encoded as a save writes them and must decode
// to the same lines, and encoding those again must give the same bytes.
//
// By default the target runs in the C locale, which the program reads as UTF-8. FUZZ_LOCALE
// names another locale to run in (tests/fuzz/run.sh makes a few with localedef), so that the
// iconv path of files without a byte-order mark is fuzzed too. For ISO-8859-1 the reference
// is exact; for other charsets only what holds for any ASCII-compatible one is checked.
#include "config/TextFile.h"

#include "platform/AppError.h"
#include "platform/LocaleCodec.h"

#include "FuzzSupport.h"

#include <clocale>

namespace {

enum class Charset { Utf8, Latin1, Other };
Charset LocaleCharset = Charset::Utf8;
// glibc's TSCII decoder gives sequences its own encoder rejects (the bytes 8A F7 read as four
// characters of which the encoder takes three), so that text cannot come back unchanged.
bool RoundTripsExactly = true;

struct Reference {
    TextEncoding Encoding = TextEncoding::Locale;
    // Exact: Text is what must be read. Invalid: bad UTF-8. Unknown: a charset this file cannot
    // decode on its own. For the last two only the shape of the result can be checked.
    enum { Exact, Invalid, Unknown } Kind = Exact;
    QString Text;
};

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool DecodeStrictUtf8(const uint8_t* bytes, size_t size, QString& text) {
    size_t i = 0;
    while (i < size) {
        char32_t point = 0;
        const size_t length = Utf8SequenceAt(bytes + i, size - i, point);
        if (length == 0)
            return false;
        if (point >= 0x10000) {
            text += QChar(QChar::highSurrogate(point));
            text += QChar(QChar::lowSurrogate(point));
        } else {
            text += QChar(char16_t(point));
        }
        i += length;
    }
    return true;
}

Reference Decode(const uint8_t* data, size_t size) {
    Reference reference;
    auto startsWith = [&](const char* mark, size_t length) {
        return size >= length && std::memcmp(data, mark, length) == 0;
    };
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        const bool big = data[0] == 0xFE;
        reference.Encoding = big ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
        for (size_t i = 2; i + 1 < size; i += 2)
            reference.Text +=
                QChar(char16_t(big ? data[i] << 8 | data[i + 1] : data[i + 1] << 8 | data[i]));
    } else if (startsWith("\xEF\xBB\xBF", 3)) {
        reference.Encoding = TextEncoding::Utf8;
        if (!DecodeStrictUtf8(data + 3, size - 3, reference.Text)) {
            reference.Text.clear(); // a file that is not UTF-8 reads as empty
            reference.Kind = Reference::Invalid;
        }
    } else if (LocaleCharset == Charset::Latin1) {
        reference.Text =
            QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    } else if (LocaleCharset == Charset::Other) {
        reference.Kind = Reference::Unknown;
    } else if (!DecodeStrictUtf8(data, size, reference.Text)) {
        reference.Kind = Reference::Invalid;
    }
    return reference;
}

// Normalise the three line ends to LF, then split; a last line end adds no empty line.
QStringList CutReference(QString text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (text.isEmpty())
        return {};
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// The same cut on the undecoded bytes: CR, LF and NUL are single bytes in UTF-8 and in the
// ASCII-compatible charsets, never part of a longer sequence, and no decoder may swallow them
// into a bad sequence, so the number of lines must agree.
qsizetype CountLinesInBytes(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    if (bytes.isEmpty())
        return 0;
    return bytes.count('\n') + (bytes.endsWith('\n') ? 0 : 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* locale = std::getenv("FUZZ_LOCALE");
    if (locale && *locale) {
        if (!std::setlocale(LC_ALL, locale)) {
            std::fprintf(stderr, "locale %s is not available (LOCPATH?)\n", locale);
            std::abort();
        }
    }
    const QByteArray charset = LocaleCharsetName();
    LocaleCharset = charset == "UTF-8"        ? Charset::Utf8
                    : charset == "ISO-8859-1" ? Charset::Latin1
                                              : Charset::Other;
    RoundTripsExactly = charset != "TSCII";
    std::fprintf(stderr, "locale character set: %s\n", charset.constData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TextFileContent content = DecodeTextFile(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const Reference reference = Decode(data, size);

    FUZZ_CHECK(content.Encoding == reference.Encoding);
    for (const QString& line : content.Lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(u'\0')));
    const bool replaced = content.Lines.join(QString()).contains(QChar(0xFFFD));
    switch (reference.Kind) {
    case Reference::Exact:
        FUZZ_CHECK(content.Lines == CutReference(reference.Text));
        FUZZ_CHECK(content.Lossless == !reference.Text.contains(QChar(u'\0')));
        break;
    case Reference::Invalid:
        FUZZ_CHECK(!content.Lossless);
        if (reference.Encoding == TextEncoding::Utf8)
            FUZZ_CHECK(content.Lines.isEmpty());
        else
            FUZZ_CHECK(content.Lines.size() == CountLinesInBytes(data, size));
        break;
    case Reference::Unknown:
        FUZZ_CHECK(content.Lines.size() == CountLinesInBytes(data, size));
        // Every byte that does not decode leaves a U+FFFD; a NUL ends the text.
        FUZZ_CHECK(content.Lossless == (!replaced && std::memchr(data, 0, size) == nullptr));
        break;
    }

    // What was read is written back in its encoding and reads back unchanged, nothing lost. A
    // charset without U+FFFD writes "?" for it, so such lines cannot come back.
    if (content.Encoding == TextEncoding::Locale && LocaleCharset != Charset::Utf8 && replaced)
        return 0;
    const QByteArray saved = EncodeTextFile(content.Lines, content.Encoding);
    const TextFileContent again = DecodeTextFile(saved);
    FUZZ_CHECK(again.Encoding == content.Encoding);
    FUZZ_CHECK(again.Lossless);
    if (content.Encoding == TextEncoding::Locale && !RoundTripsExactly) {
        FUZZ_CHECK(again.Lines.size() == content.Lines.size()); // '?' stands in, no line is lost
        return 0;
    }
    FUZZ_CHECK(again.Lines == content.Lines);
    // The written form is canonical: saving what was read back writes the same bytes.
    FUZZ_CHECK(EncodeTextFile(again.Lines, again.Encoding) == saved);
    return 0;
}
