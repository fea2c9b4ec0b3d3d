/*
 * Shows one period's journal entries page by page and lets the user add, change and delete them;
 * the texts, colours and server calls come from the JournalKind. The filter, the page bar, the
 * refresh action and finished writes lead to loadPage(), which fetches a page into m_items, has
 * rebuildRows() make the widgets and showState() pick what is visible. m_loadSeq settles which of
 * several overlapping loads may touch that state. The loading, saving and deleting coroutines test
 * a ScreenGuard after a wait before they use members again. A write is not patched into the list:
 * the page is fetched anew.
 */
#include "screens/finance/journal_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/finance/finance_ui.h"
#include "screens/finance/journal_form.h"
#include "screens/transaction/period_filter.h"

using namespace finance_ui;

namespace {

// Short of room the category's chip gives way first, then the name (cut in its middle).
QList<Column> columnsOf(const JournalKind &kind) {
    // rebuildRows() hands over its six cells in this order, so a column added or moved here needs
    // the same change there. The last column has no title because it holds the edit and delete
    // buttons.
    return {
        {QStringLiteral("No"), 48, 0},
        {kind.nameColumn, 0, 3, Qt::AlignLeft | Qt::AlignVCenter, 1},
        {QStringLiteral("Kategori"), 0, 2, Qt::AlignLeft | Qt::AlignVCenter, 2},
        {QStringLiteral("Tanggal"), 0, 2},
        figureColumn(QStringLiteral("Jumlah")),
        {QString(), 80, 0},
    };
}

// Reads the exception being handled, so it belongs inside a catch block; elsewhere
// std::current_exception() is null.
QString errorText() { return errors::text(std::current_exception(), QStringLiteral("kesalahan tidak dikenal")); }

// The reply's `message` when it is a text that says something.
QString messageOf(const Json &reply) {
    // A missing or non-text message gives an empty string, which the callers take as the sign to
    // use the kind's own text.
    const Json *m = json::member(reply, "message");
    return m && m->is_string() ? json::text(*m) : QString();
}

// The button shows just an icon, so the tip also serves as its accessible name.
QToolButton *actionButton(const char *name, const QString &iconName, const QColor &color, const QString &tip) {
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    ui::setButtonIcon(b, iconName, 20, color);
    return b;
}

} // namespace

// The kind is kept by reference and must outlive the screen. The clock may be empty: showForm()
// then takes the system time.
JournalScreen::JournalScreen(const JournalKind &kind, AuthProvider *auth, QWidget *parent,
                             std::function<QDateTime()> clock)
    : QWidget(parent), m_kind(kind), m_auth(auth), m_clock(std::move(clock)) {
    setObjectName(kind.income ? QStringLiteral("incomeScreen") : QStringLiteral("expenseScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 0, 24, 16);
    page->setSpacing(12);

    m_filter = new PeriodFilter(periodOptions(m_clock), this);
    // A preset or a picked range shows its first page.
    m_filter->setChangeHandler([this]() -> QCoro::Task<> {
        m_currentPage = 1;
        co_await loadData();
    });
    // A refresh keeps m_currentPage, while a changed period goes back to page 1.
    m_refresh = new ui::RefreshAction(this, [this]() -> QCoro::Task<> { co_await loadData(); });
    page->addLayout(filterBar(m_filter, m_refresh));

    m_load = loadArea(QStringLiteral("journal"), this, [this] { loadData(); });
    QFrame *area = m_load.frame;
    m_area = m_load.stack;
    m_emptyPage = emptyPanel(QStringLiteral("journalEmpty"), kind.income ? QStringLiteral("savings") : QStringLiteral("payments"),
                             kind.emptyText, area);
    // rowList() hands back the list's inner layout through m_rows; rebuildRows() empties and
    // refills that layout at each load.
    m_list = rowList(QStringLiteral("journalList"), area, &m_rows);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &JournalScreen::onScroll);
    // The cast gives both entries one type, which the braced list needs to be deduced.
    for (QWidget *w : {m_emptyPage, static_cast<QWidget *>(m_list)}) m_area->addWidget(w);
    page->addWidget(area, 1);

    // The button is a child of the screen but in no layout, so placeFab() has to position it after
    // each change of size or text.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("journalAdd"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setToolTip(QStringLiteral("Tambah"));
    m_fab->setAccessibleName(QStringLiteral("Tambah"));
    m_fab->setFixedHeight(52);
    ui::setButtonIcon(m_fab, QStringLiteral("add"), 22, Qt::white);
    m_fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                        " font-weight: bold; font-size: 14px; padding: 0 16px; }")
                             .arg(kAccent.name()));
    connect(m_fab, &QPushButton::clicked, this, [this] { showForm(); });
    ui::keepPageClear(m_fab);
    // The flag is already true by default; the call is still needed because it gives the button
    // its text and its place.
    setFabExtended(true);

    // These two come last because loadData() runs at once up to its first wait and already uses
    // the filter, the load area and the stack made above.
    showState();
    loadData();
}

void JournalScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitPage(this, m_load.frame);
    placeFab();
}

// Works from the bottom right corner with a gap of 32. Extended, the button is as wide as its text
// needs but at least 120: a hint of 96 gives 120, one of 140 stays 140. Collapsed it is 52 by 52,
// so on a screen of 1000 by 700 it stands at 916, 616.
void JournalScreen::placeFab() {
    m_fab->adjustSize();
    const int width = m_fabExtended ? std::max(120, m_fab->sizeHint().width()) : 52;
    m_fab->setFixedWidth(width);
    m_fab->move(this->width() - width - 32, height() - m_fab->height() - 32);
    // The list area is a sibling that could cover the button, so the button is put on top again.
    m_fab->raise();
}

// The text has to change before placeFab() runs, since the extended width is taken from the size
// hint.
void JournalScreen::setFabExtended(bool extended) {
    m_fabExtended = extended;
    m_fab->setProperty("extended", extended);
    m_fab->setText(extended ? QStringLiteral("Tambah") : QString());
    placeFab();
}

void JournalScreen::onScroll(int value) {
    // Only the user's scrolling counts: a rebuilt list jumping back to the top does not.
    if (m_rebuilding) {
        // The position is still recorded, so the user's next scroll is compared with where the
        // list now stands.
        m_lastScroll = value;
        return;
    }
    // Scrolling down collapses the button and scrolling up extends it. Moving from 0 to 40
    // collapses it, 40 to 90 changes nothing, 90 to 80 extends it again. Testing the flag avoids a
    // new layout at every scroll step.
    if (value > m_lastScroll && m_fabExtended) setFabExtended(false);
    else if (value < m_lastScroll && !m_fabExtended) setFabExtended(true);
    m_lastScroll = value;
}

// A QPointer, so this turns null by itself once the form is destroyed.
JournalForm *JournalScreen::openForm() const { return m_form.data(); }

// Without a provider, or after it was destroyed, the id is an empty string.
QString JournalScreen::userId() const {
    return m_auth ? json::textOf(m_auth->currentUser(), "user_id") : QString();
}

void JournalScreen::showError(const QString &text) { ui::showSnackBar(this, text, ui::SnackKind::Error); }
void JournalScreen::showSuccess(const QString &text) { ui::showSnackBar(this, text, ui::SnackKind::Success); }

// Only the lower end is limited here. A page past the end is caught in loadPage(), which steps
// back when the reply has no rows.
QCoro::Task<> JournalScreen::goToPage(int page) {
    m_currentPage = std::max(1, page);
    co_await loadData();
}

QCoro::Task<> JournalScreen::loadData() { co_await loadPage(true); }

QCoro::Task<> JournalScreen::loadPage(bool mayStepBack) {
    // Each load takes the next number. If load 1 is still waiting when a filter change starts load
    // 2, the answer to 1 finds m_loadSeq at 2 and leaves everything, the loading flag included, to
    // load 2.
    const quint64 seq = ++m_loadSeq;
    ui::ScreenGuard self(this);
    m_isLoading = true;
    m_error.reset();
    showState();

    // Copied before the wait, because filter and page can change while the request runs. The step
    // back below must judge the page that was asked for, not the one current by then.
    const QString user = userId();
    const QString start = m_filter->startText();
    const QString end = m_filter->endText();
    const int page = m_currentPage;
    Json result;
    std::optional<QString> failure;
    try {
        result = co_await m_kind.loadPage(user, start, end, page);
    } catch (...) {
        // The failure is just noted here; members are touched after the check below has shown that
        // the screen still exists and this load is the newest.
        failure = errorText();
    }
    if (!self || seq != m_loadSeq) co_return; // closed, or a newer load took over

    if (failure) {
        // The rows of the last good load stay in m_items, but the error panel is shown in their
        // place.
        m_isLoading = false;
        m_error = m_kind.loadFailurePrefix + *failure;
        showState();
        co_return;
    }
    // A reply without an `items` array counts as an empty page, not as an error.
    const Json *items = json::member(result, "items");
    Json rows = items && items->is_array() ? *items : Json::array();
    const Json *last = json::member(result, "last_page");
    // A missing or unreadable last_page keeps the previous value. The clamp keeps the count at 1
    // or more and within what an int holds, so a reported 0 becomes 1.
    if (const auto n = last ? json::strictInt(*last) : std::nullopt) m_lastPage = int(std::clamp<qint64>(*n, 1, INT_MAX));
    if (rows.empty() && page > 1 && mayStepBack) {
        // The page emptied (its last entry went): show the server's last page, or the one
        // before. Once: a server whose pages all come back empty is not walked down page by page.
        m_currentPage = std::min(page - 1, m_lastPage);
        // With page 5 empty and a last page of 2 this loads page 2; with page 4 empty and a last
        // page still given as 4 it loads page 3. The inner call takes its own sequence number and
        // also clears the loading flag.
        co_await loadPage(false);
        co_return;
    }
    m_items = std::move(rows);
    m_isLoading = false;
    rebuildRows();
    showState();
}

// Loading and error go before the rows; after them an empty m_items selects the empty panel. It
// only switches panels, so rebuildRows() must have run when the items changed.
void JournalScreen::showState() {
    if (showLoadOrError(m_load, m_isLoading, m_error)) return;
    m_area->setCurrentWidget(m_items.empty() ? m_emptyPage : static_cast<QWidget *>(m_list));
}

void JournalScreen::rebuildRows() {
    // Set before the first widget goes and cleared after the scroll reset, so that onScroll()
    // ignores every position change the rebuild causes.
    m_rebuilding = true;
    const QList<Column> columns = columnsOf(m_kind);
    // This also removes the header, the page bar and the closing stretch, which is why all of them
    // are made again below.
    clearLayout(m_rows);
    m_rows->addWidget(tableHeader(columns, nullptr));
    int position = 0;
    for (const Json &element : m_items) {
        const Json item = recordOf(element);
        // Numbers run on across pages: the first row of page 3 is 2 * 50 + 0 + 1 = 101.
        const qint64 number = qint64(m_currentPage - 1) * kPageSize + position + 1; // pages up to INT_MAX
        ++position;

        auto *no = label(QString::number(number), nullptr, ui::kTableTextPixels, false, kMuted);
        no->setObjectName(QStringLiteral("journalRowNo"));

        QWidget *nameCell = markedText(m_kind.income ? QStringLiteral("south_west") : QStringLiteral("north_east"), m_kind.color,
                                       textOr(item, m_kind.nameKey), QStringLiteral("journalRowName"));
        QWidget *category = namedChip(m_kind.rowCategory(item), m_kind.chipColor, QStringLiteral("journalRowCategory"));

        const Json *dateValue = json::member(item, m_kind.dateKey);
        auto *date = label(dayText(dateValue ? *dateValue : Json()), nullptr, ui::kTableTextPixels);
        date->setObjectName(QStringLiteral("journalRowDate"));

        auto *amount = figureCell(Formatters::currency(item, "amount"), m_kind.color);
        amount->setObjectName(QStringLiteral("journalRowAmount"));

        auto *actions = new QWidget;
        auto *a = new QHBoxLayout(actions);
        a->setContentsMargins(0, 0, 0, 0);
        a->setSpacing(2);
        a->addStretch(1);
        QToolButton *edit = actionButton("journalRowEdit", QStringLiteral("edit"), kBlue, QStringLiteral("Edit"));
        QToolButton *remove = actionButton("journalRowDelete", QStringLiteral("delete_outline"), kRed, QStringLiteral("Hapus"));
        a->addWidget(edit);
        a->addWidget(remove);
        // Both handlers hold their own copy of the entry, so a reload that replaces m_items while
        // a dialog is open does not change what is edited or deleted.
        connect(edit, &QToolButton::clicked, this, [this, item] { showForm(item); });
        connect(remove, &QToolButton::clicked, this, [this, item] { deleteItem(item); });

        QWidget *row = tableRow(columns, {no, nameCell, category, date, amount, actions}, nullptr);
        row->setObjectName(QStringLiteral("journalRow"));
        row->setAttribute(Qt::WA_StyledBackground, true);
        // The rule names the row by its object name, so the widgets inside it get no border of
        // their own.
        row->setStyleSheet(QStringLiteral("QWidget#journalRow { border-bottom: 1px solid palette(midlight); }"));
        m_rows->addWidget(row);
    }
    if (!m_items.empty() && m_lastPage > 1) {
        auto *bar = new ui::PageBar(ui::PageBar::Form::Journal);
        bar->setPages(m_currentPage, m_lastPage);
        connect(bar, &ui::PageBar::pageRequested, this, [this](int p) { goToPage(p); });
        m_rows->addWidget(bar);
        bar->show();
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    m_rows->addStretch(1);
    // Must happen while m_rebuilding is still set: valueChanged is emitted at once, and a jump
    // from 400 to 0 would otherwise pass for the user scrolling up.
    m_list->verticalScrollBar()->setValue(0);
    m_rebuilding = false;
}

// ---- the entry form ----

QCoro::Task<> JournalScreen::showForm(Json item) {
    // The item comes by value because the coroutine goes on after its caller's copy may be gone. A
    // null item opens an empty form.
    ui::ScreenGuard self(this);
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The form is a child of the screen and can be destroyed while the dialog is awaited, hence
    // the QPointer and the test before deleteLater(). A save still running then sees its own
    // pointer turn null.
    QPointer<JournalForm> form = new JournalForm(m_kind, item, now, this);
    m_form = form;
    connect(form, &JournalForm::saveRequested, this, [this, form] { saveFrom(form); });
    co_await ui::awaitDialog(form);
    if (form) form->deleteLater();
}

QCoro::Task<> JournalScreen::saveFrom(QPointer<JournalForm> form) {
    // A second save request while one is running is dropped, so one form does not send twice at a
    // time.
    if (!form || form->isSaving()) co_return;
    ui::ScreenGuard self(this);
    QString refusal;
    // No record means the input cannot be sent; the reason arrives in `refusal` and the form stays
    // open.
    const std::optional<Json> record = form->record(userId(), &refusal);
    if (!record) {
        ui::showSnackBar(this, refusal, ui::SnackKind::Normal);
        co_return;
    }
    // An entry sent without a readable answer may have been booked: the same one goes again
    // only when the user says so.
    const bool go = co_await m_resend.mayResend(this, *record);
    // The question may have stayed open for a while: the screen or the form can be gone, or
    // another save may have begun, so everything is tested again.
    if (!go || !self || !form || form->isSaving()) co_return;
    form->setSaving(true);
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await m_kind.save(*record);
    } catch (...) {
        failure = errorText();
    }
    // Screen and form are tested apart. With the form closed but the screen alive, the outcome is
    // still reported.
    if (!self) co_return;
    if (failure) {
        if (form) form->setSaving(false);
        showError(QStringLiteral("Terjadi kesalahan: ") + *failure);
        co_return;
    }
    // Judged with the same record that mayResend() was asked about. A request that threw has
    // returned above and does not get here.
    const writes::Verdict verdict = m_resend.judge(*record, reply, &ApiService::eitherTest);
    if (verdict.done()) {
        // Also when the form was closed meanwhile: the entry is saved, so say so and reload.
        if (form && form->isVisible()) form->closeWith(QDialog::Accepted);
        const QString message = messageOf(reply);
        showSuccess(message.isEmpty() ? m_kind.saveSuccess : message);
        co_await loadData();
        co_return;
    }
    // Everything typed stays in the form; a form closed meanwhile still hears why.
    if (form) form->setSaving(false);
    if (verdict.unknown()) {
        // The list shows whether the entry was booked.
        showError(m_resend.unknownMessage(verdict));
        co_await loadData();
        co_return;
    }
    // A refused entry changed nothing in the list, so there is no reload.
    showError(verdict.messageOr(QStringLiteral("Gagal menyimpan")));
}

// ---- the delete ----

QCoro::Task<> JournalScreen::deleteItem(Json item) {
    // Like a save, a delete changes nothing locally: the row goes when the reload no longer brings
    // it.
    ui::ScreenGuard self(this);
    const QString question = m_kind.deleteQuestion + QLatin1Char('"') + textOr(item, m_kind.nameKey) +
                             QStringLiteral("\"?");
    const QString title = m_kind.deleteTitle;
    const QString okText = QStringLiteral("Hapus");
    const ui::ConfirmStyle style = ui::ConfirmStyle::danger();
    const bool yes = co_await ui::confirm(this, title, question, okText, style);
    if (!yes || !self) co_return;
    const Json *idValue = json::member(item, m_kind.idKey);
    // A missing id, or one that is not a strict whole number, ends the delete before any request.
    const std::optional<qint64> id = idValue ? json::strictInt(*idValue) : std::nullopt;
    if (!id) {
        // Nothing is sent for an entry without a usable id.
        showError(QStringLiteral("Terjadi kesalahan: ID entri tidak valid."));
        co_return;
    }
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await m_kind.remove(*id);
    } catch (...) {
        failure = errorText();
    }
    if (!self) co_return;
    if (failure) {
        showError(QStringLiteral("Terjadi kesalahan: ") + *failure);
        co_return;
    }
    // Deletes do not pass through m_resend: the reply alone is judged, and the user may simply ask
    // again.
    const writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Refused, &ApiService::eitherTest);
    if (verdict.done()) {
        const QString message = messageOf(reply);
        showSuccess(message.isEmpty() ? m_kind.deleteSuccess : message);
        co_await loadData();
        co_return;
    }
    // A delete that may have been done: the list shows it.
    if (verdict.unknown()) co_await loadData();
    // The reload above is another wait, so the screen has to be tested once more before the
    // message.
    if (!self) co_return;
    showError(verdict.messageOr(QStringLiteral("Gagal menghapus")));
}
