#include "launcher/Launcher.h"

#include "launcher/StatusLine.h"
#include "platform/ControlClient.h"
#include "platform/ProgramDirectory.h"
#include "platform/RuntimeDirectory.h"

#include <cstdio>
#include <dlfcn.h>

std::optional<InstancePaths> FindInstancePaths() {
    const std::optional<std::string> directory = PrepareRuntimeDirectory();
    if (!directory)
        return std::nullopt;
    return InstancePaths{*directory + "lock", *directory + "control"};
}

int ForwardToRunningDialog(const InstancePaths& paths, const std::vector<ControlRecord>& records) {
    // Nobody listening means no dialog to forward to; that is not an error either.
    SendControlRecords(paths.Socket, records);
    return 0;
}

int ReportStatus(const std::optional<InstancePaths>& paths,
                 const std::vector<ControlRecord>& records) {
    if (!paths)
        return 1;
    const std::optional<std::vector<CountdownStatus>> replies =
        AskControlStatus(paths->Socket, records);
    if (!replies)
        return 1;
    for (const CountdownStatus& status : *replies)
        std::fputs(StatusLine(status).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int LoadAndRunDialog(DialogLaunch launch) {
    const std::string directory = ProgramDirectory();
    if (directory.empty()) {
        // A bare file name would make dlopen search the library path for some other file.
        std::fputs("tindravel: cannot find the program's own directory\n", stderr);
        return 1;
    }
    // The directory stays the file system's bytes, whatever the locale makes of them.
    const std::string path = directory + TINDRAVEL_DIALOG_MODULE;
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto run =
        module ? reinterpret_cast<DialogEntry>(dlsym(module, TINDRAVEL_DIALOG_ENTRY)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "tindravel: cannot load the dialog: %s\n", dlerror());
        return 1;
    }
    // The module stays loaded: the GUI toolkit's own clean-up at exit runs code from it.
    return run(launch);
}
