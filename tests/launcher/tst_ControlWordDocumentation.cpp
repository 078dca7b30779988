#include "launcher/InformationText.h"
#include "platform/ControlRecord.h"

#include <QFile>
#include <QTest>

namespace {

QString sourceFile(const char* path) {
    QFile file(QStringLiteral(TINDRAVEL_SOURCE_DIR) + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", path);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Every word of the control-word table is described where users look for it: in --help, in
// the man page and in README (the bash completion is compared in tst_ControlWords). A word
// added to the table fails here until each of them describes it.
class tst_ControlWordDocumentation : public QObject {
    Q_OBJECT
private slots:
    void everyWordDescribed_data();
    void everyWordDescribed();
};

void tst_ControlWordDocumentation::everyWordDescribed_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("entry");

    const QString help = QString::fromStdString(*InformationText({u"tindravel", u"--help"}));
    const QString manPage = sourceFile("assets/tindravel.1.in");
    const QString readme = sourceFile("README.md");
    for (const ControlWord& word : ControlWords) {
        const QString text = QString::fromLatin1(word.Text.data(), qsizetype(word.Text.size()));
        const QByteArray name = text.toLatin1();
        // A line of its own in the list of control words, with what it does beside it.
        QTest::addRow("--help, %s", name.constData())
            << help << QStringLiteral("\n  ") + text + u' ';
        // An entry of the CONTROL WORDS section.
        QTest::addRow("man page, %s", name.constData())
            << manPage << QStringLiteral("\n.B ") + text + u'\n';
        // Shown in use.
        QTest::addRow("README, %s", name.constData())
            << readme << QStringLiteral("tindravel ") + text;
    }
}

void tst_ControlWordDocumentation::everyWordDescribed() {
    QFETCH(QString, document);
    QFETCH(QString, entry);
    QVERIFY2(document.contains(entry), qPrintable(entry.trimmed()));
}

QTEST_GUILESS_MAIN(tst_ControlWordDocumentation)
#include "tst_ControlWordDocumentation.moc"
