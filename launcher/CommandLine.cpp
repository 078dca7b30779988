#include "launcher/CommandLine.h"

#include "platform/LocaleText.h"

std::vector<std::u16string> CommandLineArguments(int argc, const char* const* argv) {
    std::vector<std::u16string> arguments;
    // Element 0 is always the program path, even an empty one, so an option can never slide
    // into its place and be ignored.
    arguments.push_back(argc > 0 && argv[0] ? DecodeLocaleBytes(argv[0]).Text : std::u16string());
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || argv[i][0] == '\0')
            continue;
        arguments.push_back(DecodeLocaleBytes(argv[i]).Text);
    }
    return arguments;
}
