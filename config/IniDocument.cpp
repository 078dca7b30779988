#include "config/IniDocument.h"

#include "config/IntegerText.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace {

// Blanks, tabs and every other control character count as space at the ends of a line.
QStringView TrimControls(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

// Names fold one UTF-16 unit at a time by the one-to-one upper-case mapping: a full case
// mapping would take a ligature such as U+FB06 for the two letters "ST".
bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (QChar::toUpper(a[i].unicode()) != QChar::toUpper(b[i].unicode()))
            return false;
    }
    return true;
}

bool IsKeyLine(const QString& text) {
    return text.contains(u'=');
}

// No file, or a directory, is an empty document; anything else must be read, and a file that
// is there but cannot be opened raises the file-open error.
bool NothingToRead(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(status.st_mode);
}

} // namespace

IniDocument IniDocument::Open(const QByteArray& path) {
    IniDocument document;
    document.Path = path;
    if (NothingToRead(path))
        return document;
    document = FromContent(LoadTextFile(path));
    document.Path = path;
    document.FileExisted = true;
    return document;
}

IniDocument IniDocument::FromContent(const TextFileContent& content) {
    IniDocument document;
    document.FileEncoding = content.Encoding;
    document.ReadLossless = content.Lossless;
    document.ReadWhole = content.Whole;

    for (qsizetype index = 0; index < content.Lines.size(); ++index) {
        const QStringView line = TrimControls(content.Lines[index]);
        const QByteArray bytes = content.LineBytes.value(index);
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            document.Sections.append(
                {TrimControls(line.sliced(1, line.size() - 2)).toString(), bytes, {}});
            continue;
        }
        if (document.Sections.isEmpty())
            continue;
        Line entry;
        entry.Bytes = bytes;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            entry.Text = line.toString();
        } else {
            entry.Key = TrimControls(line.first(equals)).toString();
            entry.Text = entry.Key + u'=' + TrimControls(line.sliced(equals + 1)).toString();
        }
        document.Sections.back().Lines.append(entry);
    }
    return document;
}

const IniDocument::Section* IniDocument::FindSection(const QString& name) const {
    for (auto section = Sections.crbegin(); section != Sections.crend(); ++section) {
        if (SameName(section->Name, name))
            return &*section;
    }
    return nullptr;
}

IniDocument::Section* IniDocument::FindSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

QString IniDocument::ReadString(const QString& section, const QString& key,
                                const QString& fallback) const {
    const Section* found = FindSection(section);
    if (!found)
        return fallback;
    for (auto line = found->Lines.crbegin(); line != found->Lines.crend(); ++line) {
        if (IsKeyLine(line->Text) && SameName(line->Key, key))
            return line->Text.mid(line->Key.size() + 1);
    }
    return fallback;
}

qint32 IniDocument::ReadInteger(const QString& section, const QString& key, qint32 fallback) const {
    return IntegerTextOr(ReadString(section, key, QString()), fallback);
}

void IniDocument::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* found = FindSection(section);
    if (!found) {
        Sections.append({section, {}, {}});
        found = &Sections.back();
    }
    const Line entry{key, key + u'=' + value, {}};
    for (auto line = found->Lines.rbegin(); line != found->Lines.rend(); ++line) {
        if (IsKeyLine(line->Text) && SameName(line->Key, key)) {
            // A line that did not decode stays as it was while its value is the one read.
            if (!line->Bytes.isEmpty() &&
                QStringView(line->Text).sliced(line->Key.size() + 1) == value)
                return;
            *line = entry;
            return;
        }
    }
    found->Lines.append(entry);
}

void IniDocument::WriteInteger(const QString& section, const QString& key, qint32 value) {
    WriteString(section, key, QString::number(value));
}

QStringList IniDocument::Lines() const {
    QStringList lines;
    for (const Section& section : Sections) {
        lines.append(u'[' + section.Name + u']');
        for (const Line& line : section.Lines)
            lines.append(line.Text);
        lines.append(QString());
    }
    return lines;
}

QByteArray IniDocument::Bytes() const {
    return EncodeTextFile(Lines(), FileEncoding, LineBytes());
}

// Beside each line of Lines(), the bytes it was read from when they did not decode.
QList<QByteArray> IniDocument::LineBytes() const {
    QList<QByteArray> bytes;
    if (ReadLossless)
        return bytes;
    for (const Section& section : Sections) {
        bytes.append(section.HeaderBytes);
        for (const Line& line : section.Lines)
            bytes.append(line.Bytes);
        bytes.append(QByteArray());
    }
    return bytes;
}

void IniDocument::UpdateFile() const {
    SaveAs(Path);
}

void IniDocument::SaveAs(const QByteArray& path) const {
    SaveTextFile(path, Lines(), FileEncoding, LineBytes());
}
