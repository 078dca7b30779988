#include "platform/ControlRecord.h"

namespace {

// Each word, message number and action in one row only, so that each lookup has one answer.
constexpr bool controlWordsDistinct() {
    for (const ControlWord& word : ControlWords) {
        int sameText = 0, sameNumber = 0, sameAction = 0;
        for (const ControlWord& other : ControlWords) {
            sameText += other.text == word.text;
            sameNumber += other.messageNumber == word.messageNumber;
            sameAction += other.action == word.action;
        }
        if (sameText != 1 || sameNumber != 1 || sameAction != 1)
            return false;
    }
    return true;
}
static_assert(controlWordsDistinct());

// The three numbers of a record, as the wire carries requests and replies alike.
struct WireRecord {
    std::uint32_t first, second, third;
};

void appendLittleEndian(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(value >> shift & 0xFF));
}

void appendRecord(std::string& bytes, const WireRecord& record) {
    appendLittleEndian(bytes, record.first);
    appendLittleEndian(bytes, record.second);
    appendLittleEndian(bytes, record.third);
}

std::uint32_t littleEndianAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

WireRecord recordAt(const std::string& bytes, std::size_t offset) {
    return {littleEndianAt(bytes, offset), littleEndianAt(bytes, offset + 4),
            littleEndianAt(bytes, offset + 8)};
}

} // namespace

ControlRequest ControlRequest::forWord(const ControlWord& word, std::int32_t seconds) {
    return {word.messageNumber, Mark,
            word.takesSeconds ? static_cast<std::uint32_t>(seconds) : Mark};
}

bool ControlRequest::isStatusQuery() const {
    const ControlWord* known = word();
    return known && known->action == ControlAction::ReportStatus;
}

bool ControlRequest::isWellFormed() const {
    const ControlWord* known = word();
    if (!known || mark != Mark)
        return false;
    if (!known->takesSeconds)
        return value == Mark;
    return seconds() >= -MaxSeconds;
}

std::string ControlRequest::wordText() const {
    const ControlWord* known = word();
    if (!known)
        return {};
    std::string text(known->text);
    if (known->takesSeconds)
        text.append("=").append(std::to_string(seconds()));
    return text;
}

std::string encodeControlRequests(const std::vector<ControlRequest>& requests) {
    std::string bytes;
    bytes.reserve(requests.size() * ControlRecordSize);
    for (const ControlRequest& request : requests)
        appendRecord(bytes, {request.messageNumber, request.mark, request.value});
    return bytes;
}

std::vector<ControlRequest> takeControlRequests(std::string& buffer) {
    const std::size_t whole = buffer.size() / ControlRecordSize * ControlRecordSize;
    std::vector<ControlRequest> requests;
    for (std::size_t offset = 0; offset < whole; offset += ControlRecordSize) {
        const WireRecord record = recordAt(buffer, offset);
        const ControlRequest request{record.first, record.second, record.third};
        // The mark and value pass through unchecked: the dialog's dispatch judges them.
        if (request.word())
            requests.push_back(request);
    }
    buffer.erase(0, whole);
    return requests;
}

std::string encodeStatusReply(const CountdownStatus& status) {
    std::string bytes;
    appendRecord(bytes, {messageNumberOf(ControlAction::ReportStatus), status.running ? 1u : 0u,
                         static_cast<std::uint32_t>(status.remainingSeconds)});
    return bytes;
}

std::optional<std::vector<CountdownStatus>> statusReplies(const std::string& bytes,
                                                          std::size_t questions) {
    if (bytes.size() != questions * ControlRecordSize)
        return std::nullopt;
    std::vector<CountdownStatus> replies;
    for (std::size_t offset = 0; offset < bytes.size(); offset += ControlRecordSize) {
        const WireRecord record = recordAt(bytes, offset);
        if (record.first != messageNumberOf(ControlAction::ReportStatus) || record.second > 1)
            return std::nullopt;
        replies.push_back({record.second == 1, static_cast<std::int32_t>(record.third)});
    }
    return replies;
}
