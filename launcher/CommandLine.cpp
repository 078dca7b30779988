#include "launcher/CommandLine.h"

#include "platform/LocaleText.h"

#include <algorithm>
#include <cstring>
#include <langinfo.h>

namespace {
// In a UTF-8 or ASCII locale an argument of ASCII bytes reads as those characters, so it needs
// no converter: opening one loads a character-set module, most of a second start's work.
bool asciiReadsAsIs() {
    const char* codeset = nl_langinfo(CODESET);
    return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

std::u16string decode(std::string_view bytes, bool asciiAsIs) {
    if (asciiAsIs && std::all_of(bytes.begin(), bytes.end(),
                                 [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return std::u16string(bytes.begin(), bytes.end());
    return decodeLocaleBytes(bytes).text;
}
} // namespace

std::vector<std::u16string> commandLineArguments(int argc, const char* const* argv) {
    const bool asciiAsIs = asciiReadsAsIs();
    std::vector<std::u16string> arguments;
    // Element 0 is always the program path, even an empty one, so an option can never slide
    // into its place and be ignored.
    arguments.push_back(argc > 0 && argv[0] ? decode(argv[0], asciiAsIs) : std::u16string());
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || argv[i][0] == '\0')
            continue;
        arguments.push_back(decode(argv[i], asciiAsIs));
    }
    return arguments;
}
