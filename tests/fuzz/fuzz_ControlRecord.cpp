// Control records as a second start may send them: whatever bytes arrive, and however the reads
// cut them, the same records come out, unknown messages dropped, a partial record kept back.
#include "platform/ControlRecord.h"

#include "FuzzSupport.h"

namespace {

quint32 LittleEndianAt(const QByteArray& bytes, qsizetype offset) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QList<ControlRecord> expected;
    for (qsizetype offset = 0; offset + ControlRecordSize <= input.size();
         offset += ControlRecordSize) {
        const ControlRecord record{LittleEndianAt(input, offset), LittleEndianAt(input, offset + 4),
                                   LittleEndianAt(input, offset + 8)};
        if (record.Message >= MSG_TIMER_END && record.Message <= MSG_TIMER_RESTART)
            expected.append(record);
    }
    const qsizetype partial = input.size() % ControlRecordSize;

    QByteArray buffer = input;
    const QList<ControlRecord> whole = TakeControlRecords(buffer);
    FUZZ_CHECK(whole == expected);
    FUZZ_CHECK(buffer == input.right(partial));

    // The same bytes in reads of 1 to 16 bytes, the sizes taken from the bytes themselves.
    QByteArray pending;
    QList<ControlRecord> pieces;
    for (qsizetype offset = 0; offset < input.size();) {
        const qsizetype length = std::min<qsizetype>(
            1 + (static_cast<unsigned char>(input[offset]) & 15), input.size() - offset);
        pending.append(input.mid(offset, length));
        pieces += TakeControlRecords(pending);
        offset += length;
    }
    FUZZ_CHECK(pieces == expected);
    FUZZ_CHECK(pending == input.right(partial));

    QByteArray encoded = EncodeControlRecords(expected);
    FUZZ_CHECK(encoded.size() == expected.size() * ControlRecordSize);
    FUZZ_CHECK(TakeControlRecords(encoded) == expected);
    FUZZ_CHECK(encoded.isEmpty());
    return 0;
}
