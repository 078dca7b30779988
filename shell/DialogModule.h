#pragma once

#include "shell/Launcher.h"

// The dialog module's file name, beside the executable, and its one entry point.
#define TINDRAVEL_DIALOG_MODULE "tindravel-dialog.so"
#define TINDRAVEL_DIALOG_ENTRY "TindravelRunDialog"

using RunDialogEntry = int (*)(int* argc, char** argv, const QStringList* arguments,
                               const std::optional<InstancePaths>* marker);

// A first start: the dialog as the main window, its control channel (when this start holds
// the marker), the event loop, then the settings saved as the dialog is destroyed.
int RunDialog(int& argc, char** argv, const QStringList& arguments,
              const std::optional<InstancePaths>& marker);
