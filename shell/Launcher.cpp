#include "shell/Launcher.h"

#include "platform/ControlClient.h"
#include "platform/ProgramDirectory.h"
#include "platform/RuntimeDirectory.h"
#include "shell/ControlWords.h"
#include "shell/DialogModule.h"

#include <cstdio>
#include <dlfcn.h>

std::optional<InstancePaths> FindInstancePaths() {
    const std::optional<QByteArray> directory = PrepareRuntimeDirectory();
    if (!directory)
        return std::nullopt;
    return InstancePaths{*directory + "lock", *directory + "control"};
}

int ForwardToRunningDialog(const InstancePaths& paths, const QStringList& arguments) {
    // Nobody listening means no dialog to forward to; that is not an error either.
    SendControlRecords(paths.Socket, ControlRecordsForArguments(arguments));
    return 0;
}

int LoadAndRunDialog(int& argc, char** argv, const QStringList& arguments,
                     const std::optional<InstancePaths>& marker) {
    const std::string directory = ProgramDirectory();
    if (directory.empty()) {
        // A bare file name would make dlopen search the library path for some other file.
        std::fputs("tindravel: cannot find the program's own directory\n", stderr);
        return 1;
    }
    const std::string path = directory + TINDRAVEL_DIALOG_MODULE;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto run =
        module ? reinterpret_cast<RunDialogEntry>(dlsym(module, TINDRAVEL_DIALOG_ENTRY)) : nullptr;
    if (!run) {
        std::fprintf(stderr, "tindravel: cannot load the dialog: %s\n", dlerror());
        return 1;
    }
    // The module stays loaded: Qt's own clean-up at exit runs code from it.
    return run(&argc, argv, &arguments, &marker);
}
