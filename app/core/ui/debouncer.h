#pragma once
// A search that waits for the user to stop typing: every edit the user makes in the field
// (QLineEdit::textEdited) restarts the wait, and when it runs out `fire` gets the field's text.
// A text the program sets (setText, clear) never starts a search.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QLineEdit;

namespace ui {

class Debouncer : public QObject {
    Q_OBJECT
public:
    using Fire = std::function<void(const QString &text)>;

    // Lives as long as `field`.
    Debouncer(QLineEdit *field, int delayMs, Fire fire);

    bool isPending() const { return m_timer.isActive() || m_dueAt.has_value(); }
    // Runs a waiting search now (nothing when none waits).
    void flush();
    // Starts the wait as an edit by the user does (a clear button that empties the field).
    void restart();
    // Drops a waiting search.
    void cancel();
    int delayMs() const { return m_timer.interval(); }

private:
    friend class DebounceClock;
    void fire();

    QPointer<QLineEdit> m_field;
    Fire m_fire;
    QTimer m_timer;
    std::optional<qint64> m_dueAt; // on a DebounceClock: when the wait ends
};

// The time of every debouncer while it lives, moved on by hand: a wait ends when the clock
// has been moved past it, never by itself, however slow the machine. For tests; without one
// the waits run on the event loop's timers. One at a time.
class DebounceClock {
public:
    DebounceClock();
    ~DebounceClock(); // waits still running on it are dropped
    DebounceClock(const DebounceClock &) = delete;
    DebounceClock &operator=(const DebounceClock &) = delete;

    // Moves the clock on by `ms`; the waits that end meanwhile fire, the earliest first.
    void advance(int ms);

private:
    friend class Debouncer;
    static DebounceClock *s_current;
    qint64 m_now = 0;
    QList<QPointer<Debouncer>> m_waiting;
};

} // namespace ui
