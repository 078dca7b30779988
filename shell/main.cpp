/*
 * Decides by one attempt at the instance lock whether this process runs the dialog or forwards its
 * arguments, and returns the exit code of that path.
 */
#include "config/CommandLine.h"
#include "platform/InstanceLock.h"
#include "shell/Launcher.h"

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const QStringList arguments = CommandLineArguments(argc, argv);

    // Exactly one start holds the marker; every other start only forwards its control words.
    std::optional<InstancePaths> paths = FindInstancePaths();
    if (paths) {
        switch (InstanceLock::TryAcquire(paths->Lock)) {
        case InstanceLock::Result::HeldByOther:
            return ForwardToRunningDialog(*paths, arguments);
        case InstanceLock::Result::Failed:
            // A failed lock does not stop the dialog: it runs without paths, as when none were
            // found.
            paths.reset();
            break;
        case InstanceLock::Result::Acquired:
            break;
        }
    }
    return LoadAndRunDialog(argc, argv, arguments, paths);
}
