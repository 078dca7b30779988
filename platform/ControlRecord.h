#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Control messages a second start forwards to the running dialog.
enum ControlMessage : quint32 {
    MSG_TIMER_END = 2011,
    MSG_TIMER_STOP = 2012,
    MSG_TIMER_RESTART = 2013,
};

// On the wire: message number, wParam, lParam as three 32-bit little-endian numbers.
struct ControlRecord {
    quint32 Message = 0;
    quint32 WParam = 0;
    quint32 LParam = 0;

    bool operator==(const ControlRecord&) const = default;
};

constexpr int ControlRecordSize = 12;

QByteArray EncodeControlRecords(const QList<ControlRecord>& records);
// Takes every complete record off the front of buffer, dropping those of unknown message
// numbers; a partial record stays in buffer for the next read.
QList<ControlRecord> TakeControlRecords(QByteArray& buffer);
