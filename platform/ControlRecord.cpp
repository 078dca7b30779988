/*
 * Turns control requests and status replies into bytes and back, for both ends of the channel.
 * Requests and the fixed part of each reply go through the same three-number record helpers, so
 * both directions share one byte order. The decoders work on a caller's buffer that may end in the
 * middle of a record: they take complete items off its front and leave the rest for a later call
 * with more bytes. A reply carries no kind of its own, so reading one needs the request it
 * answers.
 */
#include "platform/ControlRecord.h"

namespace {

// Each word, message number and action in one row only, so that each lookup has one answer.
constexpr bool controlWordsDistinct() {
    for (const ControlWord& word : ControlWords) {
        // Each row also meets itself in the inner loop, so a count of exactly 1 means no other row
        // shares that value.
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
    // Lowest byte first, whatever the machine's own order: 2014 (0x7DE) goes out as DE 07 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(value >> shift & 0xFF));
}

void appendRecord(std::string& bytes, const WireRecord& record) {
    appendLittleEndian(bytes, record.first);
    appendLittleEndian(bytes, record.second);
    appendLittleEndian(bytes, record.third);
}

// Checks no bounds: the caller makes sure that four bytes are there from `offset` on.
std::uint32_t littleEndianAt(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts it up. The cast to unsigned char keeps a byte of 0x80
    // or more from being sign-extended over the bits already gathered.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

WireRecord recordAt(const std::string& bytes, std::size_t offset) {
    return {littleEndianAt(bytes, offset), littleEndianAt(bytes, offset + 4),
            littleEndianAt(bytes, offset + 8)};
}

} // namespace

// `seconds` is ignored for a word that takes none. Negative seconds travel as two's complement:
// -30 becomes 0xFFFFFFE2, which seconds() turns back into -30.
ControlRequest ControlRequest::forWord(const ControlWord& word, std::int32_t seconds) {
    return {word.messageNumber, Mark,
            word.takesSeconds ? static_cast<std::uint32_t>(seconds) : Mark};
}

bool ControlRequest::isStatusQuery() const {
    const ControlWord* known = word();
    return known && answersStatus(known->action);
}

// True for both watches as well, the plain "timer=watch" included: how the launcher prints a
// status does not decide how much of it is sent.
bool ControlRequest::asksForWholeStatus() const {
    const ControlWord* known = word();
    return known && answersStatus(known->action) && known->action != ControlAction::ReportStatus;
}

bool ControlRequest::isWatch() const {
    const ControlWord* known = word();
    return known && watchesStatus(known->action);
}

bool ControlRequest::isWellFormed() const {
    const ControlWord* known = word();
    if (!known || mark != Mark)
        return false;
    if (!known->takesSeconds)
        return value == Mark;
    // Refuses -2^31 alone; no upper check is needed, as a 32-bit number cannot exceed MaxSeconds.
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
    // The division rounds down to whole records: of 30 bytes, 24 are taken and 6 stay.
    const std::size_t whole = buffer.size() / ControlRecordSize * ControlRecordSize;
    std::vector<ControlRequest> requests;
    for (std::size_t offset = 0; offset < whole; offset += ControlRecordSize) {
        const WireRecord record = recordAt(buffer, offset);
        const ControlRequest request{record.first, record.second, record.third};
        // The mark and value pass through unchecked: the dialog's dispatch judges them.
        if (request.word())
            requests.push_back(request);
    }
    // Records with an unknown number are erased too, so the buffer's front stays on a record
    // boundary.
    buffer.erase(0, whole);
    return requests;
}

std::string encodeStatusReply(const CountdownStatus& status) {
    std::string bytes;
    appendRecord(bytes, {messageNumberOf(ControlAction::ReportStatus), status.running ? 1u : 0u,
                         static_cast<std::uint32_t>(status.remainingSeconds)});
    return bytes;
}

namespace {

// At most MaxTextBytes, never ending inside a character's sequence.
std::string_view cutText(std::string_view text) {
    if (text.size() <= CountdownStatus::MaxTextBytes)
        return text;
    // text[size] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx), the
    // cut would split a character, so it moves back: a three-byte character starting at 16383 is
    // dropped whole, leaving 16383 bytes.
    std::size_t size = CountdownStatus::MaxTextBytes;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

} // namespace

std::string encodeWholeStatusReply(const CountdownStatus& status, std::uint32_t query) {
    // Cut before anything is written, so the sizes on the wire are those of the texts actually
    // sent.
    const std::string_view title = cutText(status.title);
    const std::string_view message = cutText(status.message);
    std::string bytes;
    appendRecord(bytes, {query, status.running ? 1u : 0u,
                         static_cast<std::uint32_t>(status.remainingSeconds)});
    appendRecord(bytes, {static_cast<std::uint32_t>(status.totalSeconds),
                         static_cast<std::uint32_t>(status.beepStartSeconds),
                         static_cast<std::uint32_t>(title.size())});
    bytes.append(title);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(message.size()));
    bytes.append(message);
    return bytes;
}

// The status is to be used only when the result is Taken: an Incomplete one may already have some
// fields filled in.
StatusReplyTaken takeStatusReply(std::string& buffer, const ControlRequest& query) {
    using Result = StatusReplyTaken::Result;
    StatusReplyTaken taken;
    if (buffer.size() < ControlRecordSize)
        return taken;
    const WireRecord head = recordAt(buffer, 0);
    const bool whole = query.asksForWholeStatus();
    const std::uint32_t number =
        whole ? query.messageNumber : messageNumberOf(ControlAction::ReportStatus);
    // Judged as soon as the first record is there, so a wrong reply is refused without waiting for
    // its texts.
    if (!query.isStatusQuery() || head.first != number || head.second > 1)
        return {Result::Malformed, {}};
    taken.status.running = head.second == 1;
    taken.status.remainingSeconds = static_cast<std::int32_t>(head.third);
    std::size_t size = ControlRecordSize;
    if (whole) {
        if (buffer.size() < 2 * ControlRecordSize)
            return taken;
        const WireRecord sizes = recordAt(buffer, ControlRecordSize);
        taken.status.totalSeconds = static_cast<std::int32_t>(sizes.first);
        taken.status.beepStartSeconds = static_cast<std::int32_t>(sizes.second);
        const std::size_t titleSize = sizes.third;
        // Checked before waiting for the text, so a garbled size cannot make the caller gather
        // bytes without end.
        if (titleSize > CountdownStatus::MaxTextBytes)
            return {Result::Malformed, {}};
        // Two records, the title, then the message's four-byte size. With a title of 3 bytes, that
        // size is at 27 and the message at 31; a message of 4 bytes makes the reply 35 long.
        const std::size_t messageAt = 2 * ControlRecordSize + titleSize + 4;
        if (buffer.size() < messageAt)
            return taken;
        const std::size_t messageSize = littleEndianAt(buffer, messageAt - 4);
        if (messageSize > CountdownStatus::MaxTextBytes)
            return {Result::Malformed, {}};
        size = messageAt + messageSize;
        if (buffer.size() < size)
            return taken;
        taken.status.title = buffer.substr(2 * ControlRecordSize, titleSize);
        taken.status.message = buffer.substr(messageAt, messageSize);
    }
    // Nothing is erased before this point, so after an Incomplete result the next call parses the
    // same reply again from its start.
    buffer.erase(0, size);
    taken.result = Result::Taken;
    return taken;
}

std::optional<std::vector<CountdownStatus>>
statusReplies(std::string bytes, const std::vector<ControlRequest>& requests) {
    std::vector<CountdownStatus> replies;
    for (const ControlRequest& request : requests) {
        if (!request.isStatusQuery())
            continue;
        StatusReplyTaken taken = takeStatusReply(bytes, request);
        // Incomplete fails here as well: `bytes` is all that came back, and no later read can fill
        // it up.
        if (taken.result != StatusReplyTaken::Result::Taken)
            return std::nullopt;
        replies.push_back(std::move(taken.status));
    }
    // Bytes left over mean the replies do not match the questions, so none of them is returned.
    if (!bytes.empty())
        return std::nullopt;
    return replies;
}

std::optional<std::vector<CountdownStatus>> statusReplies(const std::string& bytes,
                                                          std::size_t questions) {
    // The dereference holds because the number comes from a row of ControlWords, so the lookup
    // finds that row again.
    const std::vector<ControlRequest> queries(
        questions,
        ControlRequest::forWord(*findControlWord(messageNumberOf(ControlAction::ReportStatus))));
    return statusReplies(bytes, queries);
}
