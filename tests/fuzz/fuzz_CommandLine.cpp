// The command line as the launcher reads it: the input is argv, its strings separated by NUL
// bytes, decoded in the C locale (UTF-8), then turned into the control records a second start
// forwards. Checked against a strict UTF-8 decoder written here, which gives one U+FFFD for each
// byte that starts no valid sequence, and against the control words read independently.
#include "launcher/CommandLine.h"
#include "launcher/ControlWords.h"
#include "platform/LocaleText.h"

#include "FuzzSupport.h"

#include <optional>
#include <string_view>

namespace {

std::u16string decodeReference(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        char32_t point = 0;
        const size_t length =
            utf8SequenceAt(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), point);
        if (length == 0) {
            text.push_back(u'\uFFFD');
            bytes.remove_prefix(1);
            continue;
        }
        if (point >= 0x10000) {
            text.push_back(char16_t(0xD800 + ((point - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            text.push_back(char16_t(point));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

// The seconds of "timer=add=N", read here by the integer rule's own description: blanks, a
// sign, then decimal digits within 32 signed bits, or 1 to 8 hexadecimal digits after "$", "x"
// or "0x" in either case taken as 32 bits of two's complement; within 2^31 - 1 either way.
std::optional<std::int64_t> addedSeconds(std::u16string_view word) {
    constexpr std::u16string_view prefix = u"timer=add=";
    if (word.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::u16string_view text = word.substr(prefix.size());
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == u'-';
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+'))
        text.remove_prefix(1);
    int base = 10;
    for (std::u16string_view mark : {u"0x", u"0X", u"$", u"x", u"X"}) {
        if (text.substr(0, mark.size()) == mark) {
            text.remove_prefix(mark.size());
            base = 16;
            break;
        }
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFll) // beyond every range; more digits only add to it
            return std::nullopt;
    }
    if (base == 16) {
        value = std::int32_t(std::uint32_t(negative ? 0u - std::uint32_t(value) : value));
    } else if (negative) {
        value = -value;
    }
    if (value > 2147483647 || value < -2147483647)
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(localeCharset() == "UTF-8"); // the C locale, which the program reads as UTF-8
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // NUL-terminated strings as the kernel hands them over; the last one ends with the input.
    const std::string block = std::string(reinterpret_cast<const char*>(data), size);
    std::vector<const char*> argv;
    for (size_t start = 0; start <= block.size() && argv.size() < 64;) {
        argv.push_back(block.c_str() + start);
        start += std::char_traits<char>::length(block.c_str() + start) + 1;
    }

    const std::vector<std::u16string> arguments =
        commandLineArguments(static_cast<int>(argv.size()), argv.data());
    std::vector<std::u16string> expected{decodeReference(argv[0])};
    for (size_t i = 1; i < argv.size(); ++i) {
        if (argv[i][0] != '\0')
            expected.push_back(decodeReference(argv[i]));
    }
    FUZZ_CHECK(arguments == expected);

    // The control words, matched exactly, stop at "timer=end".
    std::vector<std::uint32_t> messages;
    std::vector<std::uint32_t> values;
    for (size_t i = 1; i < expected.size(); ++i) {
        const std::u16string_view word = expected[i];
        values.push_back(1);
        if (const std::optional<std::int64_t> seconds = addedSeconds(word)) {
            messages.push_back(AddMessage);
            values.back() = std::uint32_t(*seconds);
        } else if (word == u"timer=stop")
            messages.push_back(StopMessage);
        else if (word == u"timer=restart")
            messages.push_back(RestartMessage);
        else if (word == u"timer=status")
            messages.push_back(StatusMessage);
        else if (word == u"timer=end")
            messages.push_back(EndMessage);
        values.resize(messages.size());
        if (!messages.empty() && messages.back() == EndMessage)
            break;
    }
    const std::vector<ControlRequest> records = controlRequestsForArguments(arguments);
    FUZZ_CHECK(records.size() == messages.size());
    bool status = false;
    for (size_t i = 0; i < records.size(); ++i) {
        FUZZ_CHECK(records[i] == (ControlRequest{messages[i], 1, values[i]}));
        status = status || messages[i] == StatusMessage;
    }
    FUZZ_CHECK(asksForStatus(records) == status);
    return 0;
}
