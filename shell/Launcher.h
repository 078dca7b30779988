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

// A first start: loads the dialog module from the program directory and runs the dialog.
// The GUI toolkit comes with the module, so a second start never pays for loading it.
int LoadAndRunDialog(int& argc, char** argv, const QStringList& arguments,
                     const std::optional<InstancePaths>& marker);
