/*
 * Keeps one flag in memory and mirrors it to the preference store. The constructor starts the load
 * without waiting for it, and loaded() lets others wait for its end. toggle() changes the flag
 * first and starts the save last, so listeners do not wait for the store.
 */
#include "providers/dark_mode_provider.h"

#include <QCoroSignal>
#include <QPointer>

#include "core/preferences.h"

namespace {

const QString kDarkModeKey = QStringLiteral("dark_mode");

QCoro::Task<> saveDarkMode(bool value) {
    try {
        Preferences *store = co_await preferences::openStore();
        co_await store->setBool(kDarkModeKey, value);
    } catch (...) {
        // The flag stays flipped in memory, unsaved.
    }
}

} // namespace

DarkModeProvider::DarkModeProvider(QObject *parent) : QObject(parent) { _load(); }

QCoro::Task<> DarkModeProvider::_load() {
    QPointer<DarkModeProvider> self(this);
    std::optional<bool> stored;
    bool failed = false;
    try {
        Preferences *store = co_await preferences::openStore();
        stored = co_await store->getBool(kDarkModeKey);
    } catch (...) {
        failed = true;
    }
    // The provider may be destroyed while the store is awaited; no member may be touched then.
    if (!self) co_return;
    // Set before loadFinished is emitted: a later loaded() returns at once instead of waiting for
    // a signal already sent.
    m_loaded = true;
    if (failed) {
        m_isDarkMode = false;
    } else {
        m_isDarkMode = stored.value_or(false);
        emit changed(m_isDarkMode);
    }
    emit loadFinished();
}

QCoro::Task<> DarkModeProvider::loaded() {
    if (m_loaded) co_return;
    co_await qCoro(this, &DarkModeProvider::loadFinished);
}

void DarkModeProvider::toggle() {
    m_isDarkMode = !m_isDarkMode;
    emit changed(m_isDarkMode);
    saveDarkMode(m_isDarkMode);
}
