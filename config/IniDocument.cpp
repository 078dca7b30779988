#include "config/IniDocument.h"

#include "config/IntegerText.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace {

// Blanks, tabs and every other control character count as space at the ends of a line.
QStringView trimControls(QStringView text) {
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
bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (QChar::toUpper(a[i].unicode()) != QChar::toUpper(b[i].unicode()))
            return false;
    }
    return true;
}

bool isKeyLine(const QString& text) {
    return text.contains(u'=');
}

// No file, or a directory, is an empty document; anything else must be read, and a file that
// is there but cannot be opened raises the file-open error.
bool nothingToRead(const QByteArray& path) {
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISDIR(status.st_mode);
}

} // namespace

IniDocument IniDocument::open(const QByteArray& path) {
    IniDocument document;
    document.m_path = path;
    if (nothingToRead(path))
        return document;
    document = fromContent(loadTextFile(path));
    document.m_path = path;
    document.m_fileExisted = true;
    return document;
}

IniDocument IniDocument::fromContent(const TextFileContent& content) {
    IniDocument document;
    document.m_fileEncoding = content.encoding;
    document.m_readLossless = content.lossless;
    document.m_readWhole = content.whole;

    for (qsizetype index = 0; index < content.lines.size(); ++index) {
        const QStringView line = trimControls(content.lines[index]);
        const QByteArray bytes = content.lineBytes.value(index);
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            document.m_sections.append(
                {trimControls(line.sliced(1, line.size() - 2)).toString(), bytes, {}});
            continue;
        }
        if (document.m_sections.isEmpty())
            continue;
        Line entry;
        entry.bytes = bytes;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            entry.text = line.toString();
        } else {
            entry.key = trimControls(line.first(equals)).toString();
            entry.text = entry.key + u'=' + trimControls(line.sliced(equals + 1)).toString();
        }
        document.m_sections.back().lines.append(entry);
    }
    return document;
}

const IniDocument::Section* IniDocument::findSection(const QString& name) const {
    for (auto section = m_sections.crbegin(); section != m_sections.crend(); ++section) {
        if (sameName(section->name, name))
            return &*section;
    }
    return nullptr;
}

IniDocument::Section* IniDocument::findSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& fallback) const {
    const Section* found = findSection(section);
    if (!found)
        return fallback;
    for (auto line = found->lines.crbegin(); line != found->lines.crend(); ++line) {
        if (isKeyLine(line->text) && sameName(line->key, key))
            return line->text.mid(line->key.size() + 1);
    }
    return fallback;
}

qint32 IniDocument::readInteger(const QString& section, const QString& key, qint32 fallback) const {
    return integerTextOr(readString(section, key, QString()), fallback);
}

void IniDocument::writeString(const QString& section, const QString& key, const QString& value) {
    Section* found = findSection(section);
    if (!found) {
        m_sections.append({section, {}, {}});
        found = &m_sections.back();
    }
    const Line entry{key, key + u'=' + value, {}};
    for (auto line = found->lines.rbegin(); line != found->lines.rend(); ++line) {
        if (isKeyLine(line->text) && sameName(line->key, key)) {
            // A line that did not decode stays as it was while its value is the one read.
            if (!line->bytes.isEmpty() &&
                QStringView(line->text).sliced(line->key.size() + 1) == value)
                return;
            *line = entry;
            return;
        }
    }
    found->lines.append(entry);
}

void IniDocument::writeInteger(const QString& section, const QString& key, qint32 value) {
    writeString(section, key, QString::number(value));
}

QStringList IniDocument::lines() const {
    QStringList lines;
    for (const Section& section : m_sections) {
        lines.append(u'[' + section.name + u']');
        for (const Line& line : section.lines)
            lines.append(line.text);
        lines.append(QString());
    }
    return lines;
}

QByteArray IniDocument::bytes() const {
    return encodeTextFile(lines(), m_fileEncoding, lineBytes());
}

// Beside each line of Lines(), the bytes it was read from when they did not decode.
QList<QByteArray> IniDocument::lineBytes() const {
    QList<QByteArray> bytes;
    if (m_readLossless)
        return bytes;
    for (const Section& section : m_sections) {
        bytes.append(section.headerBytes);
        for (const Line& line : section.lines)
            bytes.append(line.bytes);
        bytes.append(QByteArray());
    }
    return bytes;
}

void IniDocument::updateFile() const {
    saveAs(m_path);
}

void IniDocument::saveAs(const QByteArray& path) const {
    saveTextFile(path, lines(), m_fileEncoding, lineBytes());
}
