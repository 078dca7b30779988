#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

// The languages to look for message catalogues in, most wanted first, read from the locale
// variables the way the C library's message catalogues read them: LC_ALL, else LC_MESSAGES,
// else LANG names the locale; LANGUAGE, a list separated by colons, takes its place, except
// under the C or POSIX locale (also when none is set), which keeps the English texts. Each
// language gives its full name without codeset or modifier ("pt_BR"), then the bare language
// ("pt"). Empty means English.
QStringList messageLanguages(const std::function<QByteArray(const char*)>& variable);

// Loads the program's message catalogue and Qt's own (the error box's button) for the first
// of those languages that has one, from the process's environment. A missing catalogue
// leaves English.
void installTranslations(const QByteArray& programDirectory);
void installTranslations(const QByteArray& programDirectory, const QStringList& languages);
