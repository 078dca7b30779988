#include "config/CommandLine.h"

#include "platform/LocaleCodec.h"

QStringList CommandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    // Element 0 is always the program path, even an empty one, so an option can never slide
    // into its place and be ignored.
    arguments.append(argc > 0 && argv[0] ? DecodeLocaleText(QByteArrayView(argv[0])).Text
                                         : QString());
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || argv[i][0] == '\0')
            continue;
        arguments.append(DecodeLocaleText(QByteArrayView(argv[i])).Text);
    }
    return arguments;
}
