/*
 * Turns command-line words into control records, in argument order and with repeats kept.
 */
#include "shell/ControlWords.h"

QList<ControlRecord> ControlRecordsForArguments(const QStringList& arguments) {
    QList<ControlRecord> records;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (word == u"timer=stop") {
            records.append({MSG_TIMER_STOP, 1, 1});
        } else if (word == u"timer=restart") {
            records.append({MSG_TIMER_RESTART, 1, 1});
        } else if (word == u"timer=end") {
            records.append({MSG_TIMER_END, 1, 1});
            // For example, "timer=stop timer=end timer=restart" gives two records, as the last
            // word is never reached.
            break;
        }
    }
    return records;
}
