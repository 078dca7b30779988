// The INI document on raw bytes, in memory: decode and read every name it holds, set some
// values, encode it as a save writes it and read the written bytes again. Values that were not set
// must read as before, the values set must read as set, and the written document must be a fixed
// point.
//
// Input: the file's bytes, optionally followed by "\n--ops--\n" and one operation a line,
// fields separated by tabs: "S<section><key><value>" sets a text, "I<section><key><number>"
// an integer. The last marker in the input splits it.
//
// What cannot round-trip is kept out of the operations (see RESULTS.md): names and values have
// no CR, LF or NUL and no character up to U+0020 at either end; a key has no "=" and does not
// start with ";"; a key that starts with "[" gets no value that ends with "]".
#include "config/IniDocument.h"

#include "platform/LocaleCodec.h"

#include "FuzzSupport.h"

#include <QList>

#include <algorithm>

namespace {

struct Operation {
    QString section;
    QString key;
    QString value;
    bool integer = false;
    qint32 number = 0;
};

// A fallback no value can equal: values never hold a NUL.
const QString Absent = QChar(u'\0') + QLatin1String("absent");

// Names match when every UTF-16 unit has the same one-to-one upper-case mapping.
bool sameName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].toUpper() != b[i].toUpper())
            return false;
    }
    return true;
}

QString trimControls(QString text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString sanitise(QString text) {
    text.remove(u'\r').remove(u'\n').remove(QChar(u'\0'));
    return trimControls(text);
}

QList<Operation> parseOperations(const QByteArray& tail) {
    QList<Operation> operations;
    for (const QByteArray& line : tail.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4 || (fields[0] != "S" && fields[0] != "I"))
            continue;
        Operation operation;
        operation.section = sanitise(QString::fromUtf8(fields[1]));
        operation.key = sanitise(QString::fromUtf8(fields[2]).remove(u'='));
        operation.integer = fields[0] == "I";
        if (operation.integer) {
            operation.number = fields[3].toInt(); // 0 for anything else: any number will do
            operation.value = QString::number(operation.number);
        } else {
            operation.value = sanitise(QString::fromUtf8(fields[3]));
        }
        // A line ";k=v" is a comment and "[k=v]" a header: such keys cannot be stored.
        if (operation.key.startsWith(u';'))
            continue;
        if (operation.key.startsWith(u'[') && operation.value.endsWith(u']'))
            continue;
        operations.append(operation);
        if (operations.size() == 8)
            break;
    }
    return operations;
}

struct Pair {
    QString section;
    QString key;
};

// What the document is asked about: each key under the section it stands in, in the written
// form, and each operation's names in their own, lower and upper case, also crossed with the
// document's first names. Linear in the document's size, so a long input stays quick.
QList<Pair> collectPairs(const QStringList& lines, const QList<Operation>& operations) {
    QList<Pair> pairs;
    QString section;
    for (const QString& line : lines) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (line.contains(u'=') && pairs.size() < 64)
            pairs.append({section, line.left(line.indexOf(u'='))});
    }
    const qsizetype fromDocument = std::min<qsizetype>(pairs.size(), 4);
    for (const Operation& operation : operations) {
        const QString sections[] = {operation.section, operation.section.toLower(),
                                    operation.section.toUpper()};
        const QString keys[] = {operation.key, operation.key.toLower(), operation.key.toUpper()};
        for (const QString& name : sections)
            for (const QString& key : keys)
                pairs.append({name, key});
        for (qsizetype i = 0; i < fromDocument; ++i) {
            pairs.append({pairs[i].section, operation.key});
            pairs.append({operation.section, pairs[i].key});
        }
    }
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(localeCharsetName() == "UTF-8"); // the C locale; no character is unencodable
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static const QByteArray marker("\n--ops--\n");
    const qsizetype split = input.lastIndexOf(marker);
    const QByteArray fileBytes = split < 0 ? input : input.left(split);
    const QList<Operation> operations =
        split < 0 ? QList<Operation>() : parseOperations(input.mid(split + marker.size()));

    IniDocument document = IniDocument::fromContent(decodeTextFile(fileBytes));
    const QList<Pair> pairs = collectPairs(document.lines(), operations);

    QList<QString> before;
    for (const Pair& pair : pairs)
        before.append(document.readString(pair.section, pair.key, Absent));

    for (const Operation& operation : operations) {
        if (operation.integer)
            document.writeInteger(operation.section, operation.key, operation.number);
        else
            document.writeString(operation.section, operation.key, operation.value);
    }

    const QStringList lines = document.lines();
    const QByteArray written = document.bytes();
    const IniDocument reopened = IniDocument::fromContent(decodeTextFile(written));

    FUZZ_CHECK(reopened.encoding() == document.encoding());
    // Lines that did not decode are written back as their bytes and read as the same text.
    FUZZ_CHECK(reopened.whole());
    FUZZ_CHECK(reopened.lines() == lines);

    for (qsizetype index = 0; index < pairs.size(); ++index) {
        const Pair& pair = pairs[index];
        QString expected = before[index];
        // The last operation on this section and key decides; none leaves the old value.
        for (const Operation& operation : operations) {
            if (sameName(operation.section, pair.section) && sameName(operation.key, pair.key))
                expected = operation.value;
        }
        FUZZ_CHECK(document.readString(pair.section, pair.key, Absent) == expected);
        FUZZ_CHECK(reopened.readString(pair.section, pair.key, Absent) == expected);
    }
    for (const Operation& operation : operations) {
        const QString value = reopened.readString(operation.section, operation.key, Absent);
        if (operation.integer && value == operation.value)
            FUZZ_CHECK(reopened.readInteger(operation.section, operation.key, 7) ==
                       operation.number);
    }
    return 0;
}
