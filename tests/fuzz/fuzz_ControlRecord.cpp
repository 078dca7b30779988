// Control records as a second start may send them: whatever bytes arrive, and however the reads
// cut them, the same records come out, unknown messages dropped, a partial record kept back.
#include "platform/ControlRecord.h"

#include "FuzzSupport.h"

#include <algorithm>

namespace {

// The message numbers the channel takes, written out (FuzzSupport.h) rather than looked up in
// the program's table of words, which a wrong number there would pass.
bool isControlMessage(std::uint32_t message) {
    return message == EndMessage || message == StopMessage || message == RestartMessage ||
           message == StatusMessage || message == AddMessage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<ControlRequest> expected;
    for (size_t offset = 0; offset + ControlRecordSize <= input.size();
         offset += ControlRecordSize) {
        const ControlRequest record{littleEndianAt(input, offset),
                                    littleEndianAt(input, offset + 4),
                                    littleEndianAt(input, offset + 8)};
        if (isControlMessage(record.messageNumber))
            expected.push_back(record);
    }
    const std::string rest = input.substr(input.size() - input.size() % ControlRecordSize);

    std::string buffer = input;
    const std::vector<ControlRequest> whole = takeControlRequests(buffer);
    FUZZ_CHECK(whole == expected);
    FUZZ_CHECK(buffer == rest);

    // The same bytes in reads of 1 to 16 bytes, the sizes taken from the bytes themselves.
    std::string pending;
    std::vector<ControlRequest> pieces;
    for (size_t offset = 0; offset < input.size();) {
        const size_t length = std::min<size_t>(1 + (static_cast<unsigned char>(input[offset]) & 15),
                                               input.size() - offset);
        pending.append(input, offset, length);
        const std::vector<ControlRequest> taken = takeControlRequests(pending);
        pieces.insert(pieces.end(), taken.begin(), taken.end());
        offset += length;
    }
    FUZZ_CHECK(pieces == expected);
    FUZZ_CHECK(pending == rest);

    std::string encoded = encodeControlRequests(expected);
    FUZZ_CHECK(encoded.size() == expected.size() * ControlRecordSize);
    FUZZ_CHECK(takeControlRequests(encoded) == expected);
    FUZZ_CHECK(encoded.empty());
    return 0;
}
