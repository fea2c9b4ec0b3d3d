#include "routes/velmor_app.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/navigator.h"
#include "providers/dark_mode_provider.h"

VelmorApp::VelmorApp(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("velmorApp"));
    setWindowTitle(QStringLiteral("Brevolan"));
    setAutoFillBackground(true);
    // The application's own locale; Indonesian texts name their locale explicitly.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(AppTheme::lightTheme(), qobject_cast<QApplication *>(QCoreApplication::instance()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new ui::Navigator(this);
    layout->addWidget(m_navigator);
}

void VelmorApp::start(AppState state) {
    // The dark-mode state lives with the view tree. The stored flag usually loads at once
    // (the preferences are open by now), before anyone could listen: the flag it holds once
    // the listeners are connected is applied here, a later load through the signals.
    auto *darkMode = new DarkModeProvider(this);
    connect(darkMode, &DarkModeProvider::changed, this, [this](bool dark) { setDarkMode(dark); });
    connect(darkMode, &DarkModeProvider::loadFinished, this, [this, darkMode] { setDarkMode(darkMode->isDarkMode()); });
    setDarkMode(darkMode->isDarkMode(), false);
    state.darkMode = darkMode;
    m_routes = std::make_unique<AppRoutes>(state);
    m_navigator->setRouteFactory(
        [routes = m_routes.get()](const QString &name, const Json &arguments) { return routes->onGenerateRoute(name, arguments); });
    m_navigator->pushAndRemoveAll(QStringLiteral("/"));
}

void VelmorApp::setDarkMode(bool dark, bool animate) {
    if (dark == m_dark) return;
    m_dark = dark;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QLabel *snapshot = nullptr;
    if (animate && isVisible() && width() > 0 && height() > 0) {
        // Fade the old look out over the new one.
        snapshot = new QLabel(this);
        snapshot->setObjectName(QStringLiteral("themeTransition"));
        snapshot->setPixmap(grab());
        snapshot->setGeometry(rect());
    }
    AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme(), app);
    if (snapshot) {
        snapshot->show();
        snapshot->raise();
        auto *effect = new QGraphicsOpacityEffect(snapshot);
        snapshot->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", snapshot);
        fade->setDuration(200);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
        fade->start();
    }
}
