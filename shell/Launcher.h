#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// Paths of the single-instance marker and the control socket, when the per-user runtime
// directory is usable.
struct InstancePaths {
    QByteArray Lock;
    QByteArray Socket;
};
std::optional<InstancePaths> FindInstancePaths();

// A second start: forwards the control words to the running dialog and ends. Loads no GUI.
int ForwardToRunningDialog(const InstancePaths& paths, const QStringList& arguments);

// A first start: the dialog as the main window, its control channel (when this start holds
// the marker), the event loop, then the settings saved as the dialog is destroyed.
int RunDialog(int& argc, char** argv, const QStringList& arguments,
              const std::optional<InstancePaths>& marker);
