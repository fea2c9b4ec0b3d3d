#pragma once
// Shared set-up of the shift and finance screen tests: the sign-in environment (fake
// back-office, private local database, connectivity double, a fixed clock), a signed-in user,
// a window that hosts the screen under test, and helpers to drive and read widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "auth/auth_fixture.h"
#include "core/ui/dialogs.h"
#include "core/ui/snack_bar.h"
#include "support/qt_print.h"
#include "support/screen_probe.h"
#include "providers/auth_provider.h"

namespace finance_test {

using auth_test::j;

// Runs the event loop until `done` holds; generous, since a busy machine answers slowly (it
// returns as soon as the condition holds).
template <class F>
bool waitFor(F done, int timeoutMs = 15000) {
    return auth_test::spinUntil(std::move(done), timeoutMs);
}

inline FakeReply okData(const Json &data) {
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"data", data}});
}

class FinanceFixture : public auth_test::AuthFixture {
protected:
    void SetUp() override {
        AuthFixture::SetUp();
        window.resize(1280, 800);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
    }

    // Signs a user in through a restore; `dashboard` is the reply of the refresh it makes.
    void signIn(const char *user = R"({"user_id":12,"full_name":"Admin Demo","role":"admin"})",
                const char *dashboard = R"({"success":true,"data":{}})") {
        secureStore.entries = {{"auth_token", "tok"}};
        preferences.values = {{"user_data", QString::fromUtf8(user)}};
        server.enqueue("GET", "shifts/dashboard", FakeReply::json(j(dashboard)));
        server.on("GET", "sync/device-status", FakeReply::json(j(R"({"success":false})")));
        auth_test::wait(provider.restoreSession());
        ASSERT_TRUE(provider.isAuthenticated());
        server.clearRequests();
    }

    // Puts a screen into the window and waits for its first load to be asked.
    template <class T>
    T *host(T *screen) {
        layout->addWidget(screen);
        QApplication::processEvents();
        return screen;
    }

    template <class T = QWidget>
    T *find(const char *name) const {
        return window.findChild<T *>(QString::fromUtf8(name));
    }
    template <class T = QWidget>
    T *findIn(QWidget *parent, const char *name) const {
        return parent ? parent->findChild<T *>(QString::fromUtf8(name)) : nullptr;
    }
    QString textOf(const char *name) const {
        auto *l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("(no %1)").arg(QString::fromUtf8(name));
    }
    bool shown(const char *name) const {
        QWidget *w = find(name);
        return w && w->isVisible();
    }
    void click(QAbstractButton *button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void click(const char *name) { click(find<QAbstractButton>(name)); }
    void type(QLineEdit *field, const QString &text) {
        ASSERT_NE(field, nullptr);
        field->clear();
        if (!text.isEmpty()) QTest::keyClicks(field, text);
    }

    // The snack bar over the window.
    QString snackText() const { return test_support::snackText(const_cast<QWidget *>(&window)); }
    bool snackIs(ui::SnackKind kind) const { return test_support::snackIs(const_cast<QWidget *>(&window), kind); }
    void clearSnack() { ui::hideSnackBar(&window); }

    // Waits until a visible dialog of that name is open.
    QDialog *dialog(const char *name) {
        QDialog *d = nullptr;
        waitFor([&] { return (d = ui::findOpenDialog(QString::fromUtf8(name))) != nullptr; }, 5000);
        return d;
    }
    // Lets queued work (replies, reloads) run for a moment.
    void settle(int ms = 150) {
        QDeadlineTimer t(ms);
        while (!t.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    AuthProvider provider;
};

} // namespace finance_test
