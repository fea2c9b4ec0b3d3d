#pragma once
// What the fuzz harnesses share. Each harness (one file of this folder) defines
// LLVMFuzzerTestOneInput and checks the sound behaviour of one reader of outside bytes, not
// only that it survives: libFuzzer runs it in the fuzz build (scripts/fuzz), and the replay
// program (replay_main.cpp) feeds it the stored inputs under ctest.

#include <QByteArray>

#include "core/json.h"
#include <cstddef>
#include <cstdint>
#include <optional>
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

// What a reader of replies (json::Texts::Bounded) must make of a tree read with its texts whole,
// worked out here from the rule rather than by the parser: every text as json::boundText leaves
// it, except the text of a key member (json::isKeyMember; an element of a list under one too),
// which stays whole when bounding leaves it and is null otherwise; member names as boundText
// leaves them. `holdsKeys`: the root is such a key. None when two names of one object come out
// the same once bounded (which of them wins then depends on their order in the text, which the
// tree no longer tells).
std::optional<Json> boundedAsReply(const Json &whole, bool holdsKeys = false);
// Whether every text and member name in `value` is as json::boundText leaves it.
bool allBounded(const Json &value);

} // namespace fuzz
