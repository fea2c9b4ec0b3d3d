/*
 * Keeps a strip of labels in step with two values, the connection state and the number of items
 * waiting to be synchronised. The constructor, a repeating timer and the connectivity listener all
 * lead to _refresh, which awaits a connectivity check and then reads both values. The listener
 * also writes the online flag by itself, ahead of that check. Both paths end in apply, which turns
 * the two fields into text, colours and visibility.
 */
#include "widgets/layout/footer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <platform/connectivity.h>

#include "core/constants/app_constants.h"
#include "core/platform_access.h"
#include "services/sync/sync_service.h"

namespace {

constexpr int kRefreshMs = 10000;

// A list without "none" counts as online, and so does an empty one: {"wifi"} and {} give true,
// {"none"} gives false.
bool onlineOf(const QStringList &kinds) { return !kinds.contains(QStringLiteral("none")); }

QLabel *smallLabel(const QString &objectName, const QString &text, QWidget *parent, bool semiBold) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 11px; %1").arg(semiBold ? QStringLiteral("font-weight: 600;") : QString()));
    label->setProperty("textStyle", QStringLiteral("secondary"));
    return label;
}

} // namespace

Footer::Footer(QWidget *parent)
    : QFrame(parent), _syncService(&SyncService::instance()), m_connectivity(platform::services().connectivity) {
    setObjectName(QStringLiteral("footer"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(40);
    setStyleSheet(QStringLiteral("QFrame#footer { background-color: palette(base); border-top: 1px solid palette(mid); }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(0);

    m_dot = new QLabel(this);
    m_dot->setObjectName(QStringLiteral("footerDot"));
    m_dot->setFixedSize(8, 8);
    row->addWidget(m_dot);
    row->addSpacing(6);
    m_online = smallLabel(QStringLiteral("footerOnline"), QString(), this, true);
    row->addWidget(m_online);
    m_separator = smallLabel(QStringLiteral("footerSeparator"), QStringLiteral("|"), this, false);
    m_separator->setContentsMargins(12, 0, 12, 0);
    row->addWidget(m_separator);
    m_pending = smallLabel(QStringLiteral("footerPending"), QString(), this, true);
    // This replaces the whole style sheet set by smallLabel, so the size and weight are repeated
    // beside the colour.
    m_pending->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: #F59E0B;"));
    row->addWidget(m_pending);
    row->addSpacing(20);
    row->addWidget(smallLabel(QStringLiteral("footerVersion"), AppConstants::fullVersion(), this, false));
    row->addStretch(1);
    row->addWidget(smallLabel(QStringLiteral("footerBrand"), QStringLiteral("VELMOR Terintegrasi"), this, false));
    // Shows the starting values, online with nothing pending, so that the labels are filled before
    // the first check has finished.
    apply();

    // The task runs at once up to its first suspension and then goes on by itself; nobody waits
    // for its result.
    _refresh();
    if (platform::Connectivity *connectivity = m_connectivity) {
        QPointer<Footer> self(this);
        _connectivitySubscription = connectivity->onChanged([self](QStringList kinds) {
            if (!self) return;
            const bool online = onlineOf(kinds);
            self->_isOnline = online;
            // Shown before the refresh, so the dot does not wait for the check that _refresh
            // makes.
            self->apply();
            if (online) self->_refresh();
        });
    }
    _refreshTimer = new QTimer(this);
    _refreshTimer->setInterval(kRefreshMs);
    connect(_refreshTimer, &QTimer::timeout, this, [this] { _refresh(); });
    _refreshTimer->start();
}

Footer::~Footer() {
    // Zero is the starting value and stays when there was no connectivity object to subscribe to.
    if (_connectivitySubscription && m_connectivity) m_connectivity->removeListener(_connectivitySubscription);
}

QCoro::Task<> Footer::_refresh() {
    // The footer can be deleted while the check is suspended, so its members are touched again
    // only after this pointer has been tested.
    QPointer<Footer> self(this);
    // Without a connectivity object this stays true, and the footer shows online.
    bool online = true;
    if (platform::Connectivity *connectivity = m_connectivity) {
        try {
            const QStringList kinds = co_await connectivity->check();
            online = onlineOf(kinds);
        } catch (...) {
            co_return;  // nothing is shown; the next tick tries again
        }
    }
    if (!self) co_return;
    _isOnline = online;
    // Read after the wait, so the number is the current one and not the one from before the check.
    _pendingCount = _syncService->pendingCount();
    apply();
}

void Footer::apply() {
    m_dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;")
                             .arg(_isOnline ? QStringLiteral("#10B981") : QStringLiteral("#EF4444")));
    m_online->setText(_isOnline ? QStringLiteral("Online") : QStringLiteral("Offline"));
    // A count of 3 shows the separator and "3 menunggu sinkron"; a count of 0 hides both.
    const bool pending = _pendingCount > 0;
    m_separator->setVisible(pending);
    m_pending->setVisible(pending);
    m_pending->setText(QString::number(_pendingCount) + QStringLiteral(" menunggu sinkron"));
}
