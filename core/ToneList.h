#pragma once

#include <QStringView>
#include <optional>

struct Tone {
    qint32 frequency = 0; // Hz
    qint32 duration = 0;  // ms

    bool operator==(const Tone&) const = default;
};

// One line of beep.txt: frequency before the first comma, duration after it, each by the
// integer-text rule with 100 as fallback. A line without a comma holds no tone.
std::optional<Tone> parseToneLine(QStringView line);

// Tones the output can play: 37..32767 Hz and a duration that is not negative.
bool isPlayable(const Tone& tone);
