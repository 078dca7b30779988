/*
 * Reads a tone from text and judges its range separately, so parsing lets unplayable numbers
 * through.
 */
#include "core/ToneList.h"

#include "config/IntegerText.h"
#include "platform/ToneOutput.h"

std::optional<Tone> ParseToneLine(QStringView line) {
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    constexpr qint32 fallback = 100;
    // "440,200,5" gives 440, and "200,5" goes whole to the integer rule.
    return Tone{IntegerTextOr(line.first(comma), fallback),
                IntegerTextOr(line.sliced(comma + 1), fallback)};
}

bool IsPlayable(const Tone& tone) {
    return tone.Frequency >= qint32(LowestToneHz) && tone.Frequency <= qint32(HighestToneHz) &&
           tone.Duration >= 0;
}
