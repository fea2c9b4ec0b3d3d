// What the program tells the address and leak sanitizers in the builds that use them (the
// second test stage); other builds compile nothing from this file.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// Qt's libraries keep no frame pointers, so the fast unwinder stops at their first frame; the
// suppressions below need the frames beneath it. The program is short-lived in the tests, and
// the full unwinder costs it a fraction of a second.
__attribute__((visibility("default"), used)) const char *__asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Qt's D-Bus thread sometimes keeps its thread data, and the messages handed to it, when the
// program ends shortly after the bus was first used (about one run in twenty-five, whatever the
// program did with the bus). The allocation is Qt's own, made when the session bus connection is
// first asked for; nothing of ours is held by it.
__attribute__((visibility("default"), used)) const char *__lsan_default_suppressions() {
    return "leak:QDBusConnection::sessionBus\n"
           "leak:libQt6DBus.so\n";
}

// A leak left out above is no report: without this, the table of suppressions used would still
// be written to the report folder, and the test stage takes anything written there as a failure.
__attribute__((visibility("default"), used)) const char *__lsan_default_options() {
    return "print_suppressions=0";
}

} // extern "C"

#endif
