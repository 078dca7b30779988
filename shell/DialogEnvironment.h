#pragma once

#include "platform/MillisecondCounter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class ToneOutput;

// What the dialog takes from outside, so tests can drive the clock, record the tones, point
// the program directory at a temporary folder and catch error boxes. Empty members mean the
// real thing.
struct DialogEnvironment {
    MillisecondSource milliseconds;
    ToneOutput* tones = nullptr;
    QByteArray programDirectory; // the file system's bytes, with a trailing '/'
    QStringList arguments;       // element 0 is the program path
    std::function<void(const QString&)> showError;
};
