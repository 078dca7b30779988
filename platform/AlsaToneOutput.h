#pragma once

#include "platform/ToneOutput.h"

// A sine tone on ALSA's "default" PCM (S16_LE mono 48 kHz, short fades against clicks), drained
// before Play returns. No device: nothing plays and Play returns at once.
class AlsaToneOutput : public ToneOutput {
public:
    void Play(quint32 frequencyHz, quint32 durationMs) override;
};
