#pragma once

// What the three completion scripts offer, each run by its own shell: bash's function called as
// bash calls it, zsh's through its completion system in a pseudo-terminal (e2e/zsh_capture.zsh),
// fish's with `complete -C`.

#include <QProcess>
#include <QStringList>

namespace shellCompletions {

inline QString sourcePath(const char* path) {
    return QStringLiteral(TINDRAVEL_SOURCE_DIR) + QLatin1String(path);
}

inline QStringList run(const QString& shell, const QStringList& arguments) {
    QProcess process;
    process.start(shell, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("%s did not run the completion: %s", qPrintable(shell),
               process.readAllStandardError().data());
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// COMPREPLY for the words, the last one being under the cursor.
inline QStringList bash(const QStringList& words) {
    const QString program = QStringLiteral("source \"$0\"; COMP_WORDS=(\"$@\"); "
                                           "COMP_CWORD=$(($# - 1)); COMPREPLY=(); _tindravel; "
                                           "printf '%s\\n' \"${COMPREPLY[@]}\"");
    return run(QStringLiteral("bash"),
               QStringList{QStringLiteral("--norc"), QStringLiteral("-c"), program,
                           sourcePath("assets/tindravel.bash-completion")} +
                   words);
}

// The matches zsh adds when Tab is pressed after the line.
inline QStringList zsh(const QString& line) {
    return run(QStringLiteral("zsh"),
               {QStringLiteral("-f"), sourcePath("tests/e2e/zsh_capture.zsh"),
                sourcePath("assets/tindravel.zsh-completion"), line});
}

// The completions fish offers for the line, each "word<TAB>description".
inline QStringList fishEntries(const QString& line) {
    return run(QStringLiteral("fish"), {QStringLiteral("--no-config"), QStringLiteral("-c"),
                                        QStringLiteral("source \"%1\"; complete -C\"%2\"")
                                            .arg(sourcePath("assets/tindravel.fish"), line)});
}

// The same without their descriptions.
inline QStringList fish(const QString& line) {
    QStringList words;
    for (const QString& entry : fishEntries(line))
        words.append(entry.section(u'\t', 0, 0));
    return words;
}

} // namespace shellCompletions
