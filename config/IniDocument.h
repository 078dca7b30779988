#pragma once

#include "config/TextFile.h"

#include <QList>
#include <QString>

// A whole INI file in memory: sections and their lines in file order, duplicates kept, names
// matched without regard to letter case, comments and lines before the first header dropped.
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

    QStringList Lines() const; // the text UpdateFile writes, line by line
    TextEncoding Encoding() const { return FileEncoding; }
    bool Lossless() const { return ReadLossless; }
    bool Existed() const { return FileExisted; } // false: no file (or a directory) was there

private:
    struct Line {
        QString Key; // empty for a line that names no key
        QString Text;
    };
    struct Section {
        QString Name;
        QList<Line> Lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);

    QByteArray Path;
    QList<Section> Sections;
    TextEncoding FileEncoding = TextEncoding::Locale;
    bool ReadLossless = true;
    bool FileExisted = false;
};
