/*
 * Builds and runs the form that composes a stock transfer and sends it. Typed text waits in the
 * debouncer, runSearch turns the answer into m_results, and a clicked result becomes an entry of
 * m_lines through addProduct. Both lists are drawn again from this state, by refreshResults and
 * rebuildLines, so a change goes to the state first and to the widgets after it. m_searchSeq ties
 * a search answer to the text it was asked for, and refreshSummary decides through canSubmit
 * whether sending is allowed. submit gathers branch, notes and lines into one body, and empties
 * the form only after a confirmed save.
 */
#include "screens/inventory/transfer_form.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QSet>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "core/ui/debouncer.h"
#include "core/ui/digits_field.h"
#include "core/ui/icons.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "screens/inventory/inventory_ui.h"
#include "services/transaction_service.h"

namespace inventory {

namespace {

// The row is returned without a parent layout, so the caller has to pass it to addLayout to give
// it an owner. Only the labels in it belong to parent from the start.
QHBoxLayout *cardTitle(const QString &iconName, const QString &title, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(ui::iconLabel(iconName, 22, parent, kAccent));
    row->addWidget(label(title, parent, 15, true));
    row->addStretch(1);
    return row;
}

// The button carries an icon and no text, so the tip also serves as its accessible name.
QToolButton *smallButton(const char *name, const QString &tip, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(32, 32);
    return b;
}

// An id of a search row: a whole number as it is, text read as one (0 when unreadable).
qint64 idOf(const Json *value) {
    if (!value || value->is_null()) return 0;
    return json::strictInt(*value).value_or(0);
}

} // namespace

// The widgets are created first, and arrange and reset run last, because reset reaches the result
// box, the line rows, the summary and the submit button.
TransferForm::TransferForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("transferForm"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    QToolButton *back = backButton(QStringLiteral("transferFormBack"), this);
    connect(back, &QToolButton::clicked, this, &TransferForm::backRequested);
    header->addWidget(back);
    header->addWidget(ui::iconLabel(QStringLiteral("add_box"), 24, this, kAccent));
    header->addWidget(label(QStringLiteral("Buat Transfer Baru"), this, 18, true));
    header->addStretch(1);
    page->addLayout(header);

    m_scroll = listArea(QStringLiteral("transferFormScroll"), this);
    auto *host = m_scroll->widget();
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight, host);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(16);
    page->addWidget(m_scroll, 1);

    // The product card.
    m_productCard = panelCard(QStringLiteral("transferProductCard"), host);
    auto *products = new QVBoxLayout(m_productCard);
    products->setContentsMargins(20, 20, 20, 20);
    products->setSpacing(10);
    products->addLayout(cardTitle(ui::iconName("inventory_2"), QStringLiteral("Produk yang akan ditransfer"), m_productCard));
    m_search = ui::searchField(QStringLiteral("transferProductSearch"),
                               QStringLiteral("Cari produk untuk ditransfer (min 2 karakter)..."), m_productCard, true);
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("transferProductSearchClear"))) clear->setVisible(false);
    // The text is trimmed here just as onSearchEdited trims it for its length check, so both count
    // the same characters: " a " is one character and starts no search.
    m_debouncer = new ui::Debouncer(m_search, kSearchDelayMs, [this](const QString &text) { runSearch(text.trimmed()); });
    // textEdited fires for the user's typing but not for setText or clear. reset and addProduct
    // rely on this when they empty the field without going through onSearchEdited.
    connect(m_search, &QLineEdit::textEdited, this, &TransferForm::onSearchEdited);
    products->addWidget(m_search);

    // Holds three children, the spinner, the "none found" text and the list. refreshResults shows
    // one of them at a time and hides the whole box when there is nothing to tell.
    m_resultsBox = new QFrame(m_productCard);
    m_resultsBox->setObjectName(QStringLiteral("transferResults"));
    m_resultsBox->setAttribute(Qt::WA_StyledBackground, true);
    // The object name in the selector keeps the border on this frame. QLabel is a QFrame too, so a
    // plain QFrame rule would also draw a border around the labels inside.
    m_resultsBox->setStyleSheet(QStringLiteral("QFrame#transferResults { border: 1px solid palette(mid); border-radius: 10px; }"));
    auto *box = new QVBoxLayout(m_resultsBox);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    m_resultsLoading = new QWidget(m_resultsBox);
    m_resultsLoading->setObjectName(QStringLiteral("transferResultsLoading"));
    auto *loading = new QHBoxLayout(m_resultsLoading);
    loading->setContentsMargins(12, 12, 12, 12);
    loading->addWidget(spinner(m_resultsLoading, 80), 0, Qt::AlignCenter);
    m_resultsNone = label(QStringLiteral("Tidak ada produk ditemukan atau sudah ditambahkan"), m_resultsBox, 12, false, kGrey,
                          QStringLiteral("transferResultsNone"));
    m_resultsNone->setAlignment(Qt::AlignCenter);
    m_resultsNone->setWordWrap(true);
    m_resultsNone->setContentsMargins(12, 12, 12, 12);
    m_resultsList = listArea(QStringLiteral("transferResultsList"), m_resultsBox);
    m_resultsList->setMaximumHeight(200);
    m_resultRows = new QVBoxLayout(m_resultsList->widget());
    m_resultRows->setContentsMargins(0, 0, 0, 0);
    m_resultRows->setSpacing(0);
    box->addWidget(m_resultsLoading);
    box->addWidget(m_resultsNone);
    box->addWidget(m_resultsList);
    products->addWidget(m_resultsBox);

    m_noLines = emptyPanel(QStringLiteral("transferNoLines"), ui::iconName("playlist_add"), QStringLiteral("Belum ada produk dipilih"),
                           QStringLiteral("Cari dan tambahkan produk yang akan ditransfer"), m_productCard);
    m_noLines->setMinimumHeight(180);
    products->addWidget(m_noLines);
    // Filled by rebuildLines. It takes turns with m_noLines, which shows only while there are no
    // lines.
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(8);
    products->addLayout(m_lineRows);
    products->addStretch(1);

    // The detail card.
    m_detailCard = panelCard(QStringLiteral("transferDetailCard"), host);
    auto *detail = new QVBoxLayout(m_detailCard);
    detail->setContentsMargins(20, 20, 20, 20);
    detail->setSpacing(8);
    detail->addLayout(cardTitle(ui::iconName("description"), QStringLiteral("Detail Transfer"), m_detailCard));
    QLabel *branchLabel = label(QStringLiteral("Cabang Tujuan"), m_detailCard, 13, true);
    detail->addWidget(branchLabel);
    m_branch = new QComboBox(m_detailCard);
    m_branch->setObjectName(QStringLiteral("transferBranch"));
    m_branch->setPlaceholderText(QStringLiteral("Pilih cabang..."));
    m_branch->setAccessibleName(QStringLiteral("Cabang Tujuan"));
    m_branch->setMinimumHeight(44);
    branchLabel->setBuddy(m_branch);
    // The branch is one of the conditions in canSubmit, so each change of it has to update the
    // submit button.
    connect(m_branch, &QComboBox::currentIndexChanged, this, [this] { refreshSummary(); });
    detail->addWidget(m_branch);
    detail->addSpacing(6);
    QLabel *notesLabel = label(QStringLiteral("Catatan"), m_detailCard, 13, true);
    detail->addWidget(notesLabel);
    m_notes = new QPlainTextEdit(m_detailCard);
    m_notes->setObjectName(QStringLiteral("transferNotes"));
    m_notes->setPlaceholderText(QStringLiteral("Catatan transfer (opsional)"));
    // Tab moves on to the next field instead of entering a tab character in the notes.
    m_notes->setTabChangesFocus(true);
    // Room for three lines of text plus 20 pixels for frame and margins: a line spacing of 16
    // gives 3 * 16 + 20 = 68.
    m_notes->setFixedHeight(3 * m_notes->fontMetrics().lineSpacing() + 20);
    notesLabel->setBuddy(m_notes);
    detail->addWidget(m_notes);
    m_summary = new QFrame(m_detailCard);
    m_summary->setObjectName(QStringLiteral("transferSummary"));
    m_summary->setAttribute(Qt::WA_StyledBackground, true);
    m_summary->setStyleSheet(QStringLiteral("QFrame#transferSummary { background: rgba(16,185,129,0.08); border-radius: 10px; }"));
    auto *summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(12, 10, 12, 10);
    summary->addWidget(label(QStringLiteral("Ringkasan"), m_summary, 13, true));
    m_summaryText = label(QString(), m_summary, 13, false, kMuted, QStringLiteral("transferSummaryText"));
    summary->addWidget(m_summaryText);
    detail->addSpacing(6);
    detail->addWidget(m_summary);
    detail->addSpacing(6);
    m_submit = new BusyButton(QStringLiteral("Kirim Transfer"), ui::iconName("send"), kAccent, m_detailCard);
    m_submit->setObjectName(QStringLiteral("transferSubmit"));
    m_submit->setFixedHeight(52);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    detail->addWidget(m_submit);
    detail->addStretch(1);

    arrange();
    reset();
}

void TransferForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Puts the cards side by side, or below each other on a narrow form. m_narrow holds the layout in
// force, so resize events that do not cross the limit return without touching the cards.
void TransferForm::arrange() {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    // Both cards leave the layout before it is filled again. After the narrow column only its
    // stretch remains, which is why the wide branch can take item 0. When there is no stretch,
    // takeAt returns null and nothing is deleted.
    m_cards->removeWidget(m_productCard);
    m_cards->removeWidget(m_detailCard);
    if (narrow) {
        m_cards->setDirection(QBoxLayout::TopToBottom);
        m_cards->addWidget(m_productCard);
        m_cards->addWidget(m_detailCard);
        // Takes the height left over, so the cards stay together at the top of the column.
        m_cards->addStretch(1);
    } else {
        if (QLayoutItem *stretch = m_cards->takeAt(0)) delete stretch; // the narrow column's stretch
        m_cards->setDirection(QBoxLayout::LeftToRight);
        // The width is shared 3 to 2: with 1016 pixels, 16 go to the spacing and the cards aim at
        // 600 and 400. The top alignment lets each card keep its own height.
        m_cards->addWidget(m_productCard, 3, Qt::AlignTop);
        m_cards->addWidget(m_detailCard, 2, Qt::AlignTop);
    }
}

// Replaces the choices and keeps the chosen branch when the new list still has it. Anything other
// than an array counts as an empty list. If the earlier value is gone, findData gives -1 and the
// field returns to its placeholder.
void TransferForm::setBranches(Json branches) {
    m_branches = branches.is_array() ? std::move(branches) : Json::array();
    const QString chosen = branchValue();
    // Clearing and filling would otherwise report passing selections to refreshSummary. With the
    // signals blocked it has to be called by hand at the end.
    const QSignalBlocker block(m_branch);
    m_branch->clear();
    for (const Json &b : m_branches) {
        const Json *id = json::firstPresent(b, {"branch_id", "id"});
        const Json *name = json::firstPresent(b, {"branch_name", "name"});
        ui::addChoice(m_branch, name ? json::text(*name) : QStringLiteral("-"), id ? json::text(*id) : QString());
    }
    m_branch->setCurrentIndex(chosen.isNull() ? -1 : m_branch->findData(chosen));
    refreshSummary();
}

// Gives a null string when no branch is chosen, which setBranches tests with isNull before it
// looks the value up.
QString TransferForm::branchValue() const {
    return m_branch->currentIndex() >= 0 ? m_branch->currentData().toString() : QString();
}

// Empties everything the user entered but keeps the branch choices. The raised sequence number
// drops an answer still on its way, and cancel stops a search still waiting for its delay. Without
// them old results could appear in the emptied form.
void TransferForm::reset() {
    ++m_searchSeq;
    m_debouncer->cancel();
    m_branch->setCurrentIndex(-1);
    m_notes->clear();
    m_search->clear();
    m_results = Json::array();
    m_isSearching = false;
    m_searchFoundNothing = false;
    m_lines.clear();
    refreshResults();
    rebuildLines();
}

qint64 TransferForm::totalItems() const {
    qint64 total = 0;
    for (const TransferLine &l : m_lines) total += l.qty;
    return total;
}

// Needs a chosen branch, at least one line above zero and no request running. Lines at zero do not
// prevent sending, since submit leaves them out.
bool TransferForm::canSubmit() const {
    if (m_isSubmitting || m_branch->currentIndex() < 0) return false;
    for (const TransferLine &l : m_lines)
        if (l.qty > 0) return true;
    return false;
}

// Identifies a product together with its variant: product 12 with variant 3 gives "12_3", and
// without a variant "12_0". The result is compared with TransferLine::key(), so the two have to
// keep the same format.
QString TransferForm::rowKey(const Json &row) {
    return QString::number(idOf(json::firstPresent(row, {"product_id", "id"}))) + QLatin1Char('_') +
           QString::number(idOf(json::member(row, "variant_id")));
}

// ---- search ----

void TransferForm::onSearchEdited(const QString &text) {
    ++m_searchSeq; // an answer to an earlier text no longer matches the field
    m_searchFoundNothing = false;
    // Below two characters no search will come, so the pending one is cancelled and the results go
    // at once. From two on, the spinner shows already during the delay, before any request is
    // sent.
    if (text.trimmed().size() < 2) {
        m_debouncer->cancel();
        m_results = Json::array();
        m_isSearching = false;
    } else {
        m_isSearching = true;
    }
    refreshResults();
}

// The text is taken by value because the coroutine outlives the call that started it. A reference
// could dangle after the first co_await.
QCoro::Task<> TransferForm::runSearch(QString text) {
    if (text.size() < 2) co_return;
    // Each search takes a new number, and so does each edit. If a search holds 6 and the user
    // types again, the counter becomes 7 and the answer to 6 is dropped on arrival.
    const quint64 seq = ++m_searchSeq;
    ui::ScreenGuard self(this);
    Json rows;
    bool failed = false;
    try {
        rows = co_await TransactionService::instance().searchTransferProducts(text);
    } catch (...) {
        failed = true;
    }
    // self is tested first, because m_searchSeq may not be read once the form is gone. A dropped
    // answer leaves m_isSearching alone, as that flag now belongs to the newer edit or search.
    if (!self || seq != m_searchSeq) co_return; // closed, or the field changed since
    m_isSearching = false;
    if (!failed && rows.is_array()) {
        // Built after the wait, so it reflects lines added or removed meanwhile. Leaving out
        // products that are already chosen keeps one product and variant from getting two lines.
        QSet<QString> chosen;
        for (const TransferLine &l : m_lines) chosen.insert(l.key());
        Json offered = Json::array();
        for (const Json &row : rows)
            if (row.is_object() && !chosen.contains(rowKey(row))) offered.push_back(row);
        m_results = std::move(offered);
        // Also true when products were found but all of them are already lines. A failed search
        // does not get here, so an error is not presented as "none found".
        m_searchFoundNothing = m_results.empty();
    }
    refreshResults();
}

// Draws the result box from m_isSearching, m_results and m_searchFoundNothing. The old rows are
// cleared before the early return, so none stay behind the spinner.
void TransferForm::refreshResults() {
    clearLayout(m_resultRows);
    const bool any = !m_results.empty();
    m_resultsBox->setVisible(m_isSearching || any || m_searchFoundNothing);
    m_resultsLoading->setVisible(m_isSearching);
    m_resultsNone->setVisible(!m_isSearching && !any);
    m_resultsList->setVisible(!m_isSearching && any);
    if (m_isSearching || !any) return;
    for (const Json &row : m_results) {
        // Each row keeps its own copy of the product, since addProduct replaces m_results while
        // the click is still being handled.
        auto *r = new ClickRow([this, row] { addProduct(row); });
        r->setObjectName(QStringLiteral("transferResultRow"));
        r->setAttribute(Qt::WA_StyledBackground, true);
        r->setStyleSheet(QStringLiteral("QFrame#transferResultRow { border-bottom: 1px solid palette(midlight); }"
                                        "QFrame#transferResultRow:hover { background: rgba(16,185,129,0.06); }"));
        auto *h = new QHBoxLayout(r);
        h->setContentsMargins(12, 8, 12, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ClampedLabel(textOr(row, "product_name"), 1, r);
        name->setObjectName(QStringLiteral("transferResultName"));
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        texts->addWidget(name);
        const Json *stock = json::member(row, "branch_stock");
        texts->addWidget(label(QStringLiteral("Stok: ") + wholeQuantityText(stock), r, 12, false, kMuted,
                               QStringLiteral("transferResultStock")));
        h->addLayout(texts, 1);
        h->addWidget(ui::iconLabel(QStringLiteral("add_circle_outline"), 22, r, kAccent));
        m_resultRows->addWidget(r);
        // Shown only after the layout has given it a parent. A widget without one would open as a
        // window of its own.
        r->show();
    }
    m_resultRows->addStretch(1);
    fitResultList(m_resultsList, 200);
}

// ---- lines ----

void TransferForm::addProduct(const Json &row) {
    // A stock that could not be read caps nothing: the product is refused as one without stock,
    // since no quantity typed against it could be checked.
    const std::optional<qint64> stock = wholeQuantity(json::member(row, "branch_stock"));
    if (!stock || *stock <= 0) {
        showFailure(this, QStringLiteral("Stok produk ini kosong di cabang asal"));
        return;
    }
    // The product travels as a whole number: a row without one cannot be sent.
    const std::optional<qint64> productId = recordId(json::firstPresent(row, {"product_id", "id"}));
    if (!productId) {
        showFailure(this, QStringLiteral("Terjadi kesalahan: ID produk tidak valid"));
        return;
    }
    // The line starts at 1, which fits because the stock was checked to be at least 1 above. That
    // stock becomes the upper limit for later changes.
    TransferLine line;
    line.productId = *productId;
    line.variantId = idOf(json::member(row, "variant_id"));
    const Json *name = json::member(row, "product_name");
    line.productName = name && !name->is_null() ? json::text(*name) : QStringLiteral("-");
    line.qty = 1;
    line.maxQty = *stock;
    m_lines.append(line);
    const QString key = line.key();
    // Only the added entry leaves the results. With "12_0", "12_3" and "15_0" on offer, adding
    // "12_3" keeps the other two on screen, so more products can be added from the same search.
    Json rest = Json::array();
    for (const Json &r : m_results)
        if (rowKey(r) != key) rest.push_back(r);
    m_results = std::move(rest);
    m_search->clear(); // not an edit: no search starts
    // This clears the clicked row, whose callback holds the product passed in as row, so row must
    // not be read from here on.
    refreshResults();
    rebuildLines();
}

// Keeps the quantity between 0 and the line's stock: with a stock of 7, typing 99 gives 7, and a
// minus at 0 stays 0. std::clamp needs an upper limit that is not below 0, which addProduct
// ensures by refusing products without stock. The row is updated in place, since a rebuild would
// remove the field the user is typing in.
void TransferForm::setLineQuantity(int index, qint64 qty) {
    if (index < 0 || index >= m_lines.size()) return;
    TransferLine &line = m_lines[index];
    line.qty = std::clamp<qint64>(qty, 0, line.maxQty);
    // The row's field shows the held value.
    for (QWidget *row : m_productCard->findChildren<QWidget *>(QStringLiteral("transferLine")))
        if (row->property("lineIndex").toInt() == index)
            if (auto *field = row->findChild<QLineEdit *>(QStringLiteral("transferLineQty")))
                if (field->text() != QString::number(line.qty)) field->setText(QString::number(line.qty));
    refreshSummary();
}

void TransferForm::removeLine(int index) {
    if (index < 0 || index >= m_lines.size()) return;
    m_lines.removeAt(index);
    rebuildLines();
}

// Builds one row per line and ties its buttons to the line's position. Any change in the number or
// order of lines has to come through here, because the handlers read m_lines[i] with the position
// they captured.
void TransferForm::rebuildLines() {
    clearLayout(m_lineRows);
    m_noLines->setVisible(m_lines.isEmpty());
    for (int i = 0; i < m_lines.size(); ++i) {
        const TransferLine &line = m_lines[i];
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("transferLine"));
        row->setProperty("lineIndex", i);
        row->setAttribute(Qt::WA_StyledBackground, true);
        row->setStyleSheet(QStringLiteral("QFrame#transferLine { border: 1px solid palette(mid); border-radius: 10px; }"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 8, 8);
        h->setSpacing(6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ClampedLabel(line.productName, 1, row);
        name->setObjectName(QStringLiteral("transferLineName"));
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        texts->addWidget(name);
        texts->addWidget(label(QStringLiteral("Maks: ") + QString::number(line.maxQty), row, 11, false, kMuted,
                               QStringLiteral("transferLineMax")));
        h->addLayout(texts, 1);
        QToolButton *minus = smallButton("transferLineMinus", QStringLiteral("Kurangi"), row);
        ui::setButtonIcon(minus, QStringLiteral("remove"), 18, kMuted);
        auto *qty = new ui::DigitsField(row);
        qty->setObjectName(QStringLiteral("transferLineQty"));
        qty->setAlignment(Qt::AlignCenter);
        qty->setFixedSize(56, 32);
        qty->setText(QString::number(line.qty));
        QToolButton *plus = smallButton("transferLinePlus", QStringLiteral("Tambah"), row);
        ui::setButtonIcon(plus, QStringLiteral("add"), 18, kMuted);
        QToolButton *remove = smallButton("transferLineRemove", QStringLiteral("Hapus"), row);
        ui::setButtonIcon(remove, QStringLiteral("delete_outline"), 18, kRed);
        connect(minus, &QToolButton::clicked, this, [this, i] { setLineQuantity(i, m_lines[i].qty - 1); });
        connect(plus, &QToolButton::clicked, this, [this, i] { setLineQuantity(i, m_lines[i].qty + 1); });
        // An emptied field counts as 0, and setLineQuantity then writes "0" into it. A number of
        // twenty nines does not fit in 64 bits, so it becomes the largest value and is cut down to
        // the line's stock.
        connect(qty, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            const QString digits = ui::DigitsField::digitsOf(text);
            bool ok = false;
            qint64 value = digits.toLongLong(&ok);
            if (!ok) value = digits.isEmpty() ? 0 : std::numeric_limits<qint64>::max(); // too long: above any stock
            setLineQuantity(i, value);
        });
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        h->addWidget(minus);
        h->addWidget(qty);
        h->addWidget(plus);
        h->addWidget(remove);
        m_lineRows->addWidget(row);
        row->show();
    }
    refreshSummary();
}

// Has to run after each change of lines, quantities, branch or sending state. The first number
// counts lines, including those at zero: quantities 3 and 0 read "2 produk (3 unit)".
void TransferForm::refreshSummary() {
    m_summary->setVisible(!m_lines.isEmpty());
    m_summaryText->setText(QStringLiteral("%1 produk (%2 unit)").arg(m_lines.size()).arg(totalItems()));
    m_submit->setAllowed(canSubmit());
}

// ---- sending ----

QCoro::Task<> TransferForm::submit() {
    // Checked again here, so that a call which does not come from an enabled button obeys the same
    // conditions.
    if (!canSubmit()) co_return;
    ui::ScreenGuard self(this);
    // The branch travels as a whole number: an entry without one cannot be sent.
    const Json branchText = branchValue().toStdString();
    const std::optional<qint64> branch = recordId(&branchText);
    if (!branch) {
        showFailure(this, QStringLiteral("Pilih cabang tujuan terlebih dahulu"));
        co_return;
    }
    Json items = Json::array();
    for (const TransferLine &l : m_lines) {
        // Quantities 2, 0 and 5 send two items. canSubmit has already found a line above zero, so
        // the list does not end up empty.
        if (l.qty <= 0) continue;
        Json item = Json::object();
        item["product_id"] = l.productId;
        item["variant_id"] = l.variantId;
        item["qty"] = l.qty;
        items.push_back(std::move(item));
    }
    // The body is complete before the first wait. The resend check, the request and the report all
    // get this same body, whatever is edited in the form meanwhile.
    Json body = Json::object();
    body["to_branch_id"] = *branch;
    body["notes"] = m_notes->toPlainText().toStdString();
    body["items"] = std::move(items);

    const bool go = co_await m_resend.mayResend(this, body);
    if (!go || !self) co_return;
    // Set before refreshSummary, so that canSubmit refuses and the button stays disabled while the
    // request runs.
    m_isSubmitting = true;
    m_submit->setBusy(true);
    refreshSummary();
    Json reply;
    // Keeps the error text beyond the catch block, so success and failure go through the same
    // steps below.
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().createTransfer(body);
    } catch (...) {
        failure = errorText();
    }
    // The form may have been closed during the request, so this test comes before any member is
    // touched.
    if (!self) co_return;
    m_isSubmitting = false;
    m_submit->setBusy(false);
    refreshSummary();
    const writes::Verdict verdict = reportStockSave(this, failure, reply, QStringLiteral("Gagal membuat transfer"),
                                                    QStringLiteral("Transfer berhasil dibuat"), m_resend, body);
    if (verdict.unknown()) emit outcomeUnknown();
    // Without a confirmed save the lines, branch and notes stay as they are, ready for another
    // attempt.
    if (!verdict.done()) co_return;
    // The form is emptied before created is emitted, so whoever handles the signal finds it ready
    // for a new transfer.
    reset();
    emit created();
}

} // namespace inventory
