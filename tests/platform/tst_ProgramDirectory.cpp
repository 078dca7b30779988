/*
 * Checks that programDirectory() gives the absolute directory of the running executable, with a
 * trailing slash and in UTF-8. One test compares it with Qt's answer inside this process. The
 * other copies the test binary, starts the copy through a symbolic link and compares what it
 * reports with the folder it really lies in. Parent and child share only an environment variable
 * naming the report file, that file and the exit code.
 */
#include "platform/ProgramDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {
// When set, the program only writes programDirectory() to this file and ends: it is then a
// copy started by symlinkedCopyInNonAsciiDirectory.
constexpr char ReportVariable[] = "TST_PROGRAM_DIRECTORY_REPORT";
} // namespace

class tst_ProgramDirectory : public QObject {
    Q_OBJECT

public:
    // The test main constructs this object before it runs any test, so a copy started with the
    // variable set exits here and never starts further copies of itself.
    tst_ProgramDirectory() {
        const QString report = qEnvironmentVariable(ReportVariable);
        if (report.isEmpty())
            return;
        QFile file(report);
        // std::exit does not destroy local objects, so the file's destructor would not write out
        // its buffer; hence the explicit flush, whose failure also turns into exit code 1.
        const bool written = file.open(QIODevice::WriteOnly) &&
                             file.write(programDirectory().c_str()) >= 0 && file.flush();
        std::exit(written ? 0 : 1);
    }

private slots:
    void matchesApplicationDirectory();
    void symlinkedCopyInNonAsciiDirectory();
};

void tst_ProgramDirectory::matchesApplicationDirectory() {
    const QString directory = QString::fromStdString(programDirectory());
    QCOMPARE(directory, QCoreApplication::applicationDirPath() + u'/');
    QVERIFY(QDir::isAbsolutePath(directory));
    QVERIFY(QFileInfo::exists(directory +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
}

void tst_ProgramDirectory::symlinkedCopyInNonAsciiDirectory() {
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString realDirectory = temporary.filePath(QStringLiteral("実行 dir"));
    QVERIFY(QDir().mkpath(realDirectory));
    const QString copy = realDirectory + QStringLiteral("/tst_copy");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    // Started through a link elsewhere, the program still belongs to the link's target.
    const QString link = temporary.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(copy, link));

    const QString report = temporary.filePath(QStringLiteral("report"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ReportVariable), report);
    process.setProcessEnvironment(environment);
    process.start(link, {});
    QVERIFY2(process.waitForFinished(30000), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The link lies one level above the copy, so a path taken from the link would lack the last
    // folder and fail here.
    QCOMPARE(QString::fromUtf8(file.readAll()), realDirectory + u'/');
}

QTEST_GUILESS_MAIN(tst_ProgramDirectory)
#include "tst_ProgramDirectory.moc"
