/*
 * Turns control records into their wire bytes and back, and reads status replies out of the same
 * form. Decoding consumes whole records from the front of the caller's buffer, so a stream can be
 * fed in as it arrives, in pieces of any size. StatusReplies sends its bytes through
 * TakeControlRecords and then StatusFromReply, and one bad record voids the entire answer.
 */
#include "platform/ControlRecord.h"

namespace {

// Each word, message number and action in one row only, so that each lookup has one answer.
constexpr bool ControlWordsDistinct() {
    for (const ControlWord& word : ControlWords) {
        // The inner loop also meets the word itself, so a distinct row counts exactly 1, not 0.
        int sameText = 0, sameMessage = 0, sameAction = 0;
        for (const ControlWord& other : ControlWords) {
            sameText += other.Text == word.Text;
            sameMessage += other.Message == word.Message;
            sameAction += other.Action == word.Action;
        }
        if (sameText != 1 || sameMessage != 1 || sameAction != 1)
            return false;
    }
    return true;
}
static_assert(ControlWordsDistinct());

void AppendLittleEndian(std::string& bytes, std::uint32_t value) {
    // Lowest byte first, whatever the host's byte order: 2014 (0x7DE) goes out as DE 07 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(value >> shift & 0xFF));
}

std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

} // namespace

std::string EncodeControlRecords(const std::vector<ControlRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * ControlRecordSize);
    for (const ControlRecord& record : records) {
        AppendLittleEndian(bytes, record.Message);
        AppendLittleEndian(bytes, record.Flag);
        AppendLittleEndian(bytes, record.Number);
    }
    return bytes;
}

std::vector<ControlRecord> TakeControlRecords(std::string& buffer) {
    // Rounded down to whole records: of 30 bytes, 24 are decoded and 6 stay.
    const std::size_t whole = buffer.size() / ControlRecordSize * ControlRecordSize;
    std::vector<ControlRecord> records;
    for (std::size_t offset = 0; offset < whole; offset += ControlRecordSize) {
        const ControlRecord record{LittleEndianAt(buffer, offset),
                                   LittleEndianAt(buffer, offset + 4),
                                   LittleEndianAt(buffer, offset + 8)};
        // The parameters pass through unchecked: the dialog's dispatch judges them.
        if (FindControlWord(record.Message))
            records.push_back(record);
    }
    buffer.erase(0, whole);
    return records;
}

ControlRecord StatusReplyRecord(const CountdownStatus& status) {
    return {MessageOf(ControlAction::ReportStatus), status.Running ? 1u : 0u,
            static_cast<std::uint32_t>(status.RemainingSeconds)};
}

std::optional<CountdownStatus> StatusFromReply(const ControlRecord& record) {
    // A reply carries the query's own message number, so only the flag's range is left to check.
    if (!IsStatusQuery(record.Message) || record.Flag > 1)
        return std::nullopt;
    return CountdownStatus{record.Flag == 1, static_cast<std::int32_t>(record.Number)};
}

std::optional<std::vector<CountdownStatus>> StatusReplies(std::string bytes,
                                                          std::size_t questions) {
    if (bytes.size() != questions * ControlRecordSize)
        return std::nullopt;
    std::vector<CountdownStatus> replies;
    for (const ControlRecord& record : TakeControlRecords(bytes)) {
        const std::optional<CountdownStatus> status = StatusFromReply(record);
        if (!status)
            return std::nullopt;
        replies.push_back(*status);
    }
    // TakeControlRecords drops unknown message numbers silently, so the right byte count can still
    // yield too few replies.
    if (replies.size() != questions)
        return std::nullopt;
    return replies;
}
