#include "platform/AlsaToneOutput.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <algorithm>
#include <alsa/asoundlib.h>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Debug lines only when asked for (QT_LOGGING_RULES): a missing device is no news.
Q_LOGGING_CATEGORY(ToneLog, "tindravel.tone", QtInfoMsg)

constexpr quint32 SampleRate = 48000;
constexpr unsigned LatencyUs = 50000;
constexpr quint64 FadeFrames = SampleRate / 200; // 5 ms: long enough to avoid clicks
constexpr double Amplitude = 0.5 * std::numeric_limits<qint16>::max();

// ALSA reports its errors on stderr by default; a missing device is normal for this program.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaErrors() {
    static const bool installed = [] {
        snd_lib_error_set_handler(&ignoreAlsaError);
        return true;
    }();
    Q_UNUSED(installed);
}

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

bool writeFrames(snd_pcm_t* pcm, const qint16* frames, snd_pcm_uframes_t count) {
    while (count > 0) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, count);
        if (written < 0) {
            const int recovered = snd_pcm_recover(pcm, int(written), 1);
            if (recovered < 0) {
                qCDebug(ToneLog) << "tone write failed:" << snd_strerror(recovered);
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
    silenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    // A blocking open of a device another program holds waits until it lets go, and the dialog
    // with it: the device is taken only if it is free now. The writes block as before, so that
    // a tone returns once it has been heard.
    int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        qCDebug(ToneLog) << "no tone device:" << snd_strerror(error);
        m_openFailed = m_inPass;
        return false;
    }
    error = snd_pcm_nonblock(pcm, 0);
    if (error < 0) {
        qCDebug(ToneLog) << "tone device stays non-blocking:" << snd_strerror(error);
        snd_pcm_close(pcm);
        m_openFailed = m_inPass;
        return false;
    }
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               SampleRate, 1, LatencyUs);
    if (error < 0) {
        qCDebug(ToneLog) << "tone device refused S16 mono 48 kHz:" << snd_strerror(error);
        snd_pcm_close(pcm);
        m_openFailed = m_inPass;
        return false;
    }
    m_pcm = pcm;
    return true;
}

void AlsaToneOutput::closeDevice() {
    if (m_pcm)
        snd_pcm_close(m_pcm);
    m_pcm = nullptr;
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
    for (quint64 done = 0; done < totalFrames;) {
        const quint64 count = std::min<quint64>(chunk.size(), totalFrames - done);
        for (quint64 i = 0; i < count; ++i)
            chunk[i] = toneSample(done + i, totalFrames, frequencyHz);
        if (!writeFrames(m_pcm, chunk.data(), snd_pcm_uframes_t(count))) {
            closeDevice(); // the next tone starts from a fresh stream
            return;
        }
        done += count;
    }
    // Returns once the tone has been heard, as when each tone had a stream of its own; the
    // drained stream is made ready for the pass's next tone.
    int error = snd_pcm_drain(m_pcm);
    if (error < 0)
        qCDebug(ToneLog) << "tone drain failed:" << snd_strerror(error);
    error = snd_pcm_prepare(m_pcm);
    if (error < 0) {
        qCDebug(ToneLog) << "tone stream not ready again:" << snd_strerror(error);
        closeDevice();
    }
}
