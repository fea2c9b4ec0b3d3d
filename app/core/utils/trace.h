#pragma once
// The program's own time trace, for finding where start-up time goes. Off unless the
// environment variable BREVOLAN_TRACE is set (to anything but "" or "0"); then each mark is
// one line on standard error:
//
//     trace 123456.789 +52.3 [ui] pull: request sent
//
// the time on the system's monotonic clock in milliseconds (comparable with other processes,
// e.g. a server that notes when a request arrived), the time since the first mark, the
// thread, and what happened.

#include <QString>
#include <functional>

class QWidget;

namespace trace {

bool enabled();
// Milliseconds on the monotonic clock (CLOCK_MONOTONIC).
double monotonicMs();
// Writes the line when the trace is on (the text is built by the caller only then when it
// checks enabled() first).
void mark(const char *what);
void mark(const QString &what);
// The calling thread's processor time in milliseconds (CLOCK_THREAD_CPUTIME_ID).
double threadProcessorMs();
// Watches the calling thread's event loop (the UI thread) for `seconds`: every turn that
// held it longer than `thresholdMs` gets a line "ui: event loop held ..." (the marks around
// it tell what held it). Does nothing when the trace is off.
void watchEventLoop(double thresholdMs = 8.0, int seconds = 30);

// Marks the next `times` paints of `widget` with the text `what` gives then (for a scroll
// area, pass its viewport). Does nothing when the trace is off.
void markPaints(QWidget *widget, std::function<QString()> what, int times = 1);

} // namespace trace
