#include "core/TonePlayer.h"

#include "core/ToneList.h"
#include "platform/ToneOutput.h"

#include <QScopeGuard>
#include <utility>

TonePlayer::TonePlayer(ToneOutput& output, std::function<void()> processEvents)
    : Output(output), ProcessEvents(std::move(processEvents)) {}

bool TonePlayer::PlayPass(const QStringList& lines) {
    if (InPass)
        return false;
    InPass = true;
    Output.BeginPass();
    // An error escaping the event processing must not leave the player refusing every pass,
    // nor the sound device open.
    const auto leavePass = qScopeGuard([this] {
        Output.EndPass();
        InPass = false;
    });

    // A cheap shared copy: the pass keeps its lines even if the caller's list changes while
    // events run between tones.
    const QStringList passLines = lines;
    const qsizetype count = passLines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<Tone> tone = ParseToneLine(passLines.at(i));
        if (!tone)
            continue;
        if (IsPlayable(*tone))
            Output.Play(quint32(tone->Frequency), quint32(tone->Duration));
        ProcessEvents();
    }
    return true;
}
