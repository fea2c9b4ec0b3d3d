// Device provisioning: registers this device with the back-office for offline work at the
// signed-in user's branch, with one cashier and the PIN that cashier will use offline.
// The PIN lives only in the dialog's fields and the one request; it is never logged or kept.

#include "screens/settings/settings_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>

#include "core/api_service.h"
#include "core/ui/dialogs.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/utils/gate_words.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "services/sync/sync_service.h"

using namespace settings_texts;

namespace {

constexpr int kSnackMs = 4000;

QLineEdit *field(const QString &objectName, const QString &label, const QString &text, QWidget *parent,
                 QVBoxLayout *column) {
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    caption->setTextFormat(Qt::PlainText);
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(36);
    caption->setBuddy(edit);
    column->addWidget(caption);
    column->addWidget(edit);
    column->addSpacing(12);
    return edit;
}

// A masked field: every character shown as a dot, nothing replaced or completed.
void maskField(QLineEdit *edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
}

QString replyMessage(const Json &reply, const QString &fallback) {
    const Json *m = json::member(reply, "message");
    if (!m || m->is_null()) return fallback;
    const QString text = json::text(*m);
    return text.isEmpty() ? fallback : text;
}

} // namespace

QCoro::Task<std::optional<ProvisionInput>> SettingsScreen::askProvisionInput(Json user) {
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("provisionDialog"));
    dialog->setWindowTitle(QStringLiteral("Provision perangkat"));
    dialog->setMinimumWidth(420);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Provision perangkat"), dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    outer->addWidget(title);

    // The fields scroll when the window is low.
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLineEdit *label = field(QStringLiteral("provisionLabelField"), QStringLiteral("Label perangkat"), kDefaultDeviceLabel,
                             form, column);
    QLineEdit *cashier = field(QStringLiteral("provisionCashierField"), QStringLiteral("ID kasir Brevolan"),
                               initialCashierId(user), form, column);
    cashier->setInputMethodHints(Qt::ImhDigitsOnly);
    // Only an administrator provisions for another cashier; everybody else for themselves.
    const bool admin = isAdminRole(json::textOf(user, "role"));
    cashier->setReadOnly(!admin);
    if (!admin) {
        cashier->setToolTip(QStringLiteral("Hanya admin yang dapat mengubah ID kasir"));
        cashier->setStyleSheet(QStringLiteral("QLineEdit { background-color: palette(window); color: palette(mid); }"));
    }
    QLineEdit *pin = field(QStringLiteral("provisionPinField"), QStringLiteral("PIN offline"), QString(), form, column);
    maskField(pin);
    QLineEdit *pinAgain =
        field(QStringLiteral("provisionPinAgainField"), QStringLiteral("Ulangi PIN offline"), QString(), form, column);
    maskField(pinAgain);
    auto *error = new QLabel(form);
    error->setObjectName(QStringLiteral("provisionError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: 600;"));
    error->hide();
    column->addWidget(error);
    column->addStretch(1);
    scroll->setWidget(form);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as the fields need, unless the window is lower.
    scroll->setMinimumHeight(qMin(form->sizeHint().height() + 8, 360));
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
    cancel->setObjectName(QStringLiteral("provisionCancelButton"));
    cancel->setFlat(true);
    auto *submit = new QPushButton(QStringLiteral("Provision"), dialog);
    submit->setObjectName(QStringLiteral("provisionSubmitButton"));
    submit->setMinimumHeight(52);
    submit->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(submit);
    outer->addLayout(buttons);

    const auto read = [label, cashier, pin, pinAgain] {
        return ProvisionInput{label->text(), cashier->text(), pin->text(), pinAgain->text()};
    };
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The checks keep the dialog open with what was typed.
    connect(submit, &QPushButton::clicked, dialog, [dialog, error, read] {
        const std::optional<QString> refusal = provisionInputError(read());
        if (refusal) {
            error->setText(*refusal);
            error->show();
            return;
        }
        dialog->accept();
    });

    const int answer = co_await ui::awaitDialog(dialog);
    std::optional<ProvisionInput> input;
    if (dialog) {
        if (answer == QDialog::Accepted) input = read();
        pin->clear();
        pinAgain->clear();
        dialog->deleteLater();
    }
    co_return input;
}

QCoro::Task<> SettingsScreen::_showProvisionDialog() {
    if (_isProvisioning) co_return; // one run at a time
    ui::ScreenGuard self(this);
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    if (json::textOf(user, "mode") == QLatin1String("offline")) {
        ui::showSnackBar(this, kProvisionNeedsOnline, ui::SnackKind::Error, kSnackMs);
        co_return;
    }
    // The branch is never guessed: a device provisioned for the wrong branch would sell
    // offline against another branch's cashiers and prices.
    const std::optional<qint64> branch = userBranchId(user);
    if (!branch) {
        ui::showSnackBar(this, kProvisionUnknownBranch, ui::SnackKind::Error, kSnackMs);
        co_return;
    }

    _isProvisioning = true;
    applyState();
    std::optional<ProvisionInput> input = co_await askProvisionInput(user);
    if (!self) co_return;
    if (!input) {
        _isProvisioning = false;
        applyState();
        co_return;
    }

    // From here on the run finishes even when the page closes: once the server has accepted
    // the device, its marks and its morning cache belong together.
    SyncService &sync = SyncService::instance();
    const QString deviceId = sync.getOrCreateDeviceId();
    const QString label = provisionLabel(input->label);
    Json staff = provisionStaff(*input);
    input.reset();
    const Json reply = co_await AuthService::instance().provisionDevice(*branch, deviceId, label, std::move(staff));
    // A device the reply names by a status that is no known good word (pending, revoked, ...)
    // is not marked, nor given an offline credential.
    const bool accepted = ApiService::flagTest(reply) && writes::verdictOf(reply).done() &&
                          gates::deviceStandingOf(reply) == gates::DeviceStanding::Good;

    QString storeFailure;
    if (accepted) {
        try {
            co_await sync.setMeta(QStringLiteral("provisioned"), QStringLiteral("1"));
            co_await sync.setMeta(QStringLiteral("branch_id"), QString::number(*branch));
            const Json *data = json::member(reply, "data");
            const Json *expires = data ? json::member(*data, "credential_expires_at") : nullptr;
            if (expires && !expires->is_null() && !json::text(*expires).isEmpty())
                co_await sync.setMeta(QStringLiteral("credential_expires_at"), json::text(*expires));
        } catch (const std::exception &e) {
            storeFailure = QString::fromUtf8(e.what());
        }
        if (storeFailure.isEmpty()) {
            try {
                Json branchId = *branch;
                std::function<void(const QString &, double)> noProgress;
                (void)co_await sync.pullMorningCache(std::move(branchId), std::move(noProgress));
            } catch (...) {
                // A pull that failed is not shown: the device is provisioned, and the next
                // shift opening or sign-in pulls again.
            }
        }
    }

    if (!self) co_return;
    _isProvisioning = false;
    applyState();
    if (!accepted) {
        ui::showSnackBar(this, replyMessage(reply, kProvisionFailed), ui::SnackKind::Error);
        co_return;
    }
    if (!storeFailure.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Terjadi kesalahan: ") + storeFailure, ui::SnackKind::Error);
        co_return;
    }
    ui::showSnackBar(this, replyMessage(reply, kProvisionDone), ui::SnackKind::Success);
    co_await _loadSyncStatus();
}
