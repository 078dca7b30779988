#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Control messages a second start forwards to the running dialog.
enum ControlMessage : std::uint32_t {
    MSG_TIMER_END = 2011,
    MSG_TIMER_STOP = 2012,
    MSG_TIMER_RESTART = 2013,
    // Asks for the countdown's state; answered with one reply record of the same number.
    MSG_TIMER_STATUS = 2014,
};

// On the wire: message number, wParam, lParam as three 32-bit little-endian numbers.
struct ControlRecord {
    std::uint32_t Message = 0;
    std::uint32_t WParam = 0;
    std::uint32_t LParam = 0;

    bool operator==(const ControlRecord&) const = default;
};

constexpr std::size_t ControlRecordSize = 12;

std::string EncodeControlRecords(const std::vector<ControlRecord>& records);
// Takes every complete record off the front of buffer, dropping those of unknown message
// numbers; a partial record stays in buffer for the next read.
std::vector<ControlRecord> TakeControlRecords(std::string& buffer);

// The countdown as a status query finds it.
struct CountdownStatus {
    bool Running = false;
    std::int32_t RemainingSeconds = 0;

    bool operator==(const CountdownStatus&) const = default;
};

// The reply to MSG_TIMER_STATUS: the message number again, 1 for running or 0 for stopped, and
// the remaining seconds as a 32-bit two's-complement number.
ControlRecord StatusReplyRecord(const CountdownStatus& status);
// Nothing when the record is no well-formed status reply.
std::optional<CountdownStatus> StatusFromReply(const ControlRecord& record);
// The answers to as many status queries as asked, from the bytes the dialog sent back; nothing
// unless they are exactly that many well-formed replies.
std::optional<std::vector<CountdownStatus>> StatusReplies(std::string bytes, std::size_t questions);
