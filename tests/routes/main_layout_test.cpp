#include "widgets/layout/main_layout.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "screens/shift/shift_screen.h"
#include "support/api_fixture.h"
#include "support/fake_connectivity.h"

TEST(MainLayout, MenuListsPagesByPermission) {
    const struct { QStringList permissions; QList<int> pages; } cases[] = {
        {{}, {0, 1, 2, 17}},  // no list, as after an offline sign-in
        {{"bump.terminal"}, {0, 1}},
        {{"bump_report.view", "bump.shifts"}, {0, 2, 3, 20, 24, 25, 26, 27, 28, 29, 30, 32, 33}},
        {{"bump.terminal", "bump.shifts", "bump_cashbook.view"}, {0, 1, 2, 4}},
        {{"bump_stock.opname"}, {0, 10}},
        {{"bump_stock.history"}, {0, 9, 21}},
    };
    for (const auto &c : cases) EXPECT_EQ(MainLayout::menuPages(c.permissions), c.pages) << c.permissions.join(',').toStdString();
}

TEST(MainLayout, NavigationBuildsAfreshAndIgnoresUnknownPages) {
    ApiTestEnvironment env;
    ASSERT_TRUE(env.install());
    FakeConnectivity connectivity;
    env.services.connectivity = &connectivity;
    AuthProvider auth;
    MainLayout shell(&auth, &CartProvider::instance());
    EXPECT_EQ(shell.currentIndex(), 0);

    shell.onNavigate(2);
    QPointer<QWidget> first = shell.currentPage();
    ASSERT_NE(qobject_cast<ShiftScreen *>(first.data()), nullptr);
    shell.onNavigate(2);
    EXPECT_NE(shell.currentPage(), first.data());  // a new page, the old one goes away
    EXPECT_NE(qobject_cast<ShiftScreen *>(shell.currentPage()), nullptr);

    for (int bad : {-1, 34, 100}) {
        shell.onNavigate(bad);
        EXPECT_EQ(shell.currentIndex(), 2);
    }
    EXPECT_EQ(shell.findChild<QLabel *>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Shift"));
}
