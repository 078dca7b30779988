#pragma once

#include <QtGlobal>

// Plays one tone and returns when it has been heard. Failures stay silent.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    virtual void Play(quint32 frequencyHz, quint32 durationMs) = 0;
};
