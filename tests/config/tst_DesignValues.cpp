/*
 * Holds the program's table of setting keys against two things: the members of DialogSettings and
 * the settings table in the README. The first test changes one setting at a time through its key
 * and looks at what differs. The others parse the README's table into a map by section and key,
 * then compare its keys, its defaults and the units named in its meaning column with what the
 * program's table gives.
 */
#include "config/SettingKeys.h"

#include "SettingsText.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>

class tst_DesignValues : public QObject {
    Q_OBJECT

private slots:
    void everyKeyHasOneRow();
    void readmeListsEveryKey();
    void readmeDefault_data();
    void readmeDefault();
};

namespace {

// The form in which both tables are compared; it also tags the data rows.
QString id(const QString& section, const QString& key) {
    return section + u'/' + key;
}

// Splits only at a comma followed by a blank and drops the backticks: "`A`, `B`" gives A and B.
QStringList cellItems(const QString& cell) {
    QStringList items = cell.split(QStringLiteral(", "));
    for (QString& item : items)
        item = item.trimmed().remove(u'`');
    return items;
}

struct ReadmeRow {
    QString defaultValue;
    QString meaning;
};

// The README's settings table, one entry per section and key. A cell naming several sections or
// keys pairs them in order with several defaults, or shares one default among them all.
QMap<QString, ReadmeRow> readmeSettings() {
    QFile file(QStringLiteral(TINDRAVEL_README));
    // qFatal ends the whole run; QVERIFY cannot be used here, as it returns without a value.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", TINDRAVEL_README);
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QMap<QString, ReadmeRow> rows;
    // The header line must match this text exactly, so rewording a column in the README means
    // changing it here.
    const qsizetype header = lines.indexOf(QStringLiteral("| section | key | default | meaning |"));
    if (header < 0)
        qFatal("README.md has no settings table");
    // Starts two lines down, past the header and the line of dashes under it, and ends at the
    // first line that is not a table row.
    for (qsizetype i = header + 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        // The leading '|' makes cell 0 empty, so the section is cell 1. A '|' inside a cell would
        // shift those after it.
        const QStringList cells = lines[i].split(u'|');
        const QStringList sections = cellItems(cells.value(1));
        const QStringList keys = cellItems(cells.value(2));
        const QStringList defaults = cellItems(cells.value(3));
        int pair = 0;
        for (const QString& section : sections) {
            for (const QString& key : keys) {
                // With keys A and B and defaults "5, 7", A gets 5 and B gets 7; a single default
                // "5" goes to both. Too few defaults leave the later keys with an empty text.
                const QString value = defaults.size() == 1 ? defaults[0] : defaults.value(pair);
                rows.insert(::id(section, key), {value, cells.value(4).trimmed()});
                ++pair;
            }
        }
    }
    return rows;
}

// What a missing key gives at start-up, written as the README writes it.
QString missingKeyText(const SettingKey& row) {
    // A missing position has no fixed number to document, so the README says this in words.
    if (row.kind == SettingKind::Position)
        return QStringLiteral("where the window is");
    return fileText(row, missingKeyValue(row, DialogSettings{}));
}

// The word the README's meaning column must use for a kind, where the default alone is a bare
// number.
QString unitWord(SettingKind kind) {
    switch (kind) {
    case SettingKind::Points:
        return QStringLiteral("points");
    case SettingKind::Seconds:
        return QStringLiteral("seconds");
    case SettingKind::Milliseconds:
        return QStringLiteral("milliseconds");
    default:
        // Empty means that readmeDefault looks for no unit.
        return {};
    }
}

} // namespace

// Every key names a member of its own: setting one key changes that member and no other.
void tst_DesignValues::everyKeyHasOneRow() {
    QSet<QString> ids;
    QSet<QString> members;
    for (const SettingKey& row : settingKeys()) {
        ids.insert(::id(row.section, row.key));
        // Fresh defaults for each key, so that a difference can come only from the setter called
        // below.
        DialogSettings changed;
        const SettingValue value = row.field.get(changed);
        // Flipping the lowest bit always changes the number and cannot overflow: 0 becomes 1, 255
        // becomes 254. Setting all four styles shows as a change only while the default has one of
        // them off.
        if (const auto* number = std::get_if<qint32>(&value))
            row.field.set(changed, *number ^ 1);
        else if (const auto* text = std::get_if<QString>(&value))
            row.field.set(changed, *text + u'x');
        else
            row.field.set(changed, FontStyles{true, true, true, true});
        const QStringList differences = ::differences(DialogSettings{}, changed);
        QCOMPARE(differences.size(), 1);
        // Keeps the part before the first '=', such as "MessageFont.Size", so each field of a font
        // counts as a member.
        members.insert(differences[0].section(u'=', 0, 0));
    }
    // Fewer ids than rows would mean a section and key listed twice; fewer members than ids, two
    // keys setting the same member.
    QCOMPARE(ids.size(), int(settingKeys().size()));
    QCOMPARE(members.size(), ids.size());
    // And every member has a key.
    QCOMPARE(members.size(), describe(DialogSettings{}).size());
}

void tst_DesignValues::readmeListsEveryKey() {
    QStringList table;
    for (const SettingKey& row : settingKeys())
        table.append(::id(row.section, row.key));
    QStringList readme = readmeSettings().keys();
    // The program's table has its own order and the map sorts by key, so both are sorted before
    // comparing.
    table.sort();
    readme.sort();
    QCOMPARE(readme, table);
}

void tst_DesignValues::readmeDefault_data() {
    QTest::addColumn<QString>("readmeDefault");
    QTest::addColumn<QString>("readmeMeaning");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("unitWord");
    const QMap<QString, ReadmeRow> readme = readmeSettings();
    for (const SettingKey& row : settingKeys()) {
        const QString id = ::id(row.section, row.key);
        // A key the README lacks gives an empty row here.
        const ReadmeRow documented = readme.value(id);
        QTest::newRow(qPrintable(id)) << documented.defaultValue << documented.meaning
                                      << missingKeyText(row) << ::unitWord(row.kind);
    }
}

void tst_DesignValues::readmeDefault() {
    QFETCH(QString, readmeDefault);
    QFETCH(QString, readmeMeaning);
    QFETCH(QString, expected);
    QFETCH(QString, unitWord);
    // The default must match to the letter, while the unit need only occur somewhere in the
    // meaning.
    QCOMPARE(readmeDefault, expected);
    if (!unitWord.isEmpty())
        QVERIFY2(readmeMeaning.contains(unitWord), qPrintable(readmeMeaning));
}

QTEST_GUILESS_MAIN(tst_DesignValues)
#include "tst_DesignValues.moc"
