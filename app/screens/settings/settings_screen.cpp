/*
 * Builds the settings page and keeps its cards in step with the sync service, the printers, the
 * account and the network state. The flows write their results into the screen's fields, and
 * applyState copies these to the cards, so a changed field shows only after that call. Both sync
 * actions go through _runSync, which holds the busy flag, reloads the status and reports failures,
 * leaving the success message to the caller. The constructor must build all cards before the first
 * applyState. Coroutines test a guard after waiting, because the page may have closed meanwhile.
 */
#include "screens/settings/settings_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include <platform/connectivity.h>

#include "core/platform_access.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "providers/dark_mode_provider.h"
#include "screens/settings/settings_sync_card.h"
#include "screens/settings/settings_widgets.h"
#include "services/print/bluetooth_print_service.h"
#include "services/sync/sync_service.h"

namespace {

constexpr int kMaxContentWidth = 860;

// One "none" in the list means offline, while an empty list counts as online: "wifi" alone gives
// true, "none" alone gives false.
bool onlineOf(const QStringList &kinds) { return !kinds.contains(QStringLiteral("none")); }

// An exception_ptr can only be read by throwing it again. A null pointer, or an exception not
// derived from std::exception, ends at the general text below.
QString errorText(const std::exception_ptr &error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("kesalahan tidak dikenal");
}

// The fallback is 0, so a result without the key still gives a complete message.
qint64 countOf(const Json &result, const char *key) { return json::intOf(result, key, 0); }

} // namespace

SettingsScreen::SettingsScreen(AuthProvider *auth, DarkModeProvider *darkMode, QWidget *parent)
    : QWidget(parent),
      m_auth(auth),
      m_darkMode(darkMode),
      m_connectivity(platform::services().connectivity),
      _syncService(&SyncService::instance()),
      _btService(&BluetoothPrintService::instance()) {
    setObjectName(QStringLiteral("settingsScreen"));
    // Without a provider from the caller the screen makes its own and owns it as parent, so later
    // code can rely on the pointer.
    if (!m_darkMode) m_darkMode = new DarkModeProvider(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(page);
    content->setObjectName(QStringLiteral("settingsContent"));
    content->setMaximumWidth(kMaxContentWidth);
    centre->addStretch(1);
    // The stretch of 100 against 1 on each side gives the content nearly the full width until its
    // maximum is reached; after that the sides share the rest. A page 1920 wide leaves about 530
    // on either side.
    centre->addWidget(content, 100);
    centre->addStretch(1);
    scroll->setWidget(page);

    // applyPadding works on this layout, so it has to exist before the first call.
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    m_column->addWidget(settings_ui::sectionTitle(QStringLiteral("Preferensi & Tampilan"), content));
    m_column->addWidget(_buildAppearanceCard());
    m_column->addSpacing(20);
    m_column->addWidget(settings_ui::sectionTitle(QStringLiteral("Printer Struk & Kasir"), content));
    m_column->addWidget(_buildPrinterCard());
    m_column->addSpacing(20);
    m_column->addWidget(settings_ui::sectionTitle(QStringLiteral("Data & Sinkronisasi Offline"), content));
    m_syncCard = new SyncCard(content);
    m_column->addWidget(m_syncCard);
    m_column->addSpacing(20);
    m_column->addWidget(settings_ui::sectionTitle(QStringLiteral("Sistem & Informasi Aplikasi"), content));
    m_column->addWidget(_buildAboutCard());
    m_column->addSpacing(20);
    m_column->addWidget(_buildAccountCard());
    m_column->addSpacing(40);
    m_column->addStretch(1);
    applyPadding();

    connect(m_syncCard, &SyncCard::refreshRequested, this, [this] { (void)_loadSyncStatus(); });
    connect(m_syncCard, &SyncCard::reviewConflictsRequested, this, [this] { (void)_showConflictResolutionDialog(); });
    connect(m_syncCard->productRow(), &settings_ui::ActionRow::tapped, this, [this] { (void)_runProductSync(); });
    connect(m_syncCard->uploadRow(), &settings_ui::ActionRow::tapped, this, [this] { (void)_runTransactionSync(); });
    connect(m_syncCard->diagnosticRow(), &settings_ui::ActionRow::tapped, this, [this] { _openDiagnostics(); });
    connect(m_syncCard->provisionRow(), &settings_ui::ActionRow::tapped, this, [this] { (void)_showProvisionDialog(); });
    // The screen also works without an auth provider; it then simply gets no account changes.
    if (m_auth) connect(m_auth, &AuthProvider::changed, this, [this] { applyState(); });

    applyState();

    // On opening, without waiting for any of them: the status, the printers and the
    // connectivity subscription.
    (void)_loadSyncStatus();
    (void)_checkBtConnection();
    _checkUsbConnection();
    if (platform::Connectivity *connectivity = m_connectivity) {
        // The listener is held by the connectivity object and not by Qt's parent tree, so it
        // captures a guarded pointer that turns null with the screen.
        QPointer<SettingsScreen> self(this);
        _connectivitySub = connectivity->onChanged([self](QStringList kinds) {
            if (!self || !ui::isAlive(self)) return;
            const bool online = onlineOf(kinds);
            // Shown at once, before the reload has an answer. Going offline changes only the flag
            // and keeps the last summary on the card.
            self->_isOnline = online;
            self->applyState();
            if (online) (void)self->_loadSyncStatus();
        });
    }
}

SettingsScreen::~SettingsScreen() {
    // Both are tested because the platform may have no connectivity object, and then nothing was
    // subscribed.
    if (_connectivitySub && m_connectivity) m_connectivity->removeListener(_connectivitySub);
}

void SettingsScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyPadding();
}

void SettingsScreen::applyPadding() {
    // Narrowness is judged from this widget, so the margins are set again on each resize.
    const int side = Responsive::isNarrow(this) ? 16 : 24;
    m_column->setContentsMargins(side, 20, side, 20);
}

void SettingsScreen::applyState() {
    SyncCard::State card;
    card.summary = _syncStatus;
    card.online = _isOnline;
    card.syncingProducts = _isSyncingProducts;
    card.syncingTransactions = _isSyncingTransactions;
    card.provisioning = _isProvisioning;
    card.deviceId = _syncService->getOrCreateDeviceId();
    card.pendingDebts = _pendingDebtTransactions;
    m_syncCard->apply(card);
    applyPrinterRows();
    applyAccount();
    applyAbout();
}

// ---------------------------------------------------------------- status load

QCoro::Task<> SettingsScreen::_loadSyncStatus() {
    ui::ScreenGuard self(this);
    // Stays true when the platform has no connectivity object to ask.
    bool online = true;
    if (platform::Connectivity *connectivity = m_connectivity) {
        try {
            const QStringList kinds = co_await connectivity->check();
            online = onlineOf(kinds);
        } catch (...) {
            // An unreadable connectivity state leaves the flag as "online": the server
            // request below tells the rest.
        }
    }
    if (!self) co_return;
    Json status = Json::object();
    try {
        status = co_await _syncService->getMergedSyncStatus();
    } catch (...) {
        co_return; // the summary never fails; should it, the card keeps what it shows
    }
    if (!self) co_return;
    // The fields are written together, after both waits. A failed load therefore changes none of
    // them, not even the online flag.
    _isOnline = online;
    _syncStatus = status;
    _pendingDebtTransactions = _syncService->getPendingDebtTransactions();
    applyState();
}

// ---------------------------------------------------------------- push and pull

QCoro::Task<std::optional<Json>> SettingsScreen::_runSync(bool &flag, std::function<QCoro::Task<Json>()> run,
                                                         QString failedPrefix) {
    // The flag is a reference to a member of this screen, so after the wait it may only be touched
    // once the guard has been tested.
    ui::ScreenGuard self(this);
    flag = true;
    applyState();

    Json result = Json::object();
    std::exception_ptr error;
    try {
        result = co_await run();
    } catch (...) {
        // Kept for later, because C++ allows no co_await inside a catch block and the status has
        // to be reloaded after a failure too.
        error = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    // Cleared before the reload, so the action is free again while the status is still loading.
    flag = false;
    applyState();
    co_await _loadSyncStatus();
    if (!self) co_return std::nullopt;

    // A run can fail in two ways: by throwing, or by returning an "error" member that is not null.
    // A result with "error" set to null counts as success. After a throw the result is still the
    // empty object, so the exception supplies the text.
    const Json *failure = json::member(result, "error");
    if (error || (failure && !failure->is_null())) {
        const QString why = error ? errorText(error) : json::text(*failure);
        ui::showSnackBar(this, failedPrefix + why, ui::SnackKind::Error);
        // No value means that the failure has already been shown or the page is gone, so callers
        // just return.
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<> SettingsScreen::_runTransactionSync() {
    if (_isSyncingTransactions) co_return;
    ui::ScreenGuard self(this);
    // Only wrapped here; the sync starts inside _runSync, after the flag is raised.
    std::function<QCoro::Task<Json>()> push = [this] { return _syncService->syncTransactions(); };
    const std::optional<Json> done =
        co_await _runSync(_isSyncingTransactions, std::move(push), QStringLiteral("Sinkronisasi transaksi gagal: "));
    if (!self || !done) co_return;
    const Json &result = *done;
    // With 3 pushed, 1 conflict and no failure this reads "3 berhasil, 1 konflik, 0 gagal."
    const QString text = QStringLiteral("Sinkronisasi transaksi: %1 berhasil, %2 konflik, %3 gagal.")
                             .arg(countOf(result, "pushed"))
                             .arg(countOf(result, "conflicts"))
                             .arg(countOf(result, "failed"));
    // A run that had nothing to send gets the neutral style, not the success one.
    const bool nothingDue = json::boolOf(result, "nothing_due", false);
    ui::showSnackBar(this, text, nothingDue ? ui::SnackKind::Normal : ui::SnackKind::Success);
}

QCoro::Task<> SettingsScreen::_runProductSync() {
    // Each action has its own flag, so a product sync does not hold back a transaction sync.
    if (_isSyncingProducts) co_return;
    ui::ScreenGuard self(this);
    std::function<QCoro::Task<Json>()> pull = [this] { return _syncService->syncProducts(true, std::function<void(int)>()); };
    const std::optional<Json> done =
        co_await _runSync(_isSyncingProducts, std::move(pull), QStringLiteral("Sinkronisasi produk gagal: "));
    if (!self || !done) co_return;
    ui::showSnackBar(this, QString::number(countOf(*done, "synced")) + QStringLiteral(" produk diperbarui."),
                     ui::SnackKind::Success);
}

void SettingsScreen::_openDiagnostics() {
    // Without a navigator around this page the tap does nothing.
    if (ui::Navigator *nav = ui::Navigator::of(this)) (void)nav->push(QStringLiteral("/diagnostic"));
}
