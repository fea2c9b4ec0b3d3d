#pragma once
// The dark-mode choice: one flag, loaded from the preference "dark_mode" (false when absent)
// and flipped and saved by toggle(). Never throws.

#include <QCoroTask>
#include <QObject>

class DarkModeProvider : public QObject {
    Q_OBJECT
public:
    explicit DarkModeProvider(QObject *parent = nullptr);

    bool isDarkMode() const { return m_isDarkMode; }
    // Flips the flag, tells the listeners at once, then saves it (a failed save is ignored).
    void toggle();
    // Completes when the initial load has finished (for tests and start-up ordering).
    QCoro::Task<> loaded();

signals:
    void changed(bool isDarkMode);
    void loadFinished();

private:
    QCoro::Task<> _load();

    bool m_isDarkMode = false;
    bool m_loaded = false;
};
