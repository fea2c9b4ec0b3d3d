/*
 * Exercises the route table, the auth guard, the splash screen and the start-up steps. The
 * RouteTest fixture connects a real navigator to AppRoutes through a route factory, and TestAuth
 * supplies the sign-in flag and change signal that are handed to the routes. A test flips the flag
 * or pushes a name, then reads the navigator's page, route names and depth. Redirects and timers
 * need the Qt event loop, so tests that expect them poll with waitUntil. Argument conversion,
 * animation values and start-up are checked without the fixture.
 */
#include "core/ui/navigator.h"
#include "core/utils/diagnostics.h"
#include "routes/app_routes.h"
#include "routes/app_startup.h"
#include "routes/velmor_app.h"
#include "screens/splash/splash_screen.h"
#include "widgets/common/auth_guard.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/ui/screen_guard.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "screens/auth/mfa_screen.h"
#include "screens/products/product_detail_screen.h"
#include "support/api_fixture.h"
#include "support/fake_connectivity.h"

namespace {

// Stands in for the sign-in state: a flag and its change signal.
class TestAuth : public QObject {
    Q_OBJECT
public:
    bool signedIn = false;
    // The flag is stored before the signal goes out: a directly connected slot runs inside the
    // emit and reads the flag through the callback from state(), so the other order would show it
    // the old value.
    void set(bool value) {
        signedIn = value;
        emit changed();
    }
    // The lambda captures this and not a copy of the flag, so a later set() is seen by states
    // already handed out. The TestAuth must outlive them.
    SignInState state() { return SignInState{this, [this] { return signedIn; }}; }
signals:
    void changed();
};

// Runs the event loop in slices of 10 ms until done() holds; the default of 2000 ms allows at most
// 200 slices. The last call of done() decides the result, so it must bear being called again after
// success.
template <class F>
bool waitUntil(F done, int ms = 2000) {
    for (int i = 0; i < ms / 10 && !done(); ++i) QTest::qWait(10);
    return done();
}

// Members are destroyed in reverse order: the window goes before routes, provider and auth, so the
// navigator and its pages are gone while the objects they use still exist.
struct RouteTest : ::testing::Test {
    // Real pages talk to the fake back-office; the guard reads the test's own flag.
    ApiTestEnvironment env;
    FakeConnectivity connectivity;
    TestAuth auth;
    std::unique_ptr<AuthProvider> provider;
    std::unique_ptr<AppRoutes> routes;
    QWidget window;
    ui::Navigator *nav = new ui::Navigator(&window);
    void SetUp() override {
        ASSERT_TRUE(env.install());
        env.services.connectivity = &connectivity;
        provider = std::make_unique<AuthProvider>();
        routes = std::make_unique<AppRoutes>(AppState{provider.get(), auth.state(), &CartProvider::instance()});
        window.resize(1280, 800);
        nav->resize(1280, 800);
        nav->setRouteFactory([this](const QString &n, const Json &a) { return routes->onGenerateRoute(n, a); });
    }
};

} // namespace

// The JSON type counts, not just the value: 42 and the text "42" give 42, while the floating-point
// 42.0 gives 0. Text may carry blanks and a sign; what cannot be converted gives 0.
TEST(AppRoutes, ProductIdConversion) {
    const struct { Json args; qint64 id; } cases[] = {
        {Json{{"productId", 42}}, 42},      {Json{{"productId", "42"}}, 42},  {Json{{"productId", " -7 "}}, -7},
        {Json{{"productId", "+5"}}, 5},     {Json{{"productId", "abc"}}, 0},  {Json{{"productId", 12.5}}, 0},
        {Json{{"productId", 42.0}}, 0},     {Json{{"productId", nullptr}}, 0}, {Json(nullptr), 0},
        {Json::object(), 0},                {Json::array({1}), 0},            {Json{{"productId", true}}, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(AppRoutes::productIdArgument(c.args), c.id) << c.args.dump();
}

// Each field falls back on its own: a user that is no object becomes an empty object, and methods
// that are no array become an empty list. Array elements are turned into text, so the number 1
// arrives as "1".
TEST(AppRoutes, MfaConversion) {
    auto m = AppRoutes::mfaArguments(Json{{"user", Json::array({1, 2})}, {"methods", "email"}});
    EXPECT_EQ(m.user, Json::object());
    EXPECT_TRUE(m.methods.isEmpty());

    m = AppRoutes::mfaArguments(Json{{"user", {{"id", 3}, {"name", "Ani"}}}, {"methods", Json::array({1, "email"})}});
    EXPECT_EQ(m.user, (Json{{"id", 3}, {"name", "Ani"}}));
    EXPECT_EQ(m.methods, (QStringList{"1", "email"}));

    m = AppRoutes::mfaArguments(Json(nullptr));
    EXPECT_EQ(m.user, Json::object());
    EXPECT_TRUE(m.methods.isEmpty());
}

TEST_F(RouteTest, TableBuildsEachRoute) {
    // Signed in first, because a guard has no child while signed out and the inner page could not
    // be checked.
    auth.set(true);
    const struct { const char *name; const char *object; bool guarded; } rows[] = {
        {"/", "splashScreen", false},
        {"/login", "loginScreen", false},
        {"/mfa", "mfaScreen", false},
        {"/home", "mainLayout", true},
        {"/checkout", "checkoutScreen", true},
        {"/products", "productListScreen", true},
        {"/product-detail", "productDetailScreen", true},
        {"/homee", "notFoundPage", false},
        {"home", "notFoundPage", false},
    };
    for (const auto &r : rows) {
        // No navigator takes this page over, so the unique_ptr deletes it after each row. Null
        // arguments must still produce a page, also for "/product-detail".
        std::unique_ptr<QWidget> page(routes->onGenerateRoute(QString::fromLatin1(r.name), Json(nullptr)));
        QWidget *shown = page.get();
        if (r.guarded) {
            auto *guard = qobject_cast<AuthGuard *>(page.get());
            ASSERT_NE(guard, nullptr) << r.name;
            shown = guard->child();
            ASSERT_NE(shown, nullptr) << r.name;
        } else {
            EXPECT_EQ(qobject_cast<AuthGuard *>(page.get()), nullptr) << r.name;
        }
        EXPECT_EQ(shown->objectName(), QString::fromLatin1(r.object)) << r.name;
    }
}

TEST_F(RouteTest, NotFoundPageAlsoWhenSignedIn) {
    auth.set(true);
    nav->pushAndRemoveAll(QStringLiteral("/hom"));
    auto *text = nav->currentPage()->findChild<QLabel *>(QStringLiteral("notFoundText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Halaman tidak ditemukan"));
}

TEST_F(RouteTest, ArgumentsReachThePages) {
    auth.set(true);
    nav->pushAndRemoveAll(QStringLiteral("/product-detail"), Json{{"productId", "42"}});
    auto *guard = qobject_cast<AuthGuard *>(nav->currentPage());
    ASSERT_NE(guard, nullptr);
    auto *detail = qobject_cast<ProductDetailScreen *>(guard->child());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->productId(), 42);
    // This removes the previous page, so guard and detail must not be used from here on.
    nav->pushAndRemoveAll(QStringLiteral("/mfa"), Json{{"methods", Json::array({1, "email"})}});
    auto *mfa = qobject_cast<MfaScreen *>(nav->currentPage());
    ASSERT_NE(mfa, nullptr);
    EXPECT_EQ(mfa->methods(), (QStringList{"1", "email"}));
}

// The guard reacts in two steps: it first stands empty under the name "/home", then the event loop
// brings the redirect. The redirect clears the whole stack, so neither the splash nor "/home" can
// be reached by going back.
TEST_F(RouteTest, GuardRedirectsToLoginWithNothingBehind) {
    auth.set(false);
    nav->pushAndRemoveAll(QStringLiteral("/"));
    (void)nav->push(QStringLiteral("/home"));
    auto *guard = qobject_cast<AuthGuard *>(nav->currentPage());
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->child(), nullptr);   // nothing for one frame
    EXPECT_EQ(nav->currentName(), QStringLiteral("/home"));
    EXPECT_TRUE(waitUntil([&] { return nav->currentName() == QStringLiteral("/login"); }));
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(RouteTest, LogoutOnAGuardedPageLeadsToLogin) {
    auth.set(true);
    nav->pushAndRemoveAll(QStringLiteral("/home"));
    (void)nav->push(QStringLiteral("/checkout"));
    auto *guard = qobject_cast<AuthGuard *>(nav->currentPage());
    ASSERT_NE(guard, nullptr);
    QPointer<QWidget> checkout = guard->child();
    ASSERT_TRUE(checkout);
    auth.set(false);
    // Checked before the event loop runs again: the page has to vanish inside set(false), not with
    // the later redirect.
    EXPECT_EQ(guard->child(), nullptr);
    EXPECT_FALSE(ui::isAlive(checkout));
    EXPECT_TRUE(waitUntil([&] { return nav->currentName() == QStringLiteral("/login"); }));
    // Two guarded pages were on the stack, yet a single "/login" must remain.
    EXPECT_EQ(nav->routeNames(), QStringList{QStringLiteral("/login")});
}

// frameAt takes progress from 0 to 1 over a run of 2 s, hence the division by 2: 0.8 s is progress
// 0.4 and 1.4 s is 0.7. Both borders still count as invisible.
TEST(Splash, AnimationValues) {
    // The name is invisible for the first 0.8 s, the spinner for the first 1.4 s.
    for (double s : {0.0, 0.4, 0.8}) EXPECT_DOUBLE_EQ(SplashScreen::frameAt(s / 2).textOpacity, 0.0) << s;
    for (double s : {0.0, 1.0, 1.4}) EXPECT_DOUBLE_EQ(SplashScreen::frameAt(s / 2).loaderOpacity, 0.0) << s;
    EXPECT_GT(SplashScreen::frameAt(0.5).textOpacity, 0.0);
    EXPECT_GT(SplashScreen::frameAt(0.75).loaderOpacity, 0.0);
    const auto start = SplashScreen::frameAt(0.0);
    const auto end = SplashScreen::frameAt(1.0);
    EXPECT_DOUBLE_EQ(start.logoScale, 0.5);
    EXPECT_DOUBLE_EQ(start.logoOpacity, 0.0);
    EXPECT_DOUBLE_EQ(end.logoScale, 1.0);
    EXPECT_DOUBLE_EQ(end.logoOpacity, 1.0);
    EXPECT_DOUBLE_EQ(end.textOpacity, 1.0);
    EXPECT_DOUBLE_EQ(end.loaderOpacity, 1.0);
    // Elastic: the logo overshoots its size on the way.
    double peak = 0;
    // Samples progress 0.00 to 0.60 in steps of 0.01. The scale ends at 1.0, so a plain rise
    // without overshoot would not pass.
    for (int i = 0; i <= 60; ++i) peak = std::max(peak, SplashScreen::frameAt(i / 100.0).logoScale);
    EXPECT_GT(peak, 1.0);
}

TEST_F(RouteTest, SplashLeadsToLoginOrHomeAfter2600ms) {
    for (bool signedIn : {false, true}) {
        auth.set(signedIn);
        nav->pushAndRemoveAll(QStringLiteral("/"));
        auto *version = nav->currentPage()->findChild<QLabel *>(QStringLiteral("splashVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("v0.1.0-alpha (Build 1)"));
        auto *wait = nav->currentPage()->findChild<QTimer *>(QStringLiteral("splashWait"));
        ASSERT_NE(wait, nullptr);
        EXPECT_TRUE(wait->isActive());
        EXPECT_TRUE(wait->isSingleShot());
        EXPECT_EQ(wait->interval(), SplashScreen::navigateAfterMs);
        EXPECT_EQ(SplashScreen::navigateAfterMs, 2600);
        EXPECT_EQ(nav->currentName(), QStringLiteral("/")); // while the wait runs
        // Restarting with 0 lets the timer's own timeout fire on the next pass of the event loop,
        // without the real wait. It also overwrites the interval, so the interval checks have to
        // come before it.
        wait->start(0); // ...and when it has run out:
        const QString target = signedIn ? QStringLiteral("/home") : QStringLiteral("/login");
        EXPECT_TRUE(waitUntil([&] { return nav->currentName() == target; }, 5000)) << signedIn;
        EXPECT_EQ(nav->depth(), 1);   // the splash is not kept below
    }
}

TEST_F(RouteTest, SplashRemovedEarlyNavigatesNowhere) {
    nav->pushAndRemoveAll(QStringLiteral("/"));
    QPointer<QTimer> wait = nav->currentPage()->findChild<QTimer *>(QStringLiteral("splashWait"));
    ASSERT_FALSE(wait.isNull());
    // An unknown name shows the unguarded not-found page, so a redirect by a guard cannot be
    // mistaken for the splash navigating.
    nav->pushAndRemoveAll(QStringLiteral("/nowhere"));
    EXPECT_TRUE(waitUntil([&] { return wait.isNull(); })) << "the wait goes with its page";
    EXPECT_EQ(nav->routeNames(), QStringList{QStringLiteral("/nowhere")});
}

TEST(Startup, FailingPluginIsReportedAndTheOthersRegister) {
    QStringList lines;
    // The sink holds a reference to the local list, so it is taken off again before the list goes
    // out of scope.
    diagnostics::setSink([&](const QString &l) { lines << l; });
    std::vector<startup::PluginRegistration> plugins = {
        {QStringLiteral("file_picker"), [] { throw std::runtime_error("boom"); }},
        {QStringLiteral("usb_serial"), [] {}},
        {QStringLiteral("secure_store"), [] {}},
    };
    const QStringList registered = startup::registerPlugins(plugins);
    diagnostics::setSink({});
    EXPECT_EQ(registered, (QStringList{"usb_serial", "secure_store"}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("file_picker")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("boom")));
    EXPECT_EQ(startup::registerPlugins(startup::applicationPlugins()).size(), 6);
}

TEST(Startup, FailingStepReportsInsteadOfShowingTheRoot) {
    // No window service registered: the desktop step fails.
    VelmorApp root;
    QString failure;
    // Kept apart from the text, so that a report with an empty message differs from no report.
    bool failed = false;
    // waitFor returns once the coroutine has finished, so the locals captured by reference outlive
    // the callback and are settled when checked.
    QCoro::waitFor(startup::run(&root, [&](const QString &m) {
        failed = true;
        failure = m;
    }));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(root.navigator()->depth(), 0);
}

#include "routes_test.moc"
