#pragma once

#include <QString>

// The directory of the running executable (/proc/self/exe, links resolved) with a trailing '/'.
QString ProgramDirectory();
