#include "platform/AlsaToneOutput.h"

#include "platform/AlsaLibrary.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

namespace {

// Debug lines only when asked for (QT_LOGGING_RULES): a missing device is no news.
Q_LOGGING_CATEGORY(ToneLog, "tindravel.tone", QtInfoMsg)

constexpr quint32 SampleRate = 48000;
constexpr unsigned LatencyUs = 50000;
constexpr quint64 FadeFrames = SampleRate / 200; // 5 ms: long enough to avoid clicks
constexpr double Amplitude = 0.5 * std::numeric_limits<qint16>::max();
// A stream whose writes keep failing although each recovery reports success (a sound server
// that went away behind its plugin) is given up after this many failed writes in one tone:
// each recovery may allocate, and the tone is silence either way.
constexpr int MaxFailedWrites = 3;
// A sound server drops the first moments of a stream that starts: recorded from PulseAudio's
// null sink, about 40 ms of a new stream and 10 ms of one started again after a drain, so a
// 20 ms tone came out as 10 ms or nothing and every tone began without its fade, with a click.
// On a sound server's plugin each start of the stream is led in by this much silence, which is
// what gets dropped. Devices of the kernel and ALSA's own plugins start whole and get none.
constexpr quint64 FirstLeadInFrames = SampleRate * 60 / 1000;
constexpr quint64 LeadInFrames = SampleRate * 30 / 1000;

// ALSA reads its configuration once for the process, at the first open, and a device missing
// then stays missing: PulseAudio's plugin, for one, is made the default only if the server
// runs when the configuration is read. So an open after one that failed reads it afresh, but
// never while another output (on a tone thread left behind) may be inside ALSA using it: each
// holds this shared from its open to its close.
std::shared_mutex alsaInUse;

// Sample `frame` of the tone, faded in and out linearly at its two ends. A sine of half the
// sample rate or more cannot be carried: it would sound as a lower tone, or not at all, so such a
// tone is silence for its duration.
qint16 toneSample(quint64 frame, quint64 totalFrames, quint32 frequencyHz) {
    if (2 * quint64(frequencyHz) >= SampleRate)
        return 0;
    const quint64 fade = std::min(FadeFrames, totalFrames / 2);
    double gain = 1.0;
    if (fade > 0) {
        const quint64 fromEdge = std::min(frame, totalFrames - 1 - frame);
        if (fromEdge < fade)
            gain = double(fromEdge) / double(fade);
    }
    // The phase in whole sample-rate units is exact in 64 bits even for the longest tones, so
    // the pitch does not drift.
    const quint64 phaseUnits = (frame * frequencyHz) % SampleRate;
    const double phase = 2.0 * std::numbers::pi * double(phaseUnits) / double(SampleRate);
    return qint16(std::lround(Amplitude * gain * std::sin(phase)));
}

// Whether the device is an external plugin, which is how sound servers reach ALSA.
bool isSoundServerPlugin(const AlsaLibrary& alsa, snd_pcm_t* pcm) {
    const snd_pcm_type_t type = alsa.pcmType(pcm);
    return type == SND_PCM_TYPE_IOPLUG || type == SND_PCM_TYPE_EXTPLUG;
}

// `failures` counts the failed writes of the whole tone.
bool writeFrames(const AlsaLibrary& alsa, snd_pcm_t* pcm, const qint16* frames,
                 snd_pcm_uframes_t count, int& failures) {
    while (count > 0) {
        const snd_pcm_sframes_t written = alsa.pcmWritei(pcm, frames, count);
        if (written <= 0) {
            if (++failures >= MaxFailedWrites) {
                qCDebug(ToneLog) << "tone write failed" << failures << "times, the last:"
                                 << (written < 0 ? alsa.strerror(int(written)) : "nothing taken");
                return false;
            }
            const int recovered = written < 0 ? alsa.pcmRecover(pcm, int(written), 1) : 0;
            if (recovered < 0) {
                qCDebug(ToneLog) << "tone write failed:" << alsa.strerror(recovered);
                return false;
            }
            continue;
        }
        frames += written;
        count -= snd_pcm_uframes_t(written);
    }
    return true;
}

} // namespace

AlsaToneOutput::~AlsaToneOutput() {
    closeDevice();
}

void AlsaToneOutput::beginPass() {
    m_inPass = true;
    m_openFailed = false;
}

void AlsaToneOutput::endPass() {
    m_inPass = false;
    closeDevice();
}

bool AlsaToneOutput::openDevice() {
    if (m_pcm)
        return true;
    if (m_openFailed)
        return false;
    m_alsa = alsaLibrary();
    if (!m_alsa) {
        qCDebug(ToneLog) << "no tone device: libasound.so.2 cannot be loaded";
        m_openFailed = m_inPass;
        return false;
    }
    const AlsaLibrary& alsa = *m_alsa;
    if (m_rereadConfig) {
        if (std::unique_lock alone{alsaInUse, std::try_to_lock}) {
            alsa.configUpdateFreeGlobal();
            m_rereadConfig = false;
        }
    }
    m_usingAlsa = std::shared_lock(alsaInUse);
    snd_pcm_t* pcm = nullptr;
    // A blocking open of a device another program holds waits until it lets go, and the tones
    // with it: the device is taken only if it is free now. The writes block as before, so that
    // a tone returns once it has been heard.
    int error = alsa.pcmOpen(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        qCDebug(ToneLog) << "no tone device:" << alsa.strerror(error);
        m_usingAlsa = {};
        m_openFailed = m_inPass;
        m_rereadConfig = true;
        return false;
    }
    error = alsa.pcmNonblock(pcm, 0);
    if (error < 0) {
        qCDebug(ToneLog) << "tone device stays non-blocking:" << alsa.strerror(error);
        alsa.pcmClose(pcm);
        m_usingAlsa = {};
        m_openFailed = m_inPass;
        return false;
    }
    error = alsa.pcmSetParams(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                              SampleRate, 1, LatencyUs);
    if (error < 0) {
        qCDebug(ToneLog) << "tone device refused S16 mono 48 kHz:" << alsa.strerror(error);
        alsa.pcmClose(pcm);
        m_usingAlsa = {};
        m_openFailed = m_inPass;
        return false;
    }
    m_pcm = pcm;
    m_leadInFrames = isSoundServerPlugin(alsa, pcm) ? FirstLeadInFrames : 0;
    return true;
}

void AlsaToneOutput::closeDevice() {
    if (m_pcm)
        m_alsa->pcmClose(m_pcm);
    m_pcm = nullptr;
    m_usingAlsa = {};
}

void AlsaToneOutput::play(quint32 frequencyHz, quint32 durationMs) {
    // Durations beyond INT_MAX were negative numbers in the tone list.
    if (frequencyHz < LowestToneHz || frequencyHz > HighestToneHz || durationMs == 0 ||
        durationMs > quint32(std::numeric_limits<qint32>::max()))
        return;
    if (!openDevice())
        return;
    const auto closeOutsidePass = qScopeGuard([this] {
        if (!m_inPass)
            closeDevice();
    });

    // Generated a chunk at a time: a long tone must not need its whole length in memory.
    const quint64 totalFrames = quint64(durationMs) * (SampleRate / 1000);
    std::array<qint16, 2048> chunk;
    int failures = 0;
    for (quint64 done = 0; done < m_leadInFrames;) {
        const quint64 count = std::min<quint64>(chunk.size(), m_leadInFrames - done);
        std::fill_n(chunk.begin(), count, 0);
        if (!writeFrames(*m_alsa, m_pcm, chunk.data(), snd_pcm_uframes_t(count), failures)) {
            closeDevice();
            return;
        }
        done += count;
    }
    for (quint64 done = 0; done < totalFrames;) {
        const quint64 count = std::min<quint64>(chunk.size(), totalFrames - done);
        for (quint64 i = 0; i < count; ++i)
            chunk[i] = toneSample(done + i, totalFrames, frequencyHz);
        if (!writeFrames(*m_alsa, m_pcm, chunk.data(), snd_pcm_uframes_t(count), failures)) {
            closeDevice(); // the next tone starts from a fresh stream
            return;
        }
        done += count;
    }
    // Returns once the tone has been heard, as when each tone had a stream of its own; the
    // drained stream is made ready for the pass's next tone.
    int error = m_alsa->pcmDrain(m_pcm);
    if (error < 0)
        qCDebug(ToneLog) << "tone drain failed:" << m_alsa->strerror(error);
    error = m_alsa->pcmPrepare(m_pcm);
    if (error < 0) {
        qCDebug(ToneLog) << "tone stream not ready again:" << m_alsa->strerror(error);
        closeDevice();
    } else if (m_leadInFrames > 0) {
        m_leadInFrames = LeadInFrames; // a stream started again loses less than a new one
    }
}
