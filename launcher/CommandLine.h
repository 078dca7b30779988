#pragma once

#include <string>
#include <vector>

// argv as the process received it, decoded from the locale's character set. Element 0 is the
// program path; empty arguments are dropped, so the numbering never counts them.
std::vector<std::u16string> commandLineArguments(int argc, const char* const* argv);
