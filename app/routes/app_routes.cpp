/*
 * Turns a route name and its JSON arguments into a newly built page. onGenerateRoute compares the
 * name with the known routes, has the arguments of "/mfa" and "/product-detail" converted first,
 * and calls the matching static factory. The home, notification, profile, diagnostic, checkout and
 * product pages are wrapped in an AuthGuard that receives a factory instead of a finished page.
 * The shared objects in AppState are only passed on as the pages need them. Pages are returned
 * without a parent, so the caller has to take ownership.
 */
#include "routes/app_routes.h"

#include <QLabel>
#include <QVBoxLayout>

#include "providers/cart_provider.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/mfa_screen.h"
#include "screens/notification/notification_screen.h"
#include "screens/profile/profile_screen.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/product_list_screen.h"
#include "screens/settings/diagnostic_screen.h"
#include "screens/terminal/barcode_scanner_screen.h"
#include "screens/transaction/checkout_screen.h"
#include "screens/splash/splash_screen.h"
#include "widgets/common/auth_guard.h"
#include "widgets/layout/main_layout.h"

// Each part is checked on its own, so a wrong "user" does not cost the "methods" and the other way
// round. A null "user", which the login screen sends when the reply has none, leaves the empty
// object in place.
MfaArguments AppRoutes::mfaArguments(const Json &arguments) {
    MfaArguments out;
    if (!arguments.is_object()) return out;
    if (const Json *user = json::member(arguments, "user"); user && user->is_object()) out.user = *user;
    if (const Json *methods = json::member(arguments, "methods"); methods && methods->is_array())
        for (const Json &m : *methods) out.methods << json::text(m);
    return out;
}

// Whatever type the id has, it is turned into text and parsed from there, so 42 and "42" take the
// same path. The result 0 stands for both a missing id and one that does not parse.
qint64 AppRoutes::productIdArgument(const Json &arguments) {
    if (!arguments.is_object()) return 0;
    const Json *id = json::member(arguments, "productId");
    if (!id) return 0;
    return json::strictInt(Json(json::text(*id).toStdString())).value_or(0);
}

QWidget *AppRoutes::buildSplash(const AppState &state) { return new SplashScreen(state.signIn); }

QWidget *AppRoutes::buildLogin(const AppState &state) { return new LoginScreen(state.auth); }

QWidget *AppRoutes::buildMfa(const AppState &state, const MfaArguments &arguments) {
    return new MfaScreen(state.auth, arguments.user, arguments.methods);
}

QWidget *AppRoutes::buildMainLayout(const AppState &state) {
    return new MainLayout(state.auth, state.cart, state.darkMode);
}

QWidget *AppRoutes::buildNotifications(const AppState &state) { return new NotificationScreen(state.auth); }

QWidget *AppRoutes::buildProfile(const AppState &state) { return new ProfileScreen(state.auth, true); }

QWidget *AppRoutes::buildDiagnostic() { return new DiagnosticScreen; }

QWidget *AppRoutes::buildCheckout(const AppState &state) { return new CheckoutScreen(state.auth, state.cart); }

QWidget *AppRoutes::buildProductList(const AppState &state) { return new ProductListScreen(state.cart); }

QWidget *AppRoutes::buildProductDetail(const AppState &state, qint64 productId) {
    return new ProductDetailScreen(productId, state.cart);
}

QWidget *AppRoutes::buildNotFound() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notFoundPage"));
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    auto *text = new QLabel(QStringLiteral("Halaman tidak ditemukan"), page);
    text->setObjectName(QStringLiteral("notFoundText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return page;
}

// The names are compared exactly, including case and the leading slash; "/Home" or "home" ends at
// the not-found page.
QWidget *AppRoutes::onGenerateRoute(const QString &name, const Json &arguments) const {
    // The guarded factories capture this copy by value, so they stay usable after this call has
    // returned and do not depend on the route table object.
    const AppState state = m_state;
    auto guarded = [&](std::function<QWidget *()> page) -> QWidget * {
        auto *guard = new AuthGuard(state.signIn, std::move(page));
        return guard;
    };
    if (name == QLatin1String("/")) return buildSplash(state);
    if (name == QLatin1String("/login")) return buildLogin(state);
    if (name == QLatin1String("/mfa")) return buildMfa(state, mfaArguments(arguments));
    if (name == QLatin1String("/home")) return guarded([state] { return buildMainLayout(state); });
    if (name == QLatin1String("/notifications")) return guarded([state] { return buildNotifications(state); });
    if (name == QLatin1String("/profile")) return guarded([state] { return buildProfile(state); });
    if (name == QLatin1String("/diagnostic")) return guarded([] { return buildDiagnostic(); });
    if (name == QLatin1String("/checkout")) return guarded([state] { return buildCheckout(state); });
    if (name == QLatin1String("/products")) return guarded([state] { return buildProductList(state); });
    if (name == QLatin1String("/product-detail")) {
        // Converted before the lambda is made: the factory then holds a plain number and no
        // reference to `arguments`, which belongs to the caller.
        const qint64 productId = productIdArgument(arguments);
        return guarded([state, productId] { return buildProductDetail(state, productId); });
    }
    if (name == QLatin1String("/barcode-scanner")) return new BarcodeScannerScreen;
    return buildNotFound();
}
