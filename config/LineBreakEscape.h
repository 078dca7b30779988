#pragma once

#include <QString>
#include <QStringView>

// Every non-overlapping occurrence of pattern, found from the left, replaced; the inserted
// replacement is never scanned again. An empty pattern changes nothing.
QString replaceAll(QStringView text, QStringView pattern, QStringView replacement);

// "<br>" to CR LF: how a message comes out of the settings file and the command line.
QString decodeLineBreaks(QStringView escaped);
// CR LF to "<br>": how a message is stored in the settings file.
QString encodeLineBreaks(QStringView message);
