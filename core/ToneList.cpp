/*
 * Parses a line into a tone and, as a separate step, tests whether its values are in the playable
 * range.
 */
#include "core/ToneList.h"

#include "config/IntegerText.h"
#include "platform/ToneOutput.h"

std::optional<Tone> parseToneLine(QStringView line) {
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    constexpr qint32 fallback = 100;
    // With the comma last, sliced gives an empty view, not an out-of-range one.
    return Tone{integerTextOr(line.first(comma), fallback),
                integerTextOr(line.sliced(comma + 1), fallback)};
}

bool isPlayable(const Tone& tone) {
    return tone.frequency >= qint32(LowestToneHz) && tone.frequency <= qint32(HighestToneHz) &&
           tone.duration >= 0;
}
