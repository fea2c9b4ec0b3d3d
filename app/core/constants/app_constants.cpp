/*
 * Composes the version texts from the compiled-in version and a shared build number, which stays
 * "1" until initPackageInfo finds another.
 */
#include "core/constants/app_constants.h"

#include <QCoreApplication>

#include "brevolan_config.h"

namespace {

QString &buildNumber() {
    static QString value = QStringLiteral("1");
    return value;
}

std::function<QString()> &reader() {
    static std::function<QString()> r;
    return r;
}

} // namespace

QString AppConstants::version() { return QStringLiteral(BREVOLAN_VERSION_TEXT); }
QString AppConstants::cachedBuildNumber() { return buildNumber(); }

QString AppConstants::versionWithBuild() {
    return QStringLiteral("v%1 (Build %2)").arg(version(), buildNumber());
}

QString AppConstants::fullVersion() { return QStringLiteral("Brevolan ") + versionWithBuild(); }

// With no reader set, the application object's version is used. In "0.1.0-alpha+18" the plus is at
// index 11, so mid(12) yields "18"; without a plus the build text is empty and the old number
// stays.
QCoro::Task<> AppConstants::initPackageInfo() {
    try {
        const QString product = reader() ? reader()() : QCoreApplication::applicationVersion();
        const int plus = product.indexOf(QLatin1Char('+'));
        const QString build = plus >= 0 ? product.mid(plus + 1).trimmed() : QString();
        if (!build.isEmpty()) buildNumber() = build;
    } catch (...) {
        // The version texts then show the build number they had.
    }
    // Nothing is awaited above; this statement is what makes the function a coroutine.
    co_return;
}

void AppConstants::setProductVersionReader(std::function<QString()> r) { reader() = std::move(r); }
void AppConstants::resetBuildNumber() { buildNumber() = QStringLiteral("1"); }
