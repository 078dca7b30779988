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
    std::vector<std::u16string> arguments = CommandLineArguments(argc, argv);
    // Answered before the runtime directory is even looked for: these touch nothing.
    if (const std::optional<std::string> text = InformationText(arguments))
        return PrintInformation(*text);
    DialogLaunch launch{argc > 0 && argv[0] ? argv[0] : "tindravel", std::move(arguments),
                        FindInstancePaths()};
    const std::vector<ControlRequest> requests = controlRequestsForArguments(launch.Arguments);

    // A status query asks a running dialog and never starts one.
    if (asksForStatus(requests))
        return ReportStatus(launch.Paths, requests);
    // Exactly one start holds the lock; every other start only forwards its control words.
    if (launch.Paths) {
        switch (InstanceLock::TryAcquire(launch.Paths->Lock)) {
        case InstanceLock::Result::HeldByOther:
            return ForwardToRunningDialog(*launch.Paths, requests);
        case InstanceLock::Result::Failed:
            ReportNoLock(launch.Paths->Lock);
            launch.Paths.reset();
            break;
        case InstanceLock::Result::Acquired:
            break;
        }
    }
    return LoadAndRunDialog(std::move(launch));
}
