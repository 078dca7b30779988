#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Control messages a second start forwards to the running dialog.
enum ControlMessage : std::uint32_t {
    MSG_TIMER_END = 2011,
    MSG_TIMER_STOP = 2012,
    MSG_TIMER_RESTART = 2013,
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
