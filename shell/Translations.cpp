/*
 * Turns the locale variables into an ordered list of languages and installs at most one catalogue
 * for each of two names, Qt's and the program's. The one-argument installTranslations builds the
 * list from the environment and hands it to the other overload. The application object must exist
 * by then, as it becomes the translators' parent.
 */
#include "shell/Translations.h"

#include "InstallLayout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
bool isPlainLocale(const QByteArray& name) {
    return name.isEmpty() || name == "C" || name == "POSIX";
}

// "de_AT.UTF-8@euro" gives "de_AT" and "de"; "C" and "POSIX" give nothing.
void addLanguage(const QByteArray& entry, QStringList& languages) {
    QByteArray name = entry;
    for (const char end : {'@', '.'}) {
        const qsizetype at = name.indexOf(end);
        if (at >= 0)
            name.truncate(at);
    }
    if (isPlainLocale(name))
        return;
    const QString full = QString::fromLatin1(name);
    const QString bare = full.section(u'_', 0, 0);
    // With "de_AT:de_CH" the list becomes de_AT, de, de_CH: the bare language comes before the
    // next entry, and its repeat is dropped.
    for (const QString& candidate : {full, bare}) {
        if (!candidate.isEmpty() && !languages.contains(candidate))
            languages.append(candidate);
    }
}

// Beside the program in a build tree or an unpacked copy, in the shared data folder once
// installed.
QStringList catalogueFolders(const QByteArray& programDirectory) {
    // No separator is added, so the directory has to end in a slash.
    const QString directory = QFile::decodeName(programDirectory);
    return {directory + QStringLiteral("translations"),
            directory + QStringLiteral(TINDRAVEL_TRANSLATIONS_FROM_PROGRAM)};
}

void installCatalogue(const QString& name, const QStringList& languages,
                      const QStringList& folders) {
    // Languages outside, folders inside: a more wanted language in the second folder wins over a
    // less wanted one in the first. A file that fails to load is passed over and the search goes
    // on.
    for (const QString& language : languages) {
        const QString file = name + u'_' + language;
        for (const QString& folder : folders) {
            // Checked first: a load that misses would go on to shorter names of its own.
            if (!QFileInfo::exists(folder + u'/' + file + QStringLiteral(".qm")))
                continue;
            auto* translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(file, folder)) {
                QCoreApplication::installTranslator(translator);
                return;
            }
            delete translator;
        }
    }
}
} // namespace

QStringList messageLanguages(const std::function<QByteArray(const char*)>& variable) {
    QByteArray locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to nothing counts as unset, so an empty LC_ALL falls through to
        // LC_MESSAGES.
        locale = variable(name);
        if (!locale.isEmpty())
            break;
    }
    QStringList languages;
    // Compared uncut: "C.UTF-8" passes here, so LANGUAGE still counts; without it, addLanguage
    // cuts the value to "C" and adds nothing.
    if (isPlainLocale(locale))
        return languages;
    const QByteArray preferred = variable("LANGUAGE");
    if (preferred.isEmpty()) {
        addLanguage(locale, languages);
    } else {
        for (const QByteArray& entry : preferred.split(':'))
            addLanguage(entry, languages);
    }
    return languages;
}

void installTranslations(const QByteArray& programDirectory, const QStringList& languages) {
    installCatalogue(QStringLiteral("qtbase"), languages,
                     {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    installCatalogue(QStringLiteral("tindravel"), languages, catalogueFolders(programDirectory));
}

void installTranslations(const QByteArray& programDirectory) {
    installTranslations(programDirectory,
                        messageLanguages([](const char* name) { return qgetenv(name); }));
}
