#pragma once

#include "platform/ControlRecord.h"

#include <QByteArray>
#include <QList>

// A second start's end of the control channel. Connects, writes the records in order, never
// waits for an answer. false when no dialog listens (no socket, or the connection refused).
bool SendControlRecords(const QByteArray& socketPath, const QList<ControlRecord>& records);
