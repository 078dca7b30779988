#include "launcher/CommandLine.h"
#include "launcher/ControlWords.h"
#include "launcher/InformationText.h"
#include "launcher/Launcher.h"
#include "platform/InstanceLock.h"

#include <clocale>

int main(int argc, char** argv) {
    // Only the character set matters here (the arguments); the dialog module sets the whole
    // locale when the toolkit starts.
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
