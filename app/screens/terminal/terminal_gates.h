#pragma once
// The pages the terminal shows in place of the sale view: no permission ("deniedView"), no
// open shift ("shiftClosedView"), and a missing local copy with the morning pull
// ("syncRequiredView").

#include <QScrollArea>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TerminalState;

namespace ui {
class IconLabel;
}

namespace terminal {

// A label with an objectName and its own style sheet (none when `css` is empty).
QLabel *makeLabel(const QString &objectName, const QString &text, const QString &css, QWidget *parent);

// "Akses Ditolak"; its "Kembali" button runs `onBack`.
QWidget *buildDeniedView(QWidget *parent, std::function<void()> onBack);
// "Shift Belum Dibuka" with a short guide; "Buka Shift Sekarang" runs `onOpenShift`.
QWidget *buildShiftClosedView(QWidget *parent, std::function<void()> onOpenShift);

// The morning pull card: its title, text and icon by the pull's state, the progress with its
// three step chips while it runs, and the button that starts it (`onSync`).
class SyncRequiredView : public QScrollArea {
public:
    SyncRequiredView(const TerminalState *state, std::function<void()> onSync, QWidget *parent);
    // Shows the state's pull as it is now.
    void refresh();

private:
    QWidget *buildStepChip(const QString &objectName, const QString &label);
    void updateStepChip(QWidget *chip, bool reached, bool active);

    const TerminalState *m_state;
    ui::IconLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_progressBox = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_percent = nullptr;
    QWidget *m_chips[3] = {nullptr, nullptr, nullptr};
    QPushButton *m_button = nullptr;
};

} // namespace terminal
