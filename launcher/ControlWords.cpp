/*
 * Turns command-line arguments into control requests. Each argument is tried against the
 * ControlWords table through requestFor, and the first word that fits supplies its one request.
 * The two query functions then inspect the finished list.
 */
#include "launcher/ControlWords.h"

#include "platform/IntegerRule.h"

#include <algorithm>

namespace {

// Code unit for code unit: the words are ASCII, and nothing else matches them.
bool matches(std::u16string_view argument, std::string_view word) {
    // The four-iterator form also compares lengths, so a mere beginning of a word does not match.
    return std::equal(argument.begin(), argument.end(), word.begin(), word.end(),
                      [](char16_t unit, char letter) { return unit == char16_t(letter); });
}

// The request an argument stands for with this word, if it does.
std::optional<ControlRequest> requestFor(std::u16string_view argument, const ControlWord& word) {
    if (!word.takesSeconds) {
        if (matches(argument, word.text))
            return ControlRequest::forWord(word);
        return std::nullopt;
    }
    // Counts the '=' too: for a text of 9 units the prefix is 10, index 9 must hold '=' and the
    // number starts at index 10. The size test comes first because the later substr and index rely
    // on it.
    const std::size_t prefix = word.text.size() + 1;
    if (argument.size() < prefix || !matches(argument.substr(0, prefix - 1), word.text) ||
        argument[prefix - 1] != u'=')
        return std::nullopt;
    const std::optional<std::int32_t> seconds = integerFromText(argument.substr(prefix));
    if (!seconds || *seconds < -ControlRequest::MaxSeconds)
        return std::nullopt;
    return ControlRequest::forWord(word, *seconds);
}

} // namespace

std::vector<ControlRequest>
controlRequestsForArguments(const std::vector<std::u16string>& arguments) {
    std::vector<ControlRequest> requests;
    for (size_t i = 1; i < arguments.size(); ++i) {
        for (const ControlWord& word : ControlWords) {
            const std::optional<ControlRequest> request = requestFor(arguments[i], word);
            if (!request)
                continue;
            requests.push_back(*request);
            break;
        }
        // Looking at the last request is enough, since an earlier one of this kind would already
        // have ended the loop.
        if (!requests.empty() && (requests.back().word()->action == ControlAction::CloseDialog ||
                                  requests.back().isWatch()))
            break;
    }
    return requests;
}

bool asksToWatch(const std::vector<ControlRequest>& requests) {
    // A watch ends the scan above, so it can only be the last request.
    return !requests.empty() && requests.back().isWatch();
}

bool asksForStatus(const std::vector<ControlRequest>& requests) {
    return std::any_of(requests.begin(), requests.end(),
                       [](const ControlRequest& request) { return request.isStatusQuery(); });
}
