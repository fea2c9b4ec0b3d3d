#pragma once
// The entry point the host resolves in data/app.so: it receives the registered platform
// services and the program's arguments (UTF-8, without the program path) and returns the
// root view, which the host makes the child that fills its window. nullptr: no view.

class QWidget;

namespace platform {
struct Services;
}

#define BREVOLAN_APP_ENTRY "brevolan_app_main"

extern "C" {
typedef QWidget *(*BrevolanAppEntry)(platform::Services *services, int argc, const char *const *argv);
}
