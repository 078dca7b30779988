#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the running dialog does for a control word.
enum class ControlAction {
    CloseDialog,      // the dialog closes; a second start looks at no word after this one
    StopCountdown,    // a running countdown pauses
    RestartCountdown, // a paused countdown goes on
    ReportStatus,     // the control channel answers with a status reply; the dialog sees nothing
};

// One word of the control vocabulary: as users type it, its message number on the wire, and
// what the dialog does. The launcher's parser, the records the channel takes and the dialog's
// dispatch all come from ControlWords below; a new word is a row there and a case in the
// dialog's dispatch.
struct ControlWord {
    std::string_view Text;
    std::uint32_t Message;
    ControlAction Action;
};

inline constexpr ControlWord ControlWords[] = {
    {"timer=end", 2011, ControlAction::CloseDialog},
    {"timer=stop", 2012, ControlAction::StopCountdown},
    {"timer=restart", 2013, ControlAction::RestartCountdown},
    {"timer=status", 2014, ControlAction::ReportStatus},
};

// The row of a message number; nothing for a number no word has.
constexpr const ControlWord* FindControlWord(std::uint32_t message) {
    for (const ControlWord& word : ControlWords) {
        if (word.Message == message)
            return &word;
    }
    return nullptr;
}

// The message number of the word that does `action`.
constexpr std::uint32_t MessageOf(ControlAction action) {
    for (const ControlWord& word : ControlWords) {
        if (word.Action == action)
            return word.Message;
    }
    return 0;
}

// Whether a record asks for the countdown's state: answered by the channel, never handed on.
constexpr bool IsStatusQuery(std::uint32_t message) {
    const ControlWord* word = FindControlWord(message);
    return word && word->Action == ControlAction::ReportStatus;
}

// On the wire: the message number and two parameters, as three 32-bit little-endian numbers.
struct ControlRecord {
    // What a second start writes in both parameters of every request; the dialog acts on no
    // request that carries anything else.
    static constexpr std::uint32_t RequestParameter = 1;

    std::uint32_t Message = 0;
    // A request's first parameter (RequestParameter); in a status reply, 1 while the countdown
    // runs and 0 while it is paused.
    std::uint32_t Flag = RequestParameter;
    // A request's second parameter (RequestParameter); in a status reply, the remaining
    // seconds as a 32-bit two's-complement number.
    std::uint32_t Number = RequestParameter;

    // Whether both parameters are what a second start writes.
    bool IsWellFormedRequest() const {
        return Flag == RequestParameter && Number == RequestParameter;
    }

    bool operator==(const ControlRecord&) const = default;
};

constexpr std::size_t ControlRecordSize = 12;
// The records the dialog takes from one connection before it hangs up; a second start with
// more words opens another connection for the rest.
constexpr std::size_t MaxRecordsPerConnection = 64;

std::string EncodeControlRecords(const std::vector<ControlRecord>& records);
// Takes every complete record off the front of buffer, dropping those whose message number no
// control word has; a partial record stays in buffer for the next read.
std::vector<ControlRecord> TakeControlRecords(std::string& buffer);

// The countdown as a status query finds it.
struct CountdownStatus {
    bool Running = false;
    std::int32_t RemainingSeconds = 0;

    bool operator==(const CountdownStatus&) const = default;
};

// The reply to a status query: the query's message number again, the running flag and the
// remaining seconds.
ControlRecord StatusReplyRecord(const CountdownStatus& status);
// Nothing when the record is no well-formed status reply.
std::optional<CountdownStatus> StatusFromReply(const ControlRecord& record);
// The answers to as many status queries as asked, from the bytes the dialog sent back; nothing
// unless they are exactly that many well-formed replies.
std::optional<std::vector<CountdownStatus>> StatusReplies(std::string bytes, std::size_t questions);
