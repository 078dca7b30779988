#pragma once

#include <functional>

// What the program does when the X server goes away under it (an X11 logout, a killed server):
// Qt's X11 platform then says one warning and ends the process with exit(1), from inside the
// event loop and with no signal or event the program could take. From the call on, the first
// message the toolkit gives on the main thread after its connection to the X server broke runs
// lastWork first: the dialog and the toolkit are still whole then, the window is not needed to
// save the settings, and the program ends with exit code 1 right after, whatever the toolkit
// would do next. Outside X11 it does nothing.
void onDisplayLoss(std::function<void()> lastWork);
// Once what lastWork refers to is gone: the toolkit's own end after a loss is left to it.
void forgetDisplayLoss();

// Whether the X server has gone away: no window can show, not even an error box.
bool isDisplayLost();
