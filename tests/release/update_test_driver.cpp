// The user, in the update test's program: presses "Perbarui Sekarang" when the update dialog
// offers it (BREVOLAN_TEST_PRESS_UPDATE=1) and notes every version label and update dialog status
// it sees in the file BREVOLAN_TEST_REPORT, a line each:
//   <process id> label <objectName> <text, its line breaks as spaces>
//   <process id> pressed
//   <process id> shown loginScreen        (the sign-in window has been shown and drawn)
// Linked into the update test's application library only; without BREVOLAN_TEST_REPORT it
// does nothing.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

class UpdateTestUser : public QObject {
public:
    UpdateTestUser(QString report, bool press) : QObject(qApp), m_report(std::move(report)), m_press(press) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &UpdateTestUser::look);
        timer->start(100);
    }

private:
    void note(const QByteArray &line) {
        QFile file(m_report);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + line + '\n');
    }

    void look() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            // Noted a look after it was first seen, so that it has been drawn in between.
            if (m_signIn < 2) {
                const QList<QWidget *> screens = top->findChildren<QWidget *>(QStringLiteral("loginScreen"));
                const bool shown = std::any_of(screens.begin(), screens.end(), [](QWidget *w) { return w->isVisible(); });
                if (shown && ++m_signIn == 2) note("shown loginScreen");
            }
            for (const char *name : {"splashVersion", "footerVersion", "updateStatusText"}) {
                for (QLabel *label : top->findChildren<QLabel *>(QLatin1String(name))) {
                    const QByteArray line =
                        "label " + QByteArray(name) + ' ' + label->text().toUtf8().replace('\n', ' ');
                    if (label->isVisible() && !m_noted.contains(line)) {
                        m_noted.insert(line);
                        note(line);
                    }
                }
            }
            if (!m_press) continue;
            for (QPushButton *button : top->findChildren<QPushButton *>(QStringLiteral("updateNowButton"))) {
                if (!button->isVisible() || !button->isEnabled() || m_pressed.contains(button)) continue;
                m_pressed.append(button);
                note("pressed");
                button->click();
                return;
            }
        }
    }

    QString m_report;
    bool m_press;
    QSet<QByteArray> m_noted;
    int m_signIn = 0; // looks that saw the sign-in window
    QList<QPointer<QPushButton>> m_pressed; // each dialog's button is pressed once
};

void startUpdateTestUser() {
    const QString report = qEnvironmentVariable("BREVOLAN_TEST_REPORT");
    if (report.isEmpty()) return;
    new UpdateTestUser(report, qEnvironmentVariable("BREVOLAN_TEST_PRESS_UPDATE") == QLatin1String("1"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startUpdateTestUser)
