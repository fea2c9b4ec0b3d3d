#pragma once
// The settings page (page 17): appearance, receipt printers, the synchronisation with the
// back-office (figures, product pull, outbox push, connection test, device provisioning,
// outbox conflicts, card sales awaiting the server), the version with the update check and
// the signed-in account.
//
// The page keeps no setting of its own: the figures come from SyncService, printers live in
// their print services (they stay connected when the page closes and after a logout), the
// theme in DarkModeProvider. Every step after a wait acts only while the page is shown.
//
//   settings_screen.cpp        frame, status load, product pull and outbox push
//   settings_provision.cpp     device provisioning
//   settings_conflicts.cpp     the outbox conflict dialog
//   settings_printers.cpp      the printer card
//   settings_cards.cpp         appearance, about and account cards

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "screens/settings/settings_texts.h"

class AuthProvider;
class DarkModeProvider;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SyncCard;
class SyncService;
class BluetoothPrintService;

namespace ui {
class IconLabel;
}

namespace platform {
class Connectivity;
struct BluetoothDevice;
struct UsbDevice;
}

namespace settings_ui {
class ActionRow;
class PrinterRow;
}

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // Without a dark-mode state the page keeps one of its own.
    explicit SettingsScreen(AuthProvider *auth, DarkModeProvider *darkMode = nullptr, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // ---- synchronisation card ----------------------------------------------------------
    // Reads the online flag, the status summary and the card sales awaiting the server.
    QCoro::Task<> _loadSyncStatus();
    // Pushes the outbox now and reports the outcome.
    QCoro::Task<> _runTransactionSync();
    // Runs a push or pull with `flag` raised, then reloads the sync status. A failure (thrown,
    // or an "error" in the result) shows `failedPrefix` and why in red and gives nullopt, as
    // does a screen closed meanwhile; else the result.
    QCoro::Task<std::optional<Json>> _runSync(bool &flag, std::function<QCoro::Task<Json>()> run, QString failedPrefix);
    // A full product pull and its count.
    QCoro::Task<> _runProductSync();
    // Opens the connection test over the shell.
    void _openDiagnostics();
    QCoro::Task<> _showProvisionDialog();
    QCoro::Task<> _showConflictResolutionDialog();

    // ---- printer card -------------------------------------------------------------------
    QCoro::Task<> _checkBtConnection();
    void _checkUsbConnection();
    QCoro::Task<> _showBluetoothPicker();
    QCoro::Task<> _showUsbPicker();
    QCoro::Task<> _disconnectBluetooth();
    QCoro::Task<> _disconnectUsb();
    QCoro::Task<> _testBluetoothPrint();
    QCoro::Task<> _testUsbPrint();
    QCoro::Task<> _openReceiptPreview();

    // ---- appearance, about, account -----------------------------------------------------
    QCoro::Task<> _handleCheckUpdate();
    void _openProfile();
    QCoro::Task<> _logout();

    // ---- state (read by tests) ----------------------------------------------------------
    const Json &syncStatus() const { return _syncStatus; }
    bool isOnline() const { return _isOnline; }
    bool isSyncingProducts() const { return _isSyncingProducts; }
    bool isSyncingTransactions() const { return _isSyncingTransactions; }
    bool isProvisioning() const { return _isProvisioning; }
    bool isBtScanning() const { return _isBtScanning; }
    bool isUsbConnecting() const { return _isUsbConnecting; }
    bool isCheckingUpdate() const { return _isCheckingUpdate; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows the state in the widgets ("lays the page out again").
    void applyState();
    void applyPrinterRows();
    void applyAccount();
    void applyAbout();
    void applyPadding();

    QWidget *_buildAppearanceCard();
    QWidget *_buildPrinterCard();
    QWidget *_buildAboutCard();
    QWidget *_buildAccountCard();

    // Provisioning: the dialog; the input when "Provision" was pressed with input that
    // passed the checks, none otherwise.
    QCoro::Task<std::optional<settings_texts::ProvisionInput>> askProvisionInput(Json user);
    // Conflict dialog: one action on one entry.
    QCoro::Task<> resolveConflictFromCard(QPointer<QWidget> card, QString uuid, QString action);

    AuthProvider *m_auth;
    DarkModeProvider *m_darkMode;
    platform::Connectivity *m_connectivity;

    // State, in this order.
    SyncService *_syncService;
    BluetoothPrintService *_btService;
    Json _syncStatus = Json::object();
    bool _isOnline = true;
    int _connectivitySub = 0;
    bool _isSyncingProducts = false;
    bool _isSyncingTransactions = false;
    bool _isProvisioning = false;
    bool _isBtScanning = false;
    bool _isBtTesting = false;
    bool _isBtConnected = false;
    std::optional<QString> _btDeviceName;
    bool _isUsbTesting = false;
    bool _isUsbConnected = false;
    bool _isUsbConnecting = false;
    std::optional<QString> _usbDeviceName;
    std::vector<Json> _pendingDebtTransactions;
    bool _isCheckingUpdate = false;

    // Widgets.
    QVBoxLayout *m_column = nullptr;
    SyncCard *m_syncCard = nullptr;
    settings_ui::PrinterRow *m_btRow = nullptr;
    settings_ui::PrinterRow *m_usbRow = nullptr;
    QCheckBox *m_darkSwitch = nullptr;
    ui::IconLabel *m_darkIcon = nullptr;
    QPushButton *m_updateButton = nullptr;
    QProgressBar *m_updateSpinner = nullptr;
    QLabel *m_accountInitial = nullptr;
    QLabel *m_accountName = nullptr;
    QLabel *m_accountLine = nullptr;
    // The open conflict dialog's list (relisted after each action) and the entries whose
    // action is running (their buttons stay disabled).
    QPointer<QWidget> m_conflictList;
    QSet<QString> m_resolving;
    void fillConflictList();
};
