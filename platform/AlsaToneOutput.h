#pragma once

#include "platform/ToneOutput.h"

#include <shared_mutex>

typedef struct _snd_pcm snd_pcm_t;
struct AlsaLibrary;

// A sine tone on ALSA's "default" PCM (S16_LE mono 48 kHz, short fades against clicks), drained
// before Play returns; a frequency of 24 kHz or more, which 48 kHz cannot carry, is silence. No
// device, or one that another program holds: nothing plays and Play returns at once.
// The device is opened at the first tone of a pass, not before, and stays open until the pass
// ends: no re-open latency and no open/close click between the tones of a pass. A tone played
// outside a pass opens and closes the device by itself. On a sound server's plugin each start
// of the stream is led in by a little silence, which the server drops in place of the tone's
// start. libasound is loaded at the first tone
// (AlsaLibrary). Every call waits on the device for as long as it makes it wait: the dialog
// plays through a ToneThread, never on its own thread.
class AlsaToneOutput : public ToneOutput {
public:
    AlsaToneOutput() = default;
    AlsaToneOutput(const AlsaToneOutput&) = delete;
    AlsaToneOutput& operator=(const AlsaToneOutput&) = delete;
    ~AlsaToneOutput() override;

    void beginPass() override;
    void play(quint32 frequencyHz, quint32 durationMs) override;
    void endPass() override;

private:
    bool openDevice();
    void closeDevice();

    const AlsaLibrary* m_alsa = nullptr; // loaded at the first open
    snd_pcm_t* m_pcm = nullptr;
    quint64 m_leadInFrames = 0; // silence before the next tone, where a sound server drops it
    bool m_inPass = false;
    bool m_openFailed = false;   // within a pass: the device is not asked again for each tone
    bool m_rereadConfig = false; // the last open failed: the next reads ALSA's files afresh
    std::shared_lock<std::shared_mutex> m_usingAlsa; // from the open to the close
};
