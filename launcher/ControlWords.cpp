#include "launcher/ControlWords.h"

std::vector<ControlRecord>
ControlRecordsForArguments(const std::vector<std::u16string>& arguments) {
    std::vector<ControlRecord> records;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::u16string& word = arguments[i];
        if (word == u"timer=stop") {
            records.push_back({MSG_TIMER_STOP, 1, 1});
        } else if (word == u"timer=restart") {
            records.push_back({MSG_TIMER_RESTART, 1, 1});
        } else if (word == u"timer=status") {
            records.push_back({MSG_TIMER_STATUS, 1, 1});
        } else if (word == u"timer=end") {
            records.push_back({MSG_TIMER_END, 1, 1});
            break;
        }
    }
    return records;
}

bool AsksForStatus(const std::vector<ControlRecord>& records) {
    for (const ControlRecord& record : records) {
        if (record.Message == MSG_TIMER_STATUS)
            return true;
    }
    return false;
}

const char* ControlWordOf(const ControlRecord& record) {
    switch (record.Message) {
    case MSG_TIMER_STOP:
        return "timer=stop";
    case MSG_TIMER_RESTART:
        return "timer=restart";
    case MSG_TIMER_STATUS:
        return "timer=status";
    case MSG_TIMER_END:
        return "timer=end";
    }
    return "";
}
