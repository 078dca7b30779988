#include "config/TextFile.h"

#include "platform/DurableFile.h"
#include "platform/LocaleCodec.h"

#include <QStringDecoder>

namespace {

// Code units are taken as they are, unpaired surrogates included. An odd last byte is half a
// unit, no character, and is dropped without counting as a loss.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* unit = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        *unit++ = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    return text;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian) {
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

char16_t unit(QChar c) {
    return c.unicode();
}
char16_t unit(char c) {
    return static_cast<unsigned char>(c);
}

// Cuts text or bytes at CR, LF and CR LF and hands each line to add; a NUL ends the text.
// Returns false when a NUL cut something off.
template <typename View, typename AddLine> bool cutLines(View text, AddLine add) {
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (unit(text[pos]) == u'\0')
            return false;
        qsizetype end = pos;
        while (end < text.size() && unit(text[end]) != u'\r' && unit(text[end]) != u'\n' &&
               unit(text[end]) != u'\0')
            ++end;
        add(text.sliced(pos, end - pos));
        pos = end;
        if (pos < text.size() && unit(text[pos]) == u'\r') {
            ++pos;
            if (pos < text.size() && unit(text[pos]) == u'\n')
                ++pos;
        } else if (pos < text.size() && unit(text[pos]) == u'\n') {
            ++pos;
        }
    }
    return true;
}

// A file the locale's character set cannot decode whole, read line by line: each line that
// does not decode keeps its bytes beside its text. The charsets a locale uses never put a CR or
// LF byte inside a character, so the bytes cut into the same lines as the text.
void decodeLocaleLines(QByteArrayView bytes, TextFileContent& content) {
    content.lossless = false;
    LocaleTextDecoder decoder;
    content.whole = cutLines(bytes, [&](QByteArrayView line) {
        DecodedText decoded = decoder.decode(line);
        content.lineBytes.append(decoded.lossless ? QByteArray() : line.toByteArray());
        content.lines.append(std::move(decoded.text));
    });
}

// The locale's character set for lines that have no bytes of their own to keep.
QByteArray encodeLocaleLines(const QStringList& lines, const QList<QByteArray>& lineBytes) {
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool kept = i < lineBytes.size() && !lineBytes[i].isEmpty();
        bytes += kept ? lineBytes[i] : encodeLocaleText(lines[i]);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace

TextFileContent decodeTextFile(QByteArrayView all) {
    TextFileContent content;
    QString text;
    if (all.startsWith("\xFF\xFE")) {
        content.encoding = TextEncoding::Utf16LE;
        text = decodeUtf16(all.sliced(2), false);
    } else if (all.startsWith("\xFE\xFF")) {
        content.encoding = TextEncoding::Utf16BE;
        text = decodeUtf16(all.sliced(2), true);
    } else if (all.startsWith("\xEF\xBB\xBF")) {
        content.encoding = TextEncoding::Utf8;
        // Qt's decoder replaces bad sequences; any replacement means the file is not UTF-8 and
        // the whole text is dropped. A second mark after the first one is text.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(all.sliced(3));
        if (decoder.hasError()) {
            text.clear();
            content.lossless = false;
            content.whole = false;
        }
    } else {
        DecodedText decoded = decodeLocaleText(all);
        if (!decoded.lossless) {
            decodeLocaleLines(all, content);
            return content;
        }
        text = std::move(decoded.text);
    }

    if (!cutLines(QStringView(text),
                  [&](QStringView line) { content.lines.append(line.toString()); })) {
        content.lossless = false;
        content.whole = false;
    }
    return content;
}

TextFileContent loadTextFile(const QByteArray& path) {
    return decodeTextFile(readWholeFile(path));
}

QByteArray encodeTextFile(const QStringList& lines, TextEncoding encoding,
                          const QList<QByteArray>& lineBytes) {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += u"\r\n";
    }

    switch (encoding) {
    case TextEncoding::Utf16LE:
        return encodeUtf16(text, false);
    case TextEncoding::Utf16BE:
        return encodeUtf16(text, true);
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); // a lone surrogate becomes '?'
    case TextEncoding::Locale:
        break;
    }
    return lineBytes.isEmpty() ? encodeLocaleText(text) : encodeLocaleLines(lines, lineBytes);
}

void saveTextFile(const QByteArray& path, const QStringList& lines, TextEncoding encoding,
                  const QList<QByteArray>& lineBytes) {
    writeFileDurably(path, encodeTextFile(lines, encoding, lineBytes));
}
