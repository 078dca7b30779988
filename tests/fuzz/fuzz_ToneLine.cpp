// One line of beep.txt: a tone exactly when there is a comma, each half read by the
// integer-text rule with 100 in its place when the rule rejects it.
#include "core/ToneList.h"

#include "config/IntegerText.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = fuzzText(data, size);
    const std::optional<Tone> tone = parseToneLine(line);

    const qsizetype comma = line.indexOf(u',');
    FUZZ_CHECK(tone.has_value() == (comma >= 0));
    if (tone) {
        // Only the first comma divides: a later one belongs to the duration, which then fails.
        FUZZ_CHECK(tone->frequency == integerTextOr(line.left(comma), 100));
        FUZZ_CHECK(tone->duration == integerTextOr(line.mid(comma + 1), 100));
        FUZZ_CHECK(isPlayable(*tone) ==
                   (tone->frequency >= 37 && tone->frequency <= 32767 && tone->duration >= 0));
    }

    // Any pair of numbers written as a line reads back as that pair.
    if (size >= 8) {
        qint32 numbers[2];
        std::memcpy(numbers, data + size - 8, sizeof numbers);
        const QString written = QString::number(numbers[0]) + u',' + QString::number(numbers[1]);
        FUZZ_CHECK(parseToneLine(written) == (Tone{numbers[0], numbers[1]}));
    }
    return 0;
}
