#include "platform/ControlRecord.h"

#include <QtEndian>

namespace {

bool IsKnownMessage(quint32 message) {
    return message == MSG_TIMER_END || message == MSG_TIMER_STOP || message == MSG_TIMER_RESTART;
}

} // namespace

QByteArray EncodeControlRecords(const QList<ControlRecord>& records) {
    QByteArray bytes(records.size() * ControlRecordSize, Qt::Uninitialized);
    char* out = bytes.data();
    for (const ControlRecord& record : records) {
        qToLittleEndian<quint32>(record.Message, out);
        qToLittleEndian<quint32>(record.WParam, out + 4);
        qToLittleEndian<quint32>(record.LParam, out + 8);
        out += ControlRecordSize;
    }
    return bytes;
}

QList<ControlRecord> TakeControlRecords(QByteArray& buffer) {
    const qsizetype whole = buffer.size() / ControlRecordSize * ControlRecordSize;
    const char* in = buffer.constData();
    QList<ControlRecord> records;
    for (qsizetype offset = 0; offset < whole; offset += ControlRecordSize) {
        const ControlRecord record{qFromLittleEndian<quint32>(in + offset),
                                   qFromLittleEndian<quint32>(in + offset + 4),
                                   qFromLittleEndian<quint32>(in + offset + 8)};
        // The parameters pass through unchecked: the dialog's handlers judge them.
        if (IsKnownMessage(record.Message))
            records.append(record);
    }
    buffer.remove(0, whole);
    return records;
}
