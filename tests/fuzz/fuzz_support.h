#pragma once
// What the fuzz harnesses share. Each harness (one file of this folder) defines
// LLVMFuzzerTestOneInput and checks the sound behaviour of one reader of outside bytes, not
// only that it survives: libFuzzer runs it in the fuzz build (scripts/fuzz), and the replay
// program (replay_main.cpp) feeds it the stored inputs under ctest.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

// The application object that threads, event loops and the database's worker need; made
// once, on first use (the replay program makes its own first).
void ensureApplication();

// Ends the process with `what` on standard error: libFuzzer keeps the input as a crash, the
// replay fails and names the input.
[[noreturn]] void fail(const char *what);
inline void check(bool condition, const char *what) {
    if (!condition) fail(what);
}

// The input as bytes (a copy).
inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The deepest nesting of arrays and objects in a JSON text, counted outside strings, read
// independently of the JSON library (a text that is no JSON is counted all the same); the root
// object or list is level 1.
std::size_t nestingDepth(std::string_view text);

// Whether the program must accept the text as JSON from outside: the library's grammar (its
// acceptor, which keeps no values), no NUL byte (no JSON text holds one; the library would stop
// reading there) and nesting within json::kMaxDepth.
bool acceptable(std::string_view text);
inline bool acceptable(const QByteArray &text) { return acceptable(std::string_view(text.constData(), size_t(text.size()))); }

} // namespace fuzz
