#pragma once

#include <QtGlobal>

// Plays one tone and returns when it has been heard. Failures stay silent.
// The tones of one pass come between beginPass and endPass, so that an output can keep one
// device stream open for the pass instead of opening one per tone.
// The frequencies a tone may have: outside them nothing is played.
constexpr quint32 LowestToneHz = 37;
constexpr quint32 HighestToneHz = 32767;

class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    virtual void beginPass() {}
    virtual void play(quint32 frequencyHz, quint32 durationMs) = 0;
    virtual void endPass() {}
};
