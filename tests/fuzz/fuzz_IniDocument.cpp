// The INI document on raw bytes: open, read every name it holds, set some values, write it back
// and open the written file again. Values that were not set must read as before, the values set
// must read as set, and the written document must be a fixed point.
//
// Input: the file's bytes, optionally followed by "\n--ops--\n" and one operation a line,
// fields separated by tabs: "S<section><key><value>" sets a text, "I<section><key><number>"
// an integer. The last marker in the input splits it.
//
// What cannot round-trip is kept out of the operations (see RESULTS.md): names and values have
// no CR, LF or NUL and no character up to U+0020 at either end; a key has no "=" and does not
// start with ";"; a key that starts with "[" gets no value that ends with "]".
#include "config/IniDocument.h"

#include "platform/AppError.h"
#include "platform/LocaleCodec.h"

#include "FuzzSupport.h"

#include <QFile>
#include <QList>

#include <algorithm>

namespace {

struct Operation {
    QString Section;
    QString Key;
    QString Value;
    bool Integer = false;
    qint32 Number = 0;
};

// A fallback no value can equal: values never hold a NUL.
const QString Absent = QChar(u'\0') + QLatin1String("absent");

bool SameName(const QString& a, const QString& b) {
    return a == b || a.toUpper() == b.toUpper();
}

QString TrimControls(QString text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString Sanitise(QString text) {
    text.remove(u'\r').remove(u'\n').remove(QChar(u'\0'));
    return TrimControls(text);
}

QList<Operation> ParseOperations(const QByteArray& tail) {
    QList<Operation> operations;
    for (const QByteArray& line : tail.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4 || (fields[0] != "S" && fields[0] != "I"))
            continue;
        Operation operation;
        operation.Section = Sanitise(QString::fromUtf8(fields[1]));
        operation.Key = Sanitise(QString::fromUtf8(fields[2]).remove(u'='));
        operation.Integer = fields[0] == "I";
        if (operation.Integer) {
            operation.Number = fields[3].toInt(); // 0 for anything else: any number will do
            operation.Value = QString::number(operation.Number);
        } else {
            operation.Value = Sanitise(QString::fromUtf8(fields[3]));
        }
        // A line ";k=v" is a comment and "[k=v]" a header: such keys cannot be stored.
        if (operation.Key.startsWith(u';'))
            continue;
        if (operation.Key.startsWith(u'[') && operation.Value.endsWith(u']'))
            continue;
        operations.append(operation);
        if (operations.size() == 8)
            break;
    }
    return operations;
}

// The names the document can be asked about: those in its written form, the names the
// operations use and their case variants, each list kept short.
void CollectNames(const QStringList& lines, const QList<Operation>& operations,
                  QStringList& sections, QStringList& keys) {
    for (const QString& line : lines) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            sections.append(line.mid(1, line.size() - 2));
        else if (line.contains(u'='))
            keys.append(line.left(line.indexOf(u'=')));
    }
    for (const Operation& operation : operations) {
        sections << operation.Section << operation.Section.toLower() << operation.Section.toUpper();
        keys << operation.Key << operation.Key.toLower() << operation.Key.toUpper();
    }
    sections.removeDuplicates();
    keys.removeDuplicates();
    sections = sections.mid(0, 48);
    keys = keys.mid(0, 48);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(LocaleCharsetName() == "UTF-8"); // the C locale; no character is unencodable
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QByteArray marker("\n--ops--\n");
    const qsizetype split = input.lastIndexOf(marker);
    const QByteArray fileBytes = split < 0 ? input : input.left(split);
    const QList<Operation> operations =
        split < 0 ? QList<Operation>() : ParseOperations(input.mid(split + marker.size()));

    const QString path = ScratchDirectory::Path() + QLatin1String("/setting.ini");
    WriteScratchFile(path, reinterpret_cast<const uint8_t*>(fileBytes.constData()),
                     static_cast<size_t>(fileBytes.size()));

    IniDocument document = IniDocument::Open(QFile::encodeName(path));
    QStringList sections, keys;
    CollectNames(document.Lines(), operations, sections, keys);

    QList<QString> before;
    for (const QString& section : sections)
        for (const QString& key : keys)
            before.append(document.ReadString(section, key, Absent));

    for (const Operation& operation : operations) {
        if (operation.Integer)
            document.WriteInteger(operation.Section, operation.Key, operation.Number);
        else
            document.WriteString(operation.Section, operation.Key, operation.Value);
    }

    try {
        document.UpdateFile();
    } catch (const AppError& error) {
        std::fprintf(stderr, "UpdateFile: %s\n", error.what());
        FUZZ_CHECK(false);
    }
    const IniDocument reopened = IniDocument::Open(QFile::encodeName(path));

    FUZZ_CHECK(reopened.Encoding() == document.Encoding());
    // Lines that did not decode are written back as their bytes and read as the same text.
    FUZZ_CHECK(reopened.Whole());
    FUZZ_CHECK(reopened.Lines() == document.Lines());

    qsizetype index = 0;
    for (const QString& section : sections) {
        for (const QString& key : keys) {
            QString expected = before[index++];
            // The last operation on this section and key decides; none leaves the old value.
            for (const Operation& operation : operations) {
                if (SameName(operation.Section, section) && SameName(operation.Key, key))
                    expected = operation.Value;
            }
            FUZZ_CHECK(document.ReadString(section, key, Absent) == expected);
            FUZZ_CHECK(reopened.ReadString(section, key, Absent) == expected);
        }
    }
    for (const Operation& operation : operations) {
        const QString value = reopened.ReadString(operation.Section, operation.Key, Absent);
        if (operation.Integer && value == operation.Value)
            FUZZ_CHECK(reopened.ReadInteger(operation.Section, operation.Key, 7) ==
                       operation.Number);
    }
    return 0;
}
