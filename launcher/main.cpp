#include "launcher/CommandLine.h"
#include "launcher/ControlWords.h"
#include "launcher/InformationText.h"
#include "launcher/Launcher.h"
#include "platform/InstanceLock.h"

#include <clocale>

namespace {

bool anyArgumentBeyondAscii(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* byte = argv[i]; *byte; ++byte) {
            if (static_cast<unsigned char>(*byte) >= 0x80)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Only the character set matters here, and only for arguments beyond ASCII, which every
    // locale's character set reads alike: a second start with plain words does without loading
    // the locale, most of what it would cost beyond starting at all. The dialog module sets the
    // whole locale when the toolkit starts.
    if (anyArgumentBeyondAscii(argc, argv))
        std::setlocale(LC_CTYPE, "");
    std::vector<std::u16string> arguments = commandLineArguments(argc, argv);
    // Answered before the runtime directory is even looked for: these touch nothing.
    if (const std::optional<std::string> text = informationText(arguments))
        return printInformation(*text);
    DialogLaunch launch{argc > 0 && argv[0] ? argv[0] : "tindravel", std::move(arguments),
                        findInstancePaths()};
    const std::vector<ControlRequest> requests = controlRequestsForArguments(launch.arguments);

    // A status query or a watch asks a running dialog and never starts one.
    if (asksToWatch(requests))
        return watchStatus(launch.paths, requests);
    if (asksForStatus(requests))
        return reportStatus(launch.paths, requests);
    // Exactly one start holds the lock; every other start only forwards its control words.
    if (launch.paths) {
        switch (InstanceLock::tryAcquire(launch.paths->lock)) {
        case InstanceLock::Result::HeldByOther:
            return forwardToRunningDialog(*launch.paths, requests);
        case InstanceLock::Result::Failed:
            reportNoLock(launch.paths->lock);
            launch.paths.reset();
            break;
        case InstanceLock::Result::Acquired:
            break;
        }
    }
    return loadAndRunDialog(std::move(launch));
}
