/*
 * Gives the harnesses their way to fail and a second reading of JSON to hold the parser against.
 * acceptable() joins a NUL scan, nestingDepth() and the library's grammar check into one verdict
 * on raw text. boundedAsReply() and allBounded() walk a parsed tree recursively and report by
 * return value, leaving it to the caller to fail.
 */
#include "fuzz_support.h"

#include "core/json.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive the call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv); // lives as long as the process
    (void)app;
}

void fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

std::size_t nestingDepth(std::string_view text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer with nothing open is ignored, as the unsigned depth would wrap: "][" gives
            // 1.
            --depth;
        }
    }
    return deepest;
}

bool acceptable(std::string_view text) {
    return text.find('\0') == std::string_view::npos && nestingDepth(text) <= std::size_t(json::kMaxDepth) &&
           Json::accept(text.begin(), text.end());
}

std::optional<Json> boundedAsReply(const Json &whole, bool holdsKeys) {
    if (whole.is_string()) {
        std::string text = whole.get<std::string>();
        const bool changed = json::boundText(text);
        // A shortened key would be a different key, so none is kept.
        if (holdsKeys && changed) return Json(nullptr);
        return Json(text);
    }
    if (whole.is_array()) {
        Json out = Json::array();
        for (const Json &e : whole) {
            std::optional<Json> b = boundedAsReply(e, holdsKeys);
            if (!b) return std::nullopt;
            out.push_back(std::move(*b));
        }
        return out;
    }
    if (whole.is_object()) {
        Json out = Json::object();
        for (auto it = whole.begin(); it != whole.end(); ++it) {
            std::string name = it.key();
            json::boundText(name);
            if (out.contains(name)) return std::nullopt;
            // Each member's bounded name sets the flag afresh; an object inside a key list does
            // not inherit it.
            std::optional<Json> b = boundedAsReply(it.value(), json::isKeyMember(name));
            if (!b) return std::nullopt;
            out[name] = std::move(*b);
        }
        return out;
    }
    return whole;
}

bool allBounded(const Json &value) {
    if (value.is_string()) return json::isBounded(value.get_ref<const std::string &>());
    if (value.is_array()) return std::all_of(value.begin(), value.end(), [](const Json &e) { return allBounded(e); });
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!json::isBounded(it.key()) || !allBounded(it.value())) return false;
    }
    // Numbers, booleans and null hold no text, and empty lists and objects pass too.
    return true;
}

} // namespace fuzz
