#pragma once
// Preferences in an INI file of QSettings, readable and writable by the user only.

#include <QString>
#include <memory>

#include "core/preferences.h"

class QSettings;

class QSettingsPreferences : public Preferences {
public:
    // Default place: <generic config folder>/brevolan/preferences.ini
    static QString defaultFilePath();

    explicit QSettingsPreferences(QString filePath = defaultFilePath());
    ~QSettingsPreferences() override;

    QString filePath() const { return m_path; }

    QCoro::Task<> open() override;
    QCoro::Task<std::optional<QString>> getString(const QString &key) override;
    QCoro::Task<std::optional<bool>> getBool(const QString &key) override;
    QCoro::Task<> setString(const QString &key, const QString &value) override;
    QCoro::Task<> setBool(const QString &key, bool value) override;
    QCoro::Task<> remove(const QString &key) override;
    QCoro::Task<> clear() override;

private:
    void ensureOpen();
    void commit();

    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};
