#pragma once

#include <QStringList>
#include <functional>

class ToneOutput;

// Plays the tone list once per pass, handing control back to the event loop after every tone
// so ticks, commands and double-clicks are handled between tones (the dialog's output,
// ToneThread, runs them while each tone sounds as well). A pass asked for while one is
// playing (the tone timer is among those events) is dropped, so passes never nest.
class TonePlayer {
public:
    TonePlayer(ToneOutput& output, std::function<void()> processEvents);

    // Returns false when it did nothing because a pass was already playing.
    bool playPass(const QStringList& lines);
    bool isPlaying() const { return m_inPass; }

private:
    ToneOutput& m_output;
    std::function<void()> m_processEvents;
    bool m_inPass = false;
};
