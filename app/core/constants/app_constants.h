#pragma once
// Version texts shown by the splash, the settings screen and the footer.

#include <QCoroTask>
#include <QString>
#include <functional>

class AppConstants {
public:
    // "0.1.0-alpha", fixed at build time.
    static QString version();
    // "1" until initPackageInfo has read the running program's build number.
    static QString cachedBuildNumber();
    // "v0.1.0-alpha (Build 18)".
    static QString versionWithBuild();
    // "Brevolan v0.1.0-alpha (Build 18)".
    static QString fullVersion();

    // Reads the running program's product version ("0.1.0-alpha+18") and keeps the part
    // after "+" when it is not empty. Never fails: any error leaves the build number as it was.
    static QCoro::Task<> initPackageInfo();

    // Where the product version is read from; defaults to the version the host program set
    // on the application object. The reader may throw.
    static void setProductVersionReader(std::function<QString()> reader);
    // Back to "1" (tests).
    static void resetBuildNumber();
};
