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
Charset localeCharset = Charset::Utf8;
// glibc's TSCII decoder gives sequences its own encoder rejects (the bytes 8A F7 read as four
// characters of which the encoder takes three), so that text cannot come back unchanged.
bool roundTripsExactly = true;

struct Reference {
    TextEncoding encoding = TextEncoding::Locale;
    // Exact: Text is what must be read. Invalid: bad UTF-8. Unknown: a charset this file cannot
    // decode on its own. For the last two only the shape of the result can be checked.
    enum { Exact, Invalid, Unknown } kind = Exact;
    QString text;
};

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool decodeStrictUtf8(const uint8_t* bytes, size_t size, QString& text) {
    size_t i = 0;
    while (i < size) {
        char32_t point = 0;
        const size_t length = utf8SequenceAt(bytes + i, size - i, point);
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

Reference decode(const uint8_t* data, size_t size) {
    Reference reference;
    auto startsWith = [&](const char* mark, size_t length) {
        return size >= length && std::memcmp(data, mark, length) == 0;
    };
    if (startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2)) {
        const bool big = data[0] == 0xFE;
        reference.encoding = big ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
        for (size_t i = 2; i + 1 < size; i += 2)
            reference.text +=
                QChar(char16_t(big ? data[i] << 8 | data[i + 1] : data[i + 1] << 8 | data[i]));
    } else if (startsWith("\xEF\xBB\xBF", 3)) {
        reference.encoding = TextEncoding::Utf8;
        if (!decodeStrictUtf8(data + 3, size - 3, reference.text)) {
            reference.text.clear(); // a file that is not UTF-8 reads as empty
            reference.kind = Reference::Invalid;
        }
    } else if (localeCharset == Charset::Latin1) {
        reference.text =
            QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    } else if (localeCharset == Charset::Other) {
        reference.kind = Reference::Unknown;
    } else if (!decodeStrictUtf8(data, size, reference.text)) {
        reference.kind = Reference::Invalid;
    }
    return reference;
}

// Normalise the three line ends to LF, then split; a last line end adds no empty line.
QStringList cutReference(QString text) {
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
qsizetype countLinesInBytes(const uint8_t* data, size_t size) {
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
    const QByteArray charset = localeCharsetName();
    localeCharset = charset == "UTF-8"        ? Charset::Utf8
                    : charset == "ISO-8859-1" ? Charset::Latin1
                                              : Charset::Other;
    roundTripsExactly = charset != "TSCII";
    std::fprintf(stderr, "locale character set: %s\n", charset.constData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TextFileContent content = decodeTextFile(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const Reference reference = decode(data, size);

    FUZZ_CHECK(content.encoding == reference.encoding);
    for (const QString& line : content.lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(u'\0')));
    const bool replaced = content.lines.join(QString()).contains(QChar(0xFFFD));
    switch (reference.kind) {
    case Reference::Exact:
        FUZZ_CHECK(content.lines == cutReference(reference.text));
        FUZZ_CHECK(content.lossless == !reference.text.contains(QChar(u'\0')));
        break;
    case Reference::Invalid:
        FUZZ_CHECK(!content.lossless);
        if (reference.encoding == TextEncoding::Utf8)
            FUZZ_CHECK(content.lines.isEmpty());
        else
            FUZZ_CHECK(content.lines.size() == countLinesInBytes(data, size));
        break;
    case Reference::Unknown:
        FUZZ_CHECK(content.lines.size() == countLinesInBytes(data, size));
        // Every byte that does not decode leaves a U+FFFD; a NUL ends the text.
        FUZZ_CHECK(content.lossless == (!replaced && std::memchr(data, 0, size) == nullptr));
        break;
    }

    // What was read is written back in its encoding and reads back unchanged, nothing lost. A
    // charset without U+FFFD writes "?" for it, so such lines cannot come back.
    if (content.encoding == TextEncoding::Locale && localeCharset != Charset::Utf8 && replaced)
        return 0;
    const QByteArray saved = encodeTextFile(content.lines, content.encoding);
    const TextFileContent again = decodeTextFile(saved);
    FUZZ_CHECK(again.encoding == content.encoding);
    FUZZ_CHECK(again.lossless);
    if (content.encoding == TextEncoding::Locale && !roundTripsExactly) {
        FUZZ_CHECK(again.lines.size() == content.lines.size()); // '?' stands in, no line is lost
        return 0;
    }
    FUZZ_CHECK(again.lines == content.lines);
    // The written form is canonical: saving what was read back writes the same bytes.
    FUZZ_CHECK(encodeTextFile(again.lines, again.encoding) == saved);
    return 0;
}
