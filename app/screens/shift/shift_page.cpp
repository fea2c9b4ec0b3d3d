/*
 * Shows one amount field and one button whose meaning follows the provider's state: they open a
 * shift when none is active and close the active one otherwise. The provider's changed signal
 * leads to refresh(), which rewrites the texts, while submit() sends the amount and reports the
 * reply. m_busy joins the two: submit() sets it around the call and refresh() turns it into the
 * button's enabled state.
 */
#include "screens/shift/shift_page.h"

#include <QCoroTask>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/json.h"
#include "core/ui/snack_bar.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"

ShiftPage::ShiftPage(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("shiftPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("shiftStatus"));
    m_status->setWordWrap(true);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("shiftAmount"));
    m_amount->setValidator(new QDoubleValidator(0, 1e12, 2, m_amount));
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("shiftSubmit"));
    layout->addWidget(m_status);
    layout->addWidget(m_amount);
    layout->addWidget(m_button);
    layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_auth, &AuthProvider::changed, this, &ShiftPage::refresh);
    refresh();
}

// Leaves the typed amount alone, so a provider change in the middle of typing loses nothing.
void ShiftPage::refresh() {
    const bool open = m_auth->hasActiveShift();
    if (open) {
        const Json &shift = m_auth->activeShift();
        m_status->setText(QStringLiteral("Shift aktif: %1\nDibuka: %2")
                              .arg(json::textOf(shift, "shift_code"), json::textOf(shift, "opened_at")));
        m_amount->setPlaceholderText(QStringLiteral("Saldo akhir"));
        m_button->setText(QStringLiteral("Tutup Shift"));
    } else {
        m_status->setText(QStringLiteral("Belum ada shift aktif."));
        m_amount->setPlaceholderText(QStringLiteral("Saldo awal"));
        m_button->setText(QStringLiteral("Buka Shift"));
    }
    m_button->setEnabled(!m_busy);
}

QCoro::Task<> ShiftPage::submit() {
    // Enter in the field also leads here and does not pass through the disabled button, so the
    // flag itself has to stop a second call.
    if (m_busy) co_return;
    QPointer<ShiftPage> self(this);
    const double amount = m_amount->text().trimmed().isEmpty() ? 0.0 : QLocale::c().toDouble(m_amount->text());
    // Remembered before the call, because the provider's state may have changed by the time the
    // reply picks its message.
    const bool closing = m_auth->hasActiveShift();
    m_busy = true;
    refresh();
    Json reply;
    try {
        // (Kept out of a ?: expression: this compiler mishandles temporaries of co_await there.)
        if (closing)
            reply = co_await m_auth->closeShift(amount);
        else
            reply = co_await m_auth->openShift(amount);
    } catch (const std::exception &e) {
        reply = Json{{"success", false}, {"message", ("Terjadi kesalahan: " + QString::fromUtf8(e.what())).toStdString()}};
    }
    // The page may have been destroyed during the wait; no member may be touched before this test.
    if (!self) co_return;
    m_busy = false;
    // Either form of success is enough: a true `success` flag or a `status` equal to "success".
    const bool ok = json::boolOf(reply, "success") || json::textOf(reply, "status") == QLatin1String("success");
    QString message = json::textOf(reply, "message");
    if (message.isEmpty()) message = ok ? (closing ? QStringLiteral("Shift ditutup") : QStringLiteral("Shift dibuka"))
                                        : QStringLiteral("Gagal memproses shift");
    ui::showSnackBar(this, message, ok ? ui::SnackKind::Success : ui::SnackKind::Error);
    if (ok) m_amount->clear();
    refresh();
}
