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
    static IniDocument open(const QByteArray& path);
    // The document a file's decoded content holds, tied to no path.
    static IniDocument fromContent(const TextFileContent& content);

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    // By the integer-text rule; the fallback for anything it rejects.
    qint32 readInteger(const QString& section, const QString& key, qint32 fallback) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint32 value);

    // Writes the document back to the path it was opened from, in the encoding it was read in.
    void updateFile() const;
    // The same, to another file: a copy of the document with every change made to it.
    void saveAs(const QByteArray& path) const;

    QStringList lines() const; // the text updateFile writes, line by line
    QByteArray bytes() const;  // the bytes updateFile writes
    TextEncoding encoding() const { return m_fileEncoding; }
    bool lossless() const { return m_readLossless; } // the text read is exactly the file's
    // Every line of the file is in the document, those that did not decode with their bytes;
    // false for invalid UTF-8 after the mark or a NUL that ended the text.
    bool whole() const { return m_readWhole; }
    bool existed() const { return m_fileExisted; } // false: no file (or a directory) was there

private:
    struct Line {
        QString key; // empty for a line that names no key
        QString text;
        QByteArray bytes; // the line as read, when it did not decode
    };
    struct Section {
        QString name;
        QByteArray headerBytes; // the header line as read, when it did not decode
        QList<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    QList<QByteArray> lineBytes() const;

    QByteArray m_path;
    QList<Section> m_sections;
    TextEncoding m_fileEncoding = TextEncoding::Locale;
    bool m_readLossless = true;
    bool m_readWhole = true;
    bool m_fileExisted = false;
};
