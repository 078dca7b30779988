#include "launcher/StatusJson.h"

#include "launcher/StatusLine.h"

#include <cstdio>

namespace {

// The length of the strict UTF-8 sequence at the start of text (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0) {
            json += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (c == '\t') {
            json += "\\t";
        } else if (c == '\r') {
            json += "\\r";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    json += '"';
    return json;
}

int remainingPercentage(std::int32_t remainingSeconds, std::int32_t totalSeconds) {
    if (remainingSeconds <= 0)
        return 0;
    if (totalSeconds <= 0)
        return 100;
    const std::int64_t percent = std::int64_t(remainingSeconds) * 100 / totalSeconds;
    return percent > 100 ? 100 : int(percent);
}

std::string statusJson(const CountdownStatus& status) {
    const std::string state = jsonString(status.running ? "running" : "stopped");
    std::string classes = "[" + state;
    if (status.remainingSeconds < status.beepStartSeconds)
        classes += ",\"ending\"";
    classes += "]";
    return "{\"text\":" + jsonString(timeText(status.remainingSeconds)) + ",\"alt\":" + state +
           ",\"tooltip\":" + jsonString(status.title + '\n' + status.message) +
           ",\"class\":" + classes + ",\"percentage\":" +
           std::to_string(remainingPercentage(status.remainingSeconds, status.totalSeconds)) +
           ",\"state\":" + state + ",\"remaining\":" + std::to_string(status.remainingSeconds) +
           ",\"total\":" + std::to_string(status.totalSeconds) + "}\n";
}
