#pragma once

#include <optional>
#include <string>
#include <vector>

// "--help" and "--version", the two arguments the program answers by itself: the usage or the
// version line for the first of them among arguments 1 to the last, nothing when neither is
// there. Every other argument is left to the dialog and the control words.
std::optional<std::string> informationText(const std::vector<std::u16string>& arguments);
