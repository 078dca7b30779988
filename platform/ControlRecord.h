#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the running dialog does for a control word.
enum class ControlAction {
    CloseDialog,     // the dialog closes; a second start looks at no word after this one
    StopCountdown,   // a running countdown pauses
    ResumeCountdown, // a paused countdown goes on
    ReportStatus,    // the control channel answers with a status reply; the dialog sees nothing
    AddSeconds,      // the remaining time changes by the word's seconds, running or paused
    // As ReportStatus, answered with the whole status (total, tone start, title, message),
    // which the launcher prints as JSON.
    ReportStatusJson,
    // The control channel answers with the whole status at once and again at each change until
    // the dialog ends; the launcher prints a status line or a JSON line each time.
    WatchStatus,
    WatchStatusJson,
};

// Whether the control channel answers the action itself, with a status reply; the dialog sees
// none of these.
constexpr bool answersStatus(ControlAction action) {
    return action == ControlAction::ReportStatus || action == ControlAction::ReportStatusJson ||
           action == ControlAction::WatchStatus || action == ControlAction::WatchStatusJson;
}

// Whether its answers go on until the dialog ends; a second start looks at no word after it.
constexpr bool watchesStatus(ControlAction action) {
    return action == ControlAction::WatchStatus || action == ControlAction::WatchStatusJson;
}

// One word of the control vocabulary: as users type it, its message number on the wire, and
// what the dialog does. A word that takes seconds is typed as its text, '=' and an integer
// ("timer=add=60"). The launcher's parser, the requests the channel takes and the dialog's
// dispatch all come from ControlWords below; a new word is a row there and a case in the
// dialog's dispatch.
struct ControlWord {
    std::string_view text;
    std::uint32_t messageNumber;
    ControlAction action;
    bool takesSeconds = false;
};

inline constexpr ControlWord ControlWords[] = {
    {"timer=end", 2011, ControlAction::CloseDialog},
    {"timer=stop", 2012, ControlAction::StopCountdown},
    {"timer=restart", 2013, ControlAction::ResumeCountdown},
    {"timer=status", 2014, ControlAction::ReportStatus},
    {"timer=add", 2015, ControlAction::AddSeconds, true},
    {"timer=status=json", 2016, ControlAction::ReportStatusJson},
    {"timer=watch", 2017, ControlAction::WatchStatus},
    {"timer=watch=json", 2018, ControlAction::WatchStatusJson},
};

// The row of a message number; nothing for a number no word has.
constexpr const ControlWord* findControlWord(std::uint32_t messageNumber) {
    for (const ControlWord& word : ControlWords) {
        if (word.messageNumber == messageNumber)
            return &word;
    }
    return nullptr;
}

// The message number of the word that does `action`.
constexpr std::uint32_t messageNumberOf(ControlAction action) {
    for (const ControlWord& word : ControlWords) {
        if (word.action == action)
            return word.messageNumber;
    }
    return 0;
}

// Requests and replies alike travel as three 32-bit little-endian numbers.
constexpr std::size_t ControlRecordSize = 12;
// The requests the dialog takes from one connection before it hangs up; a second start with
// more words opens another connection for the rest.
constexpr std::size_t MaxRecordsPerConnection = 64;

// What a second start asks of the running dialog for one word: the word's message number, the
// mark every request carries, and the word's value.
struct ControlRequest {
    // What a second start writes as the mark, and as the value of a word that takes none; the
    // dialog acts on no request that carries anything else there.
    static constexpr std::uint32_t Mark = 1;
    // A word's seconds as the value: a 32-bit two's-complement number within this many of 0
    // (the most the time text shows); -2^31, which has no opposite, is refused.
    static constexpr std::int32_t MaxSeconds = 2147483647;

    std::uint32_t messageNumber = 0;
    std::uint32_t mark = Mark;
    std::uint32_t value = Mark;

    static ControlRequest forWord(const ControlWord& word, std::int32_t seconds = 0);

    const ControlWord* word() const { return findControlWord(messageNumber); }
    // Any word the control channel answers with a status reply (answersStatus).
    bool isStatusQuery() const;
    // A status query answered with the whole status, not only the state and the seconds.
    bool asksForWholeStatus() const;
    bool isWatch() const;
    // A known word with the mark and the value that word carries: the dialog acts on nothing
    // else.
    bool isWellFormed() const;
    // The seconds of a word that takes them.
    std::int32_t seconds() const { return static_cast<std::int32_t>(value); }
    // The word as a user types it ("timer=add=-30"); empty for a number no word has.
    std::string wordText() const;

    bool operator==(const ControlRequest&) const = default;
};

std::string encodeControlRequests(const std::vector<ControlRequest>& requests);
// Takes every complete request off the front of buffer, dropping those whose message number no
// control word has; a partial one stays in buffer for the next read.
std::vector<ControlRequest> takeControlRequests(std::string& buffer);

// The countdown as a status query finds it, and what the dialog's reply carries. The plain
// reply carries the state and the remaining seconds; the whole one all of it.
struct CountdownStatus {
    // Each text is cut to this many bytes, at a character's start, on the wire.
    static constexpr std::size_t MaxTextBytes = 16384;

    bool running = false;
    std::int32_t remainingSeconds = 0;
    std::int32_t totalSeconds = 0;
    std::int32_t beepStartSeconds = 0; // tones play while fewer seconds than these are left
    std::string title = {};            // UTF-8, as the window's title
    std::string message = {};          // UTF-8, as shown: line breaks as LF, no '&' markers

    bool operator==(const CountdownStatus&) const = default;
};

// The plain reply to a status query: the query's message number again, 1 while the countdown
// runs and 0 while it is paused, and the remaining seconds as a 32-bit two's-complement number.
std::string encodeStatusReply(const CountdownStatus& status);
// The whole reply to `query` (one that asksForWholeStatus): the plain reply's record with the
// query's own number; a record of the total, the tone start and the title's size in bytes; the
// title; the message's size as a 32-bit number; the message. Texts longer than
// MaxTextBytes are cut.
std::string encodeWholeStatusReply(const CountdownStatus& status, std::uint32_t query);

// One reply to `query` taken off the front of buffer.
struct StatusReplyTaken {
    enum class Result { Taken, Incomplete, Malformed };
    Result result = Result::Incomplete;
    CountdownStatus status;
};
// Takes the reply to `query` off the front of buffer when it is all there; leaves the buffer as
// it is when it is not yet, or when it can be no reply to that query.
StatusReplyTaken takeStatusReply(std::string& buffer, const ControlRequest& query);

// The answers to the status queries among `requests`, in order, from the bytes the dialog sent
// back; nothing unless they are exactly one well-formed reply to each.
std::optional<std::vector<CountdownStatus>>
statusReplies(std::string bytes, const std::vector<ControlRequest>& requests);
// The same for as many plain status queries as `questions`.
std::optional<std::vector<CountdownStatus>> statusReplies(const std::string& bytes,
                                                          std::size_t questions);
