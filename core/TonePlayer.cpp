#include "core/TonePlayer.h"

#include "core/ToneList.h"
#include "platform/ToneOutput.h"

#include <QScopeGuard>
#include <utility>

TonePlayer::TonePlayer(ToneOutput& output, std::function<void()> processEvents)
    : m_output(output), m_processEvents(std::move(processEvents)) {}

bool TonePlayer::playPass(const QStringList& lines) {
    if (m_inPass)
        return false;
    m_inPass = true;
    m_output.beginPass();
    // An error escaping the event processing must not leave the player refusing every pass,
    // nor the sound device open.
    const auto leavePass = qScopeGuard([this] {
        m_output.endPass();
        m_inPass = false;
    });

    // A cheap shared copy: the pass keeps its lines even if the caller's list changes while
    // events run between tones.
    const QStringList passLines = lines;
    const qsizetype count = passLines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<Tone> tone = parseToneLine(passLines.at(i));
        if (!tone)
            continue;
        if (isPlayable(*tone))
            m_output.play(quint32(tone->frequency), quint32(tone->duration));
        m_processEvents();
    }
    return true;
}
