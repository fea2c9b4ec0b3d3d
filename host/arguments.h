#pragma once
// The program's own arguments as handed to the application: without the program path,
// each as UTF-8 text.

#include <string>
#include <vector>

namespace host {

// Longest argument passed on, in UTF-16 units; a longer one is cut to this length.
inline constexpr int kMaxArgumentUnits = 0x7FFF;

// One argument as UTF-8: an empty text when it is absent, is not valid UTF-8, or would
// leave half of a surrogate pair after being cut to kMaxArgumentUnits.
std::string argumentToUtf8(const char *raw);

// Arguments 1 to argc-1, converted one by one, in their order.
std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv);

} // namespace host
