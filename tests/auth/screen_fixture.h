/*
 * Shows a navigator in a real window and answers each route with the page a derived test builds,
 * or with a label named after the route. The route factory notes the name and arguments before it
 * asks `buildPage`, so navigation can be checked even where no page is built. Tests then look up
 * widgets and read the snack bar through the same window.
 */
#pragma once
// A window with a navigator for the sign-in screens, a sign-in state and helpers to read
// the snack bar.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "auth_fixture.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/snack_bar.h"
#include "support/screen_probe.h"
#include "providers/auth_provider.h"

namespace auth_test {

class ScreenFixture : public AuthFixture {
protected:
    void SetUp() override {
        AuthFixture::SetUp();
        window.resize(1100, 800);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new ui::Navigator(&window);
        layout->addWidget(nav);
        nav->setRouteFactory([this](const QString &name, const Json &arguments) -> QWidget * {
            opened << name;
            lastArguments = arguments;
            if (QWidget *page = buildPage(name, arguments)) return page;
            auto *placeholder = new QLabel(name);
            placeholder->setObjectName(name);
            return placeholder;
        });
        window.show();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so `window` outlives `provider`. Deleting the
        // navigator here ends it while the provider and the base fixture are still up.
        delete nav;
        nav = nullptr;
        AuthFixture::TearDown();
    }

    // The screen under test for a route; nullptr gives a plain placeholder page.
    virtual QWidget *buildPage(const QString &name, const Json &arguments) = 0;

    template <class T>
    T *find(const char *objectName) const {
        // A missing widget is recorded as a failure, but null is still returned, so the caller
        // must not count on the test having stopped.
        T *w = window.findChild<T *>(QString::fromUtf8(objectName));
        EXPECT_NE(w, nullptr) << objectName;
        return w;
    }

    QString snackText() const { return test_support::snackText(const_cast<QWidget *>(&window)); }
    bool snackIs(ui::SnackKind kind) const { return test_support::snackIs(const_cast<QWidget *>(&window), kind); }
    void clearSnack() { ui::hideSnackBar(&window); }

    QWidget window;
    ui::Navigator *nav = nullptr;
    AuthProvider provider;
    QStringList opened;
    Json lastArguments;
};

} // namespace auth_test
