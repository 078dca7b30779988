// The dialog's answer to status queries as the launcher reads it, and the lines it prints.
//
// Input: the first byte's low two bits give the number of queries asked (0 to 3), and each
// further pair of bits what the query asks for (0: the plain status, 1: the status as JSON,
// 2 and 3: a watch, plain and JSON); the rest is what came back. Plain answers must be taken
// exactly when the bytes are that many records of the status message with a state of 0 or 1;
// whatever is taken must encode back to its bytes; each printed line must read back as the same
// state and seconds, and each JSON line must be one valid JSON object with the same fields.
#include "launcher/StatusJson.h"
#include "launcher/StatusLine.h"
#include "platform/ControlRecord.h"

#include "FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <string_view>

namespace {

// A field of the time text: at least two digits, or a sign and at least two digits.
bool readField(std::string_view text, long& value) {
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.size() < 2 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "running 192 00:03:12\n": the state, the seconds in decimal and the time text, whose hours,
// minutes and seconds add up to the seconds below a day; a day or more shows 24:00:00, and
// less than a minute (a negative count too) only the seconds field.
void checkLine(const std::string& line, const CountdownStatus& status) {
    std::string_view rest(line);
    const std::string_view state = status.running ? "running " : "stopped ";
    FUZZ_CHECK(rest.substr(0, state.size()) == state);
    rest.remove_prefix(state.size());
    FUZZ_CHECK(!rest.empty() && rest.back() == '\n');
    rest.remove_suffix(1);
    const size_t blank = rest.find(' ');
    FUZZ_CHECK(blank != std::string_view::npos);
    long seconds = 0;
    const std::string_view number = rest.substr(0, blank);
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), seconds);
    FUZZ_CHECK(error == std::errc() && end == number.data() + number.size());
    FUZZ_CHECK(seconds == status.remainingSeconds);
    FUZZ_CHECK(number == std::to_string(seconds)); // no leading zeros or plus sign

    const std::string_view time = rest.substr(blank + 1);
    const size_t first = time.find(':');
    const size_t second = time.find(':', first + 1);
    FUZZ_CHECK(first != std::string_view::npos && second != std::string_view::npos);
    long hours = 0, minutes = 0, rest_seconds = 0;
    FUZZ_CHECK(readField(time.substr(0, first), hours));
    FUZZ_CHECK(readField(time.substr(first + 1, second - first - 1), minutes));
    FUZZ_CHECK(readField(time.substr(second + 1), rest_seconds));
    if (seconds >= 24 * 3600) {
        FUZZ_CHECK(time == "24:00:00");
    } else if (seconds >= 60) {
        FUZZ_CHECK(minutes >= 0 && minutes < 60 && rest_seconds >= 0 && rest_seconds < 60);
        FUZZ_CHECK(hours * 3600 + minutes * 60 + rest_seconds == seconds);
    } else {
        FUZZ_CHECK(hours == 0 && minutes == 0 && rest_seconds == seconds);
    }
}

// The JSON line parses as one object whose fields say what the status says.
void checkJson(const std::string& line, const CountdownStatus& status) {
    FUZZ_CHECK(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
    const QJsonObject object = document.object();
    FUZZ_CHECK(object.value("state").toString() == (status.running ? "running" : "stopped"));
    FUZZ_CHECK(object.value("remaining").toInteger() == status.remainingSeconds);
    FUZZ_CHECK(object.value("total").toInteger() == status.totalSeconds);
    const qint64 percentage = object.value("percentage").toInteger(-1);
    FUZZ_CHECK(percentage >= 0 && percentage <= 100);
    // Text that is valid UTF-8 comes back as it went in.
    const QString tooltip = QString::fromStdString(status.title + '\n' + status.message);
    if (tooltip.toStdString() == status.title + '\n' + status.message)
        FUZZ_CHECK(object.value("tooltip").toString() == tooltip);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const size_t questions = data[0] & 3;
    constexpr std::uint32_t kinds[] = {StatusMessage, StatusJsonMessage, WatchMessage,
                                       WatchJsonMessage};
    std::vector<ControlRequest> queries;
    bool plainOnly = true;
    for (size_t i = 0; i < questions; ++i) {
        const unsigned kind = data[0] >> (2 + 2 * i) & 3;
        plainOnly = plainOnly && kind == 0;
        queries.push_back({kinds[kind], 1, 1});
    }
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::optional<std::vector<CountdownStatus>> replies = statusReplies(bytes, queries);
    if (plainOnly) {
        bool wellFormed = bytes.size() == questions * ControlRecordSize;
        for (size_t offset = 0; wellFormed && offset < bytes.size(); offset += ControlRecordSize) {
            wellFormed = littleEndianAt(bytes, offset) == StatusMessage &&
                         littleEndianAt(bytes, offset + 4) <= 1;
        }
        FUZZ_CHECK(replies.has_value() == wellFormed);
        FUZZ_CHECK(replies == statusReplies(bytes, questions));
    }
    if (!replies)
        return 0;
    FUZZ_CHECK(replies->size() == questions);
    std::string encoded;
    for (size_t i = 0; i < questions; ++i) {
        const CountdownStatus& status = (*replies)[i];
        encoded += queries[i].asksForWholeStatus()
                       ? encodeWholeStatusReply(status, queries[i].messageNumber)
                       : encodeStatusReply(status);
        checkLine(statusLine(status), status);
        checkJson(statusJson(status), status);
    }
    FUZZ_CHECK(encoded == bytes);
    return 0;
}
