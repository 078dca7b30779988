#pragma once

#include "config/TextFile.h"

#include <QList>
#include <QString>

// A whole INI file in memory: sections and their lines in file order, duplicates kept, names
// matched without regard to letter case, comments and lines before the first header dropped.
// A line the locale's character set could not decode is read with U+FFFD in place of the bytes
// and written back as its own bytes for as long as its value is not changed.
class IniDocument {
public:
    // A missing file or a directory gives an empty document; an unreadable file raises the
    // file-open error.
    static IniDocument Open(const QByteArray& path);
    // The document a file's decoded content holds, tied to no path.
    static IniDocument FromContent(const TextFileContent& content);

    QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
    // By the integer-text rule; the fallback for anything it rejects.
    qint32 ReadInteger(const QString& section, const QString& key, qint32 fallback) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);

    // Writes the document back to the path it was opened from, in the encoding it was read in.
    void UpdateFile() const;
    // The same, to another file: a copy of the document with every change made to it.
    void SaveAs(const QByteArray& path) const;

    QStringList Lines() const; // the text UpdateFile writes, line by line
    QByteArray Bytes() const;  // the bytes UpdateFile writes
    TextEncoding Encoding() const { return FileEncoding; }
    bool Lossless() const { return ReadLossless; } // the text read is exactly the file's
    // Every line of the file is in the document, those that did not decode with their bytes;
    // false for invalid UTF-8 after the mark or a NUL that ended the text.
    bool Whole() const { return ReadWhole; }
    bool Existed() const { return FileExisted; } // false: no file (or a directory) was there

private:
    struct Line {
        QString Key; // empty for a line that names no key
        QString Text;
        QByteArray Bytes; // the line as read, when it did not decode
    };
    struct Section {
        QString Name;
        QByteArray HeaderBytes; // the header line as read, when it did not decode
        QList<Line> Lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    QList<QByteArray> LineBytes() const;

    QByteArray Path;
    QList<Section> Sections;
    TextEncoding FileEncoding = TextEncoding::Locale;
    bool ReadLossless = true;
    bool ReadWhole = true;
    bool FileExisted = false;
};
