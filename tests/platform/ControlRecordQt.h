#pragma once

// The control channel's plain C++ interface in the Qt types the tests' data tables use.

#include "platform/ControlClient.h"
#include "platform/ControlRecord.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QTest>

// The message numbers of the control words, by what they ask of the dialog.
constexpr quint32 EndMessage = messageNumberOf(ControlAction::CloseDialog);
constexpr quint32 StopMessage = messageNumberOf(ControlAction::StopCountdown);
constexpr quint32 RestartMessage = messageNumberOf(ControlAction::ResumeCountdown);
constexpr quint32 StatusMessage = messageNumberOf(ControlAction::ReportStatus);
constexpr quint32 AddMessage = messageNumberOf(ControlAction::AddSeconds);
constexpr quint32 StatusJsonMessage = messageNumberOf(ControlAction::ReportStatusJson);
constexpr quint32 WatchMessage = messageNumberOf(ControlAction::WatchStatus);
constexpr quint32 WatchJsonMessage = messageNumberOf(ControlAction::WatchStatusJson);
// A number in the words' range that no word has: what a newer or a foreign start might send.
constexpr quint32 UnusedMessage = 2099;
static_assert(findControlWord(UnusedMessage) == nullptr);

inline QDebug operator<<(QDebug debug, const ControlRequest& request) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "ControlRequest(" << request.messageNumber << ", " << request.mark << ", "
                    << request.value << ')';
    return debug;
}

// A request as the tests write it: a message number, and the mark and value of every word's.
inline ControlRequest record(quint32 message, quint32 mark = 1, quint32 value = 1) {
    return ControlRequest{message, mark, value};
}

// What QCOMPARE prints for a status that differs.
inline char* toString(const CountdownStatus& status) {
    return QTest::toString(
        QStringLiteral("CountdownStatus(%1, %2, total %3, tones below %4, %5, %6)")
            .arg(status.running ? "running" : "stopped")
            .arg(status.remainingSeconds)
            .arg(status.totalSeconds)
            .arg(status.beepStartSeconds)
            .arg(QString::fromStdString(status.title))
            .arg(QString::fromStdString(status.message)));
}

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
