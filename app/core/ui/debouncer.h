#pragma once
// A search that waits for the user to stop typing: every edit the user makes in the field
// (QLineEdit::textEdited) restarts the wait, and when it runs out `fire` gets the field's text.
// A text the program sets (setText, clear) never starts a search.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLineEdit;

namespace ui {

class Debouncer : public QObject {
    Q_OBJECT
public:
    using Fire = std::function<void(const QString &text)>;

    // Lives as long as `field`.
    Debouncer(QLineEdit *field, int delayMs, Fire fire);

    bool isPending() const { return m_timer.isActive(); }
    // Runs a waiting search now (nothing when none waits).
    void flush();
    // Starts the wait as an edit by the user does (a clear button that empties the field).
    void restart() { m_timer.start(); }
    // Drops a waiting search.
    void cancel() { m_timer.stop(); }
    int delayMs() const { return m_timer.interval(); }

private:
    void fire();

    QPointer<QLineEdit> m_field;
    Fire m_fire;
    QTimer m_timer;
};

} // namespace ui
