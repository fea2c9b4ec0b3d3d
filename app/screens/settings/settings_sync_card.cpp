/*
 * Lays out the synchronisation card once and afterwards redraws it from whole State values. The
 * constructor creates every fixed widget, then calls apply() with a default State, so the card is
 * consistent before real data arrives. apply() hands the raw summary to the settings_texts helpers
 * for figures and wording, and passes the busy and online flags on to the action rows. Nothing is
 * loaded here: the reload and review buttons only raise signals, and the rows raise their own
 * tapped signal.
 */
#include "screens/settings/settings_sync_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "screens/settings/settings_texts.h"
#include "screens/settings/settings_widgets.h"

using namespace settings_ui;

SyncCard::SyncCard(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("syncCard"));
    setAttribute(Qt::WA_StyledBackground, true);
    // Scoped by object name because labels and tiles are QFrames too; a bare QFrame rule would put
    // the card's border and rounding on them as well.
    setStyleSheet(QStringLiteral("QFrame#syncCard { background-color: palette(base); border: 1px solid palette(mid);"
                                 " border-radius: 16px; }"));
    auto *column = new QVBoxLayout(this);
    // No side margins here, so the dividers run from edge to edge; each section brings its own 16
    // px inset.
    column->setContentsMargins(0, 16, 0, 8);
    column->setSpacing(0);

    // Figure tiles.
    auto *tiles = new QHBoxLayout;
    tiles->setContentsMargins(16, 0, 16, 0);
    tiles->setSpacing(12);
    m_products = new MetricTile(QStringLiteral("syncProducts"), QStringLiteral("inventory_2"), QStringLiteral("Produk Lokal"), this);
    m_pending = new MetricTile(QStringLiteral("syncPending"), QStringLiteral("cloud_upload"), QStringLiteral("Pending Outbox"), this);
    m_conflicts = new MetricTile(QStringLiteral("syncConflicts"), QStringLiteral("warning"), QStringLiteral("Konflik Data"), this);
    // Equal stretch keeps the three tiles the same width whatever their numbers are.
    tiles->addWidget(m_products, 1);
    tiles->addWidget(m_pending, 1);
    tiles->addWidget(m_conflicts, 1);
    column->addLayout(tiles);
    column->addSpacing(12);

    // Status line and its reload button.
    auto *status = new QHBoxLayout;
    status->setContentsMargins(16, 0, 12, 0);
    m_statusLine = plainLabel(QStringLiteral("syncStatusLine"), QString(), this);
    m_statusLine->setWordWrap(true);
    m_statusLine->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    status->addWidget(m_statusLine, 1);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("syncRefreshButton"));
    m_refresh->setToolTip(QStringLiteral("Muat ulang status"));
    m_refresh->setAccessibleName(QStringLiteral("Muat ulang status"));
    m_refresh->setAutoRaise(true);
    ui::setButtonIcon(m_refresh, QStringLiteral("refresh"), 18);
    // Signal to signal: the card changes only when apply() is called again with fresh data.
    connect(m_refresh, &QToolButton::clicked, this, &SyncCard::refreshRequested);
    status->addWidget(m_refresh);
    column->addLayout(status);

    // Conflict banner.
    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("conflictBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground, true);
    m_banner->setStyleSheet(QStringLiteral("QFrame#conflictBanner { background-color: rgba(245, 158, 11, 0.12);"
                                           " border: 1px solid rgba(245, 158, 11, 0.45); border-radius: 10px; }"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(12, 8, 8, 8);
    banner->addWidget(ui::iconLabel(QStringLiteral("warning_amber"), 20, m_banner, QColor::fromRgba(kAmber)));
    m_bannerText = plainLabel(QStringLiteral("conflictBannerText"), QString(), m_banner);
    m_bannerText->setWordWrap(true);
    m_bannerText->setStyleSheet(QStringLiteral("border: none; color: #B45309;"));
    banner->addWidget(m_bannerText, 1);
    auto *review = new QPushButton(QStringLiteral("Tinjau"), m_banner);
    review->setObjectName(QStringLiteral("conflictReviewButton"));
    review->setStyleSheet(QStringLiteral("QPushButton { background-color: #F59E0B; color: white; border: none;"
                                         " border-radius: 8px; padding: 6px 14px; font-weight: bold; }"));
    connect(review, &QPushButton::clicked, this, &SyncCard::reviewConflictsRequested);
    banner->addWidget(review);
    // The margins sit in a wrapping layout rather than in the column. A layout whose only widget
    // is hidden takes no space, so the 12 px above the banner vanish with it and only the spacing
    // below stays.
    auto *bannerBox = new QHBoxLayout;
    bannerBox->setContentsMargins(16, 12, 16, 0);
    bannerBox->addWidget(m_banner);
    column->addLayout(bannerBox);
    column->addSpacing(12);

    // Action rows.
    column->addWidget(divider(this));
    // The four rows are not connected here; they are reached through the getters, and whoever
    // takes them listens to tapped.
    m_productRow = new ActionRow(QStringLiteral("productSyncRow"), QStringLiteral("sync"), QColor::fromRgba(kBlue),
                                 QStringLiteral("Sinkronkan Data Produk"),
                                 QStringLiteral("Unduh daftar produk terbaru, harga, dan stok dari server"), this);
    column->addWidget(m_productRow);
    column->addWidget(divider(this));
    m_uploadRow = new ActionRow(QStringLiteral("uploadRow"), QStringLiteral("cloud_upload"), QColor::fromRgba(kGreen),
                                QStringLiteral("Kirim Transaksi Offline (Upload)"),
                                QStringLiteral("Unggah antrean transaksi yang tercatat offline ke server pusat"), this);
    column->addWidget(m_uploadRow);
    column->addWidget(divider(this));
    m_diagnosticRow = new ActionRow(QStringLiteral("diagnosticRow"), QStringLiteral("network_check"), QColor::fromRgba(kPurple),
                                    QStringLiteral("Diagnosa Koneksi Jaringan"),
                                    QStringLiteral("Uji latensi dan stabilitas sambungan ke backend VELMOR"), this);
    column->addWidget(m_diagnosticRow);
    column->addWidget(divider(this));
    // The subtitle starts empty because apply() writes the device id into it.
    m_provisionRow = new ActionRow(QStringLiteral("provisionRow"), QStringLiteral("phonelink_lock"), QColor::fromRgba(kAmber),
                                   QStringLiteral("Provisioning Perangkat Offline"), QString(), this);
    column->addWidget(m_provisionRow);

    // Card sales whose debt the server has not seen.
    m_debtSection = new QWidget(this);
    m_debtSection->setObjectName(QStringLiteral("pendingDebtSection"));
    auto *debts = new QVBoxLayout(m_debtSection);
    debts->setContentsMargins(0, 0, 0, 6);
    debts->setSpacing(4);
    debts->addWidget(divider(m_debtSection));
    m_debtHeading = plainLabel(QStringLiteral("pendingDebtHeading"), QString(), m_debtSection);
    m_debtHeading->setStyleSheet(QStringLiteral("color: #D97706; font-weight: bold; padding: 8px 16px 2px 16px;"));
    debts->addWidget(m_debtHeading);
    m_debtRows = new QVBoxLayout;
    m_debtRows->setSpacing(2);
    debts->addLayout(m_debtRows);
    column->addWidget(m_debtSection);

    // The default State has an empty summary: the tiles show 0, both times read "-", and the
    // banner and the debt section are hidden.
    apply(State{});
}

// Takes the complete state on each call and merges nothing with the previous one: a field the
// caller leaves out falls back to its default, so an omitted busy flag stops that row's spinner.
void SyncCard::apply(const State &state) {
    using settings_texts::SyncFigures;
    const SyncFigures figures = SyncFigures::of(state.summary);
    const QColor grey = QColor::fromRgba(kGrey);
    m_products->setValue(figures.products, QColor::fromRgba(kGreen));
    // Grey means nothing to do; the warning colour appears from 1 upwards. The product count is no
    // warning and stays green even at 0.
    m_pending->setValue(figures.pending, figures.pending > 0 ? QColor::fromRgba(kAmber) : grey);
    m_conflicts->setValue(figures.conflicts, figures.conflicts > 0 ? QColor::fromRgba(kRed) : grey);
    m_statusLine->setText(settings_texts::statusLine(state.summary));

    // The banner may differ from the tile: with local_conflict 2 and conflict_count 3 the tile
    // shows 2 and the banner 3; with conflict_count 0 both show 2.
    const qint64 banner = figures.bannerConflicts();
    m_banner->setVisible(banner > 0);
    m_bannerText->setText(QStringLiteral("Ada %1 transaksi konflik yang memerlukan penyelesaian.").arg(banner));

    m_productRow->setBusy(state.syncingProducts);
    m_uploadRow->setBusy(state.syncingTransactions);
    m_provisionRow->setBusy(state.provisioning);
    // Only provisioning depends on the online flag; the other rows stay tappable offline unless
    // busy.
    m_provisionRow->setTapEnabled(state.online);
    m_provisionRow->setSubtitle(QStringLiteral("Device ID: ") + state.deviceId);

    // The list is small (at most six rows): drawn afresh.
    while (QLayoutItem *item = m_debtRows->takeAt(0)) {
        // takeAt() removes the row from the layout but leaves it a child of the section. It is
        // hidden at once because deleteLater() waits for the event loop, and until then the old
        // row would still be painted among the new ones.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // The caller of takeAt() owns the item, and deleting it does not delete the widget it
        // held.
        delete item;
    }
    m_debtSection->setVisible(!state.pendingDebts.empty());
    // The heading counts all waiting debts, not just the rows drawn: with 9 entries it reads (9)
    // above 6 rows.
    m_debtHeading->setText(QStringLiteral("RFID / Hutang Menunggu Sync (%1)").arg(state.pendingDebts.size()));
    // Takes the first entries in the order given: 9 debts give 6 rows, 4 give 4, none skips the
    // loop.
    const size_t shown = std::min(state.pendingDebts.size(), size_t(settings_texts::kDebtRowsShown));
    for (size_t i = 0; i < shown; ++i) {
        const settings_texts::DebtRow texts = settings_texts::debtRow(state.pendingDebts[i]);
        auto *row = new QWidget(m_debtSection);
        row->setObjectName(QStringLiteral("pendingDebtRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 2, 16, 2);
        line->setSpacing(10);
        line->addWidget(ui::iconLabel(QStringLiteral("credit_card"), 16, row, QColor::fromRgba(kAmber)));
        auto *textColumn = new QVBoxLayout;
        textColumn->setSpacing(0);
        auto *title = plainLabel(QStringLiteral("pendingDebtTitle"), texts.title, row);
        title->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
        auto *subtitle = plainLabel(QStringLiteral("pendingDebtSubtitle"), texts.subtitle, row);
        subtitle->setStyleSheet(QStringLiteral("font-size: 11px; color: #64748B;"));
        textColumn->addWidget(title);
        textColumn->addWidget(subtitle);
        line->addLayout(textColumn, 1);
        m_debtRows->addWidget(row);
        // A child added to a parent that is already visible starts hidden, so it is shown
        // explicitly. In a hidden section this only marks the row to appear together with it.
        row->show();
    }
}
