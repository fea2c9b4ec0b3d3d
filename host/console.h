#pragma once
// Process preparation that this platform doesn't need, kept so the start-up keeps its order:
// a program started from a terminal already writes to it, and there is no COM apartment.

namespace host {

// Standard output and error already reach the terminal the program was started from.
inline void attachOrCreateConsole() {}

// The main thread's apartment for the lifetime of the object.
class ComApartment {
public:
    ComApartment() = default;
    ~ComApartment() = default;
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
};

} // namespace host
