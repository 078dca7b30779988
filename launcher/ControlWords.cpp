/*
 * Translates between command-line words and control records, both ways through the shared word
 * table. Arguments become records first; the status check and the lookup of a record's word then
 * work on those records.
 */
#include "launcher/ControlWords.h"

#include <algorithm>

namespace {

// Code unit for code unit: the words are ASCII, and nothing else matches them.
bool Matches(const std::u16string& argument, std::string_view word) {
    // Passing both ends compares the lengths too, so "timer=stopx" does not match "timer=stop".
    return std::equal(argument.begin(), argument.end(), word.begin(), word.end(),
                      [](char16_t unit, char letter) { return unit == char16_t(letter); });
}

} // namespace

std::vector<ControlRecord>
ControlRecordsForArguments(const std::vector<std::u16string>& arguments) {
    std::vector<ControlRecord> records;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const auto word = std::find_if(
            std::begin(ControlWords), std::end(ControlWords),
            [&](const ControlWord& candidate) { return Matches(arguments[i], candidate.Text); });
        if (word == std::end(ControlWords))
            continue;
        records.push_back({word->Message});
        // The closing word's own record is already added: "timer=end timer=status" gives one
        // record, and AsksForStatus then finds no query.
        if (word->Action == ControlAction::CloseDialog)
            break;
    }
    return records;
}

bool AsksForStatus(const std::vector<ControlRecord>& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const ControlRecord& record) { return IsStatusQuery(record.Message); });
}

std::string_view ControlWordOf(const ControlRecord& record) {
    const ControlWord* word = FindControlWord(record.Message);
    // A message without a word gives an empty view.
    return word ? word->Text : std::string_view();
}
