#include "routes/app_routes.h"

#include <QLabel>
#include <QVBoxLayout>

#include "routes/placeholder_pages.h"
#include "screens/splash/splash_screen.h"
#include "widgets/common/auth_guard.h"
#include "widgets/layout/main_layout_placeholder.h"

MfaArguments AppRoutes::mfaArguments(const Json &arguments) {
    MfaArguments out;
    if (!arguments.is_object()) return out;
    if (const Json *user = json::member(arguments, "user"); user && user->is_object()) out.user = *user;
    if (const Json *methods = json::member(arguments, "methods"); methods && methods->is_array())
        for (const Json &m : *methods) out.methods << json::text(m);
    return out;
}

qint64 AppRoutes::productIdArgument(const Json &arguments) {
    if (!arguments.is_object()) return 0;
    const Json *id = json::member(arguments, "productId");
    if (!id) return 0;
    return json::strictInt(Json(json::text(*id).toStdString())).value_or(0);
}

QWidget *AppRoutes::buildSplash(const AppState &state) { return new SplashScreen(state.signIn); }

QWidget *AppRoutes::buildLogin(const AppState &) {
    return makePlaceholderPage(QStringLiteral("placeholder_login"), QStringLiteral("/login"));
}

QWidget *AppRoutes::buildMfa(const AppState &, const MfaArguments &arguments) {
    QWidget *page = makePlaceholderPage(QStringLiteral("placeholder_mfa"), QStringLiteral("/mfa"),
                                        arguments.methods.join(QStringLiteral(", ")));
    page->setProperty("user", json::dump(arguments.user));
    page->setProperty("methods", arguments.methods);
    return page;
}

QWidget *AppRoutes::buildMainLayout(const AppState &) { return new MainLayoutPlaceholder; }

QWidget *AppRoutes::buildCheckout(const AppState &) {
    return makePlaceholderPage(QStringLiteral("placeholder_checkout"), QStringLiteral("/checkout"));
}

QWidget *AppRoutes::buildProductList(const AppState &) {
    return makePlaceholderPage(QStringLiteral("placeholder_products"), QStringLiteral("/products"));
}

QWidget *AppRoutes::buildProductDetail(const AppState &, qint64 productId) {
    QWidget *page = makePlaceholderPage(QStringLiteral("placeholder_product_detail"), QStringLiteral("/product-detail"),
                                        QString::number(productId));
    page->setProperty("productId", productId);
    return page;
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

QWidget *AppRoutes::onGenerateRoute(const QString &name, const Json &arguments) const {
    const AppState state = m_state;
    auto guarded = [&](std::function<QWidget *()> page) -> QWidget * {
        auto *guard = new AuthGuard(state.signIn, std::move(page));
        return guard;
    };
    if (name == QLatin1String("/")) return buildSplash(state);
    if (name == QLatin1String("/login")) return buildLogin(state);
    if (name == QLatin1String("/mfa")) return buildMfa(state, mfaArguments(arguments));
    if (name == QLatin1String("/home")) return guarded([state] { return buildMainLayout(state); });
    if (name == QLatin1String("/checkout")) return guarded([state] { return buildCheckout(state); });
    if (name == QLatin1String("/products")) return guarded([state] { return buildProductList(state); });
    if (name == QLatin1String("/product-detail")) {
        const qint64 productId = productIdArgument(arguments);
        return guarded([state, productId] { return buildProductDetail(state, productId); });
    }
    return buildNotFound();
}
