#pragma once

// The control channel's plain C++ interface in the Qt types the tests' data tables use.

#include "platform/ControlClient.h"
#include "platform/ControlRecord.h"

#include <QByteArray>
#include <QList>

// The message numbers of the control words, by what they ask of the dialog.
constexpr quint32 EndMessage = MessageOf(ControlAction::CloseDialog);
constexpr quint32 StopMessage = MessageOf(ControlAction::StopCountdown);
constexpr quint32 RestartMessage = MessageOf(ControlAction::RestartCountdown);
constexpr quint32 StatusMessage = MessageOf(ControlAction::ReportStatus);

inline QByteArray Encode(const QList<ControlRecord>& records) {
    return QByteArray::fromStdString(EncodeControlRecords({records.begin(), records.end()}));
}

inline QList<ControlRecord> Take(QByteArray& buffer) {
    std::string bytes = buffer.toStdString();
    const std::vector<ControlRecord> records = TakeControlRecords(bytes);
    buffer = QByteArray::fromStdString(bytes);
    return {records.begin(), records.end()};
}

// Whether a dialog listened; SendControlRecords also says how many records went out.
inline bool SendRecords(const QByteArray& socketPath, const QList<ControlRecord>& records) {
    return SendControlRecords(socketPath.toStdString(), {records.begin(), records.end()})
        .has_value();
}
