#pragma once

// Standard error belongs to the program's own lines ("tindravel: ..."). From the call on, what
// the toolkit and the libraries under it say (a runtime folder it had to make up, a font
// without shaping tables) goes to the debug category "tindravel.toolkit", which is off unless
// QT_LOGGING_RULES turns it on ("tindravel.toolkit.debug=true"). Messages of the program's own
// categories ("tindravel.*") and fatal ones pass unchanged to the handler in place before.
void routeToolkitMessages();
