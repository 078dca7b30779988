#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TextEncoding { Locale, Utf16LE, Utf16BE, Utf8 };

struct TextFileContent {
    QStringList lines;
    // Only for a file without a mark whose bytes the locale's character set could not all
    // decode: beside each line, the bytes it was read from when they did not decode, and an
    // empty array for a line that did. A save that leaves such a line as it was read writes
    // these bytes again, so nothing that could not be read is lost.
    QList<QByteArray> lineBytes;
    TextEncoding encoding = TextEncoding::Locale;
    // false when the text read is not all the file held: invalid UTF-8 (empty text), a NUL that
    // ended the text early, or bytes the locale's character set could not decode.
    bool lossless = true;
    // false when some of the file is in no line at all: invalid UTF-8 after the mark, or what
    // followed a NUL. Undecodable bytes of the locale's character set are in lineBytes.
    bool whole = true;
};

// The file's bytes as loadTextFile reads them: the encoding by the byte-order mark, the text cut
// into lines.
TextFileContent decodeTextFile(QByteArrayView bytes);
// The bytes saveTextFile writes: each line followed by CR LF, after the encoding's byte-order mark;
// a line with bytes in lineBytes (as decodeTextFile gives them) is written as those bytes.
QByteArray encodeTextFile(const QStringList& lines, TextEncoding encoding,
                          const QList<QByteArray>& lineBytes = {});

// The text codec joined to the file itself (platform/DurableFile): paths are the file system's
// bytes, and error texts show them decoded with the locale's codec.

// Reads the whole file, picks the encoding by its byte-order mark (the locale's character set
// without one) and cuts the text into lines at CR, LF and CR LF. Raises the file-open error.
TextFileContent loadTextFile(const QByteArray& path);

// Writes every line followed by CR LF, with the encoding's byte-order mark, durably: the old
// file is replaced only by the complete new one and keeps its owner and permissions. A line
// with bytes in lineBytes (as loadTextFile gives them) is written as those bytes. Raises the
// file-create error or the write error; the old file then stays as it was.
void saveTextFile(const QByteArray& path, const QStringList& lines, TextEncoding encoding,
                  const QList<QByteArray>& lineBytes = {});
