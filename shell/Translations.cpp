#include "shell/Translations.h"

#include "InstallLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// Beside the program in a build tree or an unpacked copy, in the shared data folder once
// installed.
QStringList CatalogueFolders(const QByteArray& programDirectory) {
    const QString directory = QFile::decodeName(programDirectory);
    return {directory + QStringLiteral("translations"),
            directory + QStringLiteral(TINDRAVEL_TRANSLATIONS_FROM_PROGRAM)};
}

void InstallCatalogue(const QString& name, const QStringList& folders) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(QLocale(), name, QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}
} // namespace

void InstallTranslations(const QByteArray& programDirectory) {
    InstallCatalogue(QStringLiteral("qtbase"),
                     {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    InstallCatalogue(QStringLiteral("tindravel"), CatalogueFolders(programDirectory));
}
