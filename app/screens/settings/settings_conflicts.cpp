// The outbox conflict dialog: the sales in status "conflict", oldest first, each with its
// three actions. Dropping a sale and having the server book it anyway are asked first.

#include "screens/settings/settings_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/ui/dialogs.h"
#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/write_verdict.h"
#include "screens/settings/settings_widgets.h"
#include "services/sync/sync_service.h"

using namespace settings_ui;

namespace {

// These strings are passed unchanged to the sync service as the action, and are also compared here
// to choose the question and the fallback message. Changing one changes what the service receives.
const QString kDiscard = QStringLiteral("discard");
const QString kRetry = QStringLiteral("retry");
const QString kForce = QStringLiteral("force_process");

// Fallback text for a result without a message. Whatever is neither discard nor retry gets the
// force text, so a new action needs its own line here.
QString defaultMessage(const QString &action) {
    if (action == kDiscard) return QStringLiteral("Konflik diselesaikan");
    if (action == kRetry) return QStringLiteral("Status direset");
    return QStringLiteral("Transaksi diproses");
}

// Judges by the widget's actual window colour rather than by a setting. Lightness runs from 0 to
// 255, so 128 is the middle: #1F2937 has (55 + 31) / 2 = 43 and counts as dark, #F8FAFC has (252 +
// 248) / 2 = 250 and counts as light.
bool isDark(const QWidget *w) { return w->palette().color(QPalette::Window).lightness() < 128; }

} // namespace

QCoro::Task<> SettingsScreen::_showConflictResolutionDialog() {
    // The parent is the top-level window, not this screen, so the dialog's life is not tied to the
    // settings page. The QPointer notices if the window takes the dialog with it during the wait.
    QPointer<QDialog> dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("conflictDialog"));
    dialog->setWindowTitle(QStringLiteral("Resolusi Konflik Sinkronisasi"));
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("warning_amber"), 24, dialog, QColor::fromRgba(kAmber)));
    auto *title = plainLabel(QStringLiteral("dialogTitle"), QStringLiteral("Resolusi Konflik Sinkronisasi"), dialog);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    titleRow->addWidget(title, 1);
    outer->addLayout(titleRow);

    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("conflictScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // 560 against the list's 540 leaves 20 pixels at the side for the vertical scroll bar.
    scroll->setFixedWidth(560);
    scroll->setMinimumHeight(260);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("conflictList"));
    list->setFixedWidth(540);
    // Kept in no variable: the list owns it, and fillConflictList() fetches it through layout().
    // It has to stay a QVBoxLayout because of the unchecked cast there.
    new QVBoxLayout(list);
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
    // Has to be set before the fill, which finds its target through this member and returns
    // without it.
    m_conflictList = list;
    fillConflictList();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Tutup"), dialog);
    close->setObjectName(QStringLiteral("conflictCloseButton"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    (void)co_await ui::awaitDialog(dialog);
    // After the wait only the local pointer is used and no member, so this needs no screen guard.
    if (dialog) dialog->deleteLater();
}

// Empties the list and builds it anew from the service's current conflicts. It runs when the
// dialog opens and after each resolved conflict, and does nothing when there is no list to fill.
void SettingsScreen::fillConflictList() {
    QWidget *list = m_conflictList;
    if (!list) return;
    auto *column = static_cast<QVBoxLayout *>(list->layout());
    // Taking an item out does not remove its widget, so the card is hidden at once and deleted
    // later. The delay matters: a refill can happen while a click on one of these very cards is
    // still being handled.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    column->setSpacing(12);

    const std::vector<Json> conflicts = _syncService->getConflictTransactions();
    if (conflicts.empty()) {
        auto *empty = new QWidget(list);
        empty->setObjectName(QStringLiteral("conflictEmpty"));
        auto *box = new QVBoxLayout(empty);
        box->addStretch(1);
        box->addWidget(ui::iconLabel(QStringLiteral("check_circle"), 56, empty, QColor::fromRgba(kGreen)), 0, Qt::AlignHCenter);
        auto *text = plainLabel(QStringLiteral("conflictEmptyText"), QStringLiteral("Tidak ada transaksi konflik saat ini."), empty);
        text->setAlignment(Qt::AlignCenter);
        box->addWidget(text);
        box->addStretch(1);
        // The stretch factor lets the notice take the full height, and its inner stretches centre
        // it. The early return skips the trailing stretch meant for cards.
        column->addWidget(empty, 1);
        empty->show();
        return;
    }

    const bool dark = isDark(list);
    for (const Json &entry : conflicts) {
        const QString uuid = json::textOf(entry, "uuid");
        const settings_texts::ConflictCard texts = settings_texts::conflictCard(entry);
        auto *card = new QFrame(list);
        card->setObjectName(QStringLiteral("conflictCard"));
        // All cards share one object name; this property tells them apart.
        card->setProperty("uuid", uuid);
        card->setAttribute(Qt::WA_StyledBackground, true);
        // Selecting by object name keeps the amber border off the labels inside, since QLabel is a
        // QFrame as well.
        card->setStyleSheet(QStringLiteral("QFrame#conflictCard { background-color: %1; border: 1px solid #F59E0B;"
                                           " border-radius: 12px; }")
                                .arg(dark ? QStringLiteral("#1F2937") : QStringLiteral("#F8FAFC")));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(14, 12, 14, 12);
        rows->setSpacing(6);

        auto *top = new QHBoxLayout;
        auto *id = plainLabel(QStringLiteral("conflictUuid"), texts.uuidText, card);
        auto *amount = plainLabel(QStringLiteral("conflictAmount"), texts.amount, card);
        for (QLabel *l : {id, amount}) l->setStyleSheet(QStringLiteral("font-weight: bold; color: #059669; border: none;"));
        top->addWidget(id, 1);
        top->addWidget(amount);
        rows->addLayout(top);
        auto *details = plainLabel(QStringLiteral("conflictDetails"), texts.details, card);
        details->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px; border: none;"));
        details->setWordWrap(true);
        rows->addWidget(details);
        auto *reason = plainLabel(QStringLiteral("conflictReason"), texts.reason, card);
        reason->setWordWrap(true);
        reason->setStyleSheet(QStringLiteral("background-color: rgba(245, 158, 11, 0.12); color: #B45309;"
                                             " border: none; border-radius: 8px; padding: 8px;"));
        rows->addWidget(reason);

        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch(1);
        auto *discard = new QPushButton(QStringLiteral("Buang"), card);
        discard->setObjectName(QStringLiteral("conflictDiscardButton"));
        discard->setFlat(true);
        discard->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: bold;"));
        auto *retry = new QPushButton(QStringLiteral("Coba Lagi"), card);
        retry->setObjectName(QStringLiteral("conflictRetryButton"));
        auto *force = new QPushButton(QStringLiteral("Kirim Paksa"), card);
        force->setObjectName(QStringLiteral("conflictForceButton"));
        // Disabled while the conflict is resolved: the theme's disabled fill and label. As tall
        // and as round as "Coba Lagi" beside it.
        force->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; padding: 14px 24px; font-weight: bold; }"
                                            " QPushButton:enabled { background-color: #10B981; color: white; }"));
        // A refill can happen while another sale is still being resolved. If A and B are both
        // under way and A finishes, B's card is rebuilt here, and only its entry in m_resolving
        // keeps the new buttons disabled.
        const bool running = m_resolving.contains(uuid);
        for (QPushButton *b : {discard, retry, force}) {
            b->setEnabled(!running);
            actions->addWidget(b);
        }
        rows->addLayout(actions);
        // The card can be replaced by a refill while its action is waiting, so the handlers hold a
        // pointer that turns null. The uuid is captured by value because the conflict list it came
        // from ends with this function.
        QPointer<QWidget> guard(card);
        connect(discard, &QPushButton::clicked, this, [this, guard, uuid] { (void)resolveConflictFromCard(guard, uuid, kDiscard); });
        connect(retry, &QPushButton::clicked, this, [this, guard, uuid] { (void)resolveConflictFromCard(guard, uuid, kRetry); });
        connect(force, &QPushButton::clicked, this, [this, guard, uuid] { (void)resolveConflictFromCard(guard, uuid, kForce); });
        column->addWidget(card);
        card->show();
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
}

// Carries out one action for one sale: question if needed, service call, refill, status reload,
// notice. The parameters are taken by value because the coroutine outlives the click handler that
// calls it; references would dangle after the first wait.
QCoro::Task<> SettingsScreen::resolveConflictFromCard(QPointer<QWidget> card, QString uuid, QString action) {
    if (m_resolving.contains(uuid)) co_return;
    ui::ScreenGuard self(this);
    // Normally the conflict dialog, so that the question opens above it; the settings window steps
    // in if the card is already gone.
    QWidget *asker = card ? card->window() : window();
    // A retry goes ahead without a question.
    if (action == kDiscard || action == kForce) {
        const bool discard = action == kDiscard;
        const QString question = discard ? QStringLiteral("Buang transaksi ini? Transaksi tidak akan dikirim ke server.")
                                         : QStringLiteral("Kirim paksa transaksi ini ke server?");
        const QString yes = discard ? QStringLiteral("Buang") : QStringLiteral("Kirim Paksa");
        const ui::ConfirmStyle style = discard ? ui::ConfirmStyle::danger() : ui::ConfirmStyle::primary();
        const bool confirmed = co_await ui::confirm(asker, QStringLiteral("Konfirmasi"), question, yes, style);
        if (!confirmed || !self) co_return;
    }

    // Marked only after the confirmation, so a cancelled question leaves nothing to undo.
    m_resolving.insert(uuid);
    // The mark alone affects only cards built later; the card on screen has its buttons disabled
    // directly, if it still exists.
    if (card)
        for (QPushButton *b : card->findChildren<QPushButton *>()) b->setEnabled(false);

    Json result = Json::object();
    try {
        result = co_await _syncService->resolveConflict(uuid, action);
    } catch (const std::exception &e) {
        // Gives an exception the same shape as a normal result, so the code below reports both in
        // one way.
        result = Json{{"success", false}, {"message", std::string("Terjadi kesalahan: ") + e.what()}};
    }
    if (!self) co_return;
    // Has to come before the refill: a sale that is still in conflict would otherwise get a new
    // card with disabled buttons.
    m_resolving.remove(uuid);
    fillConflictList();
    co_await _loadSyncStatus();
    // Reloading the status is another wait, so the screen is tested again before the notice is
    // shown on it.
    if (!self) co_return;

    const Json *message = json::member(result, "message");
    // A missing or null message is replaced by the text for the action, for example "Status
    // direset" for a retry.
    const QString text = message && !message->is_null() ? json::text(*message) : defaultMessage(action);
    // Both tests have to pass for the success style: the result's own flag and the verdict that
    // the write is done.
    const bool success = ApiService::flagTest(result) && writes::verdictOf(result).done();
    ui::showSnackBar(this, text, success ? ui::SnackKind::Success : ui::SnackKind::Error);
}
