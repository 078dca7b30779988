#pragma once

// The control channel's plain C++ interface in the Qt types the tests' data tables use.

#include "platform/ControlClient.h"
#include "platform/ControlRecord.h"

#include <QByteArray>
#include <QList>

// The message numbers of the control words, by what they ask of the dialog.
constexpr quint32 EndMessage = messageNumberOf(ControlAction::CloseDialog);
constexpr quint32 StopMessage = messageNumberOf(ControlAction::StopCountdown);
constexpr quint32 RestartMessage = messageNumberOf(ControlAction::RestartCountdown);
constexpr quint32 StatusMessage = messageNumberOf(ControlAction::ReportStatus);
constexpr quint32 AddMessage = messageNumberOf(ControlAction::AddSeconds);

inline QByteArray encode(const QList<ControlRequest>& records) {
    return QByteArray::fromStdString(encodeControlRequests({records.begin(), records.end()}));
}

inline QList<ControlRequest> take(QByteArray& buffer) {
    std::string bytes = buffer.toStdString();
    const std::vector<ControlRequest> records = takeControlRequests(bytes);
    buffer = QByteArray::fromStdString(bytes);
    return {records.begin(), records.end()};
}

// Whether a dialog listened; sendControlRecords also says how many records went out.
inline bool sendRecords(const QByteArray& socketPath, const QList<ControlRequest>& records) {
    return sendControlRecords(socketPath.toStdString(), {records.begin(), records.end()})
        .has_value();
}
