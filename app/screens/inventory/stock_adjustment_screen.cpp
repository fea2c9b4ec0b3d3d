/*
 * Lets the user raise or lower the stock of one product by hand, in a form with fixed guidance
 * beside or below it. Typed text waits in a debouncer, goes to the product service and comes back
 * as clickable rows; picking one fills m_selected, which drives the banner, the preview and the
 * save button. Saving checks the inputs in turn, posts a signed difference and empties the form
 * once it is booked. The refresh functions derive the widgets from plain members, so a change of
 * state needs the matching refresh after it. m_searchSeq tells a late search reply from the
 * current one.
 */
#include "screens/inventory/stock_adjustment_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "core/app_theme.h"
#include "core/ui/debouncer.h"
#include "core/ui/digits_field.h"
#include <QProgressBar>
#include "core/ui/icons.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/utils/errors.h"
#include "core/utils/responsive.h"
#include "providers/auth_provider.h"
#include "screens/inventory/inventory_ui.h"
#include "services/transaction_service.h"

using namespace inventory;

namespace {

// A result row that answers a click.
class ResultRow : public QFrame {
public:
    ResultRow(Json product, std::function<void(const Json &)> onPick, QWidget *parent)
        : QFrame(parent), m_product(std::move(product)), m_onPick(std::move(onPick)) {
        setObjectName(QStringLiteral("adjustResultRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
        // The rules name the object because QLabel is a QFrame too: a bare QFrame selector would
        // also put the border and the hover colour on the labels inside the row.
        setStyleSheet(QStringLiteral("QFrame#adjustResultRow { border-bottom: 1px solid palette(midlight); }"
                                     "QFrame#adjustResultRow:hover { background: rgba(16,185,129,0.06); }"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The release must fall inside the row, so a press that is dragged off it picks nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const Json product = m_product; // the row is rebuilt by the pick
            // The callback is copied as well as the product, since it is a member of the row that
            // the pick clears away while the call is still running.
            const auto pick = m_onPick;
            pick(product);
            // Leaves without the base handler: after the pick, nothing of this row may be touched.
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    Json m_product;
    std::function<void(const Json &)> m_onPick;
};

// Builds a bold field label followed by a red star. The callers end their text with a space, which
// sets the star apart from the last word.
QLabel *requiredLabel(const QString &text, QWidget *parent) {
    // The text and the red marker as two plain labels side by side would break the buddy; one
    // rich label of fixed texts only (no server text reaches it).
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setText(text.toHtmlEscaped() + QStringLiteral("<span style=\"color:#DC2626\">*</span>"));
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(13);
    l->setFont(f);
    return l;
}

// An empty field reads as 0, which refreshPreview() and saveAdjustment() both treat as no usable
// quantity.
qint64 quantityOf(const ui::DigitsField *field) { return field->value().value_or(0); }

} // namespace

StockAdjustmentScreen::StockAdjustmentScreen(AuthProvider *auth, Navigate onNavigate, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_onNavigate(std::move(onNavigate)) {
    setObjectName(QStringLiteral("stockAdjustmentScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = listArea(QStringLiteral("adjustScroll"), this);
    auto *host = m_scroll->widget();
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight, host);
    m_panels->setContentsMargins(24, 8, 24, 24);
    m_formPanel = buildFormPanel();
    m_guidePanel = buildGuidePanel();
    // The panels were built without a parent; from here the scrolled widget owns them, and
    // arrange() puts them into the layout.
    m_formPanel->setParent(host);
    m_guidePanel->setParent(host);
    page->addWidget(m_scroll);

    // This must come after buildFormPanel(): the change of text runs refreshPreview(), which
    // writes to m_preview, and that label is created later than the field.
    m_qty->setText(QStringLiteral("1"));
    arrange();
    refreshResults();
    refreshSelection();
    refreshMode();
}

// Creates the form from top to bottom and wires its signals, but leaves the state-dependent texts
// and visibility to the refresh calls at the end of the constructor. The card is returned without
// a parent.
QWidget *StockAdjustmentScreen::buildFormPanel() {
    QFrame *card = panelCard(QStringLiteral("adjustFormPanel"), nullptr);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);

    // 1. The product search and its result panel.
    QLabel *searchLabel = requiredLabel(QStringLiteral("Cari Produk "), card);
    column->addWidget(searchLabel);
    m_search = ui::searchField(QStringLiteral("adjustSearch"), QStringLiteral("Ketik nama produk..."), card, true);
    searchLabel->setBuddy(m_search);
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("adjustSearchClear"))) {
        // The clear button shows only while a product is chosen and resets the whole form.
        disconnect(clear, &QAction::triggered, nullptr, nullptr);
        // With the earlier connections of this signal removed, a click runs clearSelection()
        // alone, which empties the field itself.
        connect(clear, &QAction::triggered, this, [this] { clearSelection(); });
    }
    // The callback ignores the text it is handed and searches for m_pendingSearch, because
    // onSearchEdited() may have emptied the field by resetting a chosen product.
    m_debouncer = new ui::Debouncer(m_search, kSearchDelayMs, [this](const QString &) { runSearch(m_pendingSearch); });
    // textEdited reports typing only. The clear() inside clearSelection() therefore does not call
    // onSearchEdited() again from within itself.
    connect(m_search, &QLineEdit::textEdited, this, &StockAdjustmentScreen::onSearchEdited);
    column->addWidget(m_search);

    m_resultsPanel = new QFrame(card);
    m_resultsPanel->setObjectName(QStringLiteral("adjustResults"));
    m_resultsPanel->setAttribute(Qt::WA_StyledBackground, true);
    m_resultsPanel->setStyleSheet(QStringLiteral("QFrame#adjustResults { background: palette(base);"
                                                 " border: 1px solid palette(mid); border-radius: 10px; }"));
    auto *results = new QVBoxLayout(m_resultsPanel);
    results->setContentsMargins(1, 1, 1, 1);
    results->setSpacing(0);
    // The spinner, the "not found" text and the list share the panel; refreshResults() shows
    // exactly one of the three at a time.
    m_resultsLoading = new QWidget(m_resultsPanel);
    m_resultsLoading->setObjectName(QStringLiteral("adjustResultsLoading"));
    auto *loadingRow = new QHBoxLayout(m_resultsLoading);
    loadingRow->setContentsMargins(16, 16, 16, 16);
    loadingRow->addWidget(spinner(m_resultsLoading, 80), 0, Qt::AlignCenter);
    m_resultsNone = label(QStringLiteral("Produk tidak ditemukan"), m_resultsPanel, 13, false, kGrey,
                          QStringLiteral("adjustResultsNone"));
    m_resultsNone->setAlignment(Qt::AlignCenter);
    m_resultsNone->setContentsMargins(16, 16, 16, 16);
    m_resultsList = listArea(QStringLiteral("adjustResultsList"), m_resultsPanel);
    // The same limit is passed to fitResultList() in refreshResults(); change both together.
    m_resultsList->setMaximumHeight(240);
    auto *rowsHost = m_resultsList->widget();
    m_resultRows = new QVBoxLayout(rowsHost);
    m_resultRows->setContentsMargins(0, 0, 0, 0);
    m_resultRows->setSpacing(0);
    results->addWidget(m_resultsLoading);
    results->addWidget(m_resultsNone);
    results->addWidget(m_resultsList);
    column->addWidget(m_resultsPanel);

    // 2. The stock banner.
    m_banner = new QFrame(card);
    m_banner->setObjectName(QStringLiteral("adjustStockBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground, true);
    m_banner->setStyleSheet(QStringLiteral("QFrame#adjustStockBanner { background: rgba(16,185,129,0.08); border-radius: 10px; }"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(14, 10, 14, 10);
    banner->setSpacing(4);
    banner->addWidget(label(QStringLiteral("Stok saat ini: "), m_banner, 13));
    m_bannerStock = label(QString(), m_banner, 14, true, kAccent, QStringLiteral("adjustCurrentStock"));
    banner->addWidget(m_bannerStock);
    m_bannerCode = label(QString(), m_banner, 11, false, kGrey, QStringLiteral("adjustProductCode"));
    banner->addWidget(m_bannerCode);
    banner->addStretch(1);
    column->addSpacing(8);
    column->addWidget(m_banner);

    // 3. The mode.
    column->addSpacing(8);
    column->addWidget(requiredLabel(QStringLiteral("Mode Penyesuaian "), card));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(0);
    m_modeAdd = new QPushButton(QStringLiteral("Tambah Stok"), card);
    m_modeAdd->setObjectName(QStringLiteral("adjustModeAdd"));
    m_modeReduce = new QPushButton(QStringLiteral("Kurangi Stok"), card);
    m_modeReduce->setObjectName(QStringLiteral("adjustModeReduce"));
    for (QPushButton *b : {m_modeAdd, m_modeReduce}) {
        // A click on the button that is already on makes Qt switch it off. setAddMode() then runs
        // refreshMode(), which sets both checked states from m_isAddMode again, so one button
        // stays on without a button group.
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(44);
        modes->addWidget(b, 1);
    }
    connect(m_modeAdd, &QPushButton::clicked, this, [this] { setAddMode(true); });
    connect(m_modeReduce, &QPushButton::clicked, this, [this] { setAddMode(false); });
    column->addLayout(modes);

    // 4. The quantity stepper.
    column->addSpacing(8);
    QLabel *qtyLabel = requiredLabel(QStringLiteral("Jumlah Selisih (Qty) "), card);
    column->addWidget(qtyLabel);
    auto *stepper = new QHBoxLayout;
    stepper->setSpacing(8);
    auto stepButton = [card](const char *name, const QString &tip) {
        auto *b = new QToolButton(card);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFixedSize(48, 48);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid palette(mid); border-radius: 10px; background: palette(base); }"
                                        "QToolButton:hover { border-color: #10B981; }"));
        return b;
    };
    QToolButton *minus = stepButton("adjustMinus", QStringLiteral("Kurangi"));
    ui::setButtonIcon(minus, QStringLiteral("remove"), 22, kMuted);
    QToolButton *plus = stepButton("adjustPlus", QStringLiteral("Tambah"));
    ui::setButtonIcon(plus, QStringLiteral("add"), 22, kMuted);
    m_qty = new ui::DigitsField(card);
    m_qty->setObjectName(QStringLiteral("adjustQty"));
    m_qty->setAlignment(Qt::AlignCenter);
    m_qty->setMinimumHeight(48);
    QFont qf = m_qty->font();
    qf.setBold(true);
    qf.setPixelSize(16);
    m_qty->setFont(qf);
    qtyLabel->setBuddy(m_qty);
    connect(minus, &QToolButton::clicked, this, [this] { stepQuantity(-1); });
    connect(plus, &QToolButton::clicked, this, [this] { stepQuantity(1); });
    // Two signals with two roles: typing is corrected by onQuantityEdited(), while textChanged
    // below also covers the stepper and the resets, so the preview follows those too.
    connect(m_qty, &QLineEdit::textEdited, this, &StockAdjustmentScreen::onQuantityEdited);
    connect(m_qty, &QLineEdit::textChanged, this, [this] { refreshPreview(); });
    stepper->addWidget(minus);
    stepper->addWidget(m_qty, 1);
    stepper->addWidget(plus);
    column->addLayout(stepper);

    // 5. The preview.
    m_preview = label(QString(), card, 12, false, QColor(), QStringLiteral("adjustPreview"));
    QFont pf = m_preview->font();
    pf.setWeight(QFont::DemiBold);
    m_preview->setFont(pf);
    m_preview->setWordWrap(true);
    column->addWidget(m_preview);

    // 6. The reason.
    column->addSpacing(8);
    QLabel *notesLabel = requiredLabel(QStringLiteral("Alasan / Keterangan "), card);
    column->addWidget(notesLabel);
    m_notes = new QPlainTextEdit(card);
    m_notes->setObjectName(QStringLiteral("adjustNotes"));
    m_notes->setPlaceholderText(QStringLiteral("Contoh: Barang rusak di rak, Barang hilang saat audit, dll"));
    // Tab moves on to the next control instead of putting a tab character into the reason.
    m_notes->setTabChangesFocus(true);
    // Room for three lines of text plus 20 pixels: a line spacing of 16 gives 3 * 16 + 20 = 68. It
    // is worked out once, from the font the field has at this point.
    m_notes->setFixedHeight(3 * m_notes->fontMetrics().lineSpacing() + 20);
    notesLabel->setBuddy(m_notes);
    column->addWidget(m_notes);

    // 7. The save button.
    column->addSpacing(8);
    auto *rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: palette(mid);"));
    column->addWidget(rule);
    m_save = new BusyButton(QStringLiteral("Simpan Penyesuaian"), ui::iconName("save"), kAccent, card);
    m_save->setObjectName(QStringLiteral("adjustSave"));
    m_save->setFixedHeight(52);
    // The click starts a coroutine and does not wait for it; m_isSaving turns away further clicks
    // while a post is running.
    connect(m_save, &QPushButton::clicked, this, [this] { saveAdjustment(); });
    column->addWidget(m_save);
    column->addStretch(1);
    return card;
}

// Builds the guidance card from fixed texts. Nothing here depends on the chosen product, so no
// refresh function deals with it.
QWidget *StockAdjustmentScreen::buildGuidePanel() {
    QFrame *card = panelCard(QStringLiteral("adjustGuidePanel"), nullptr);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(ui::iconLabel(QStringLiteral("info"), 22, card, kOrange));
    heading->addWidget(label(QStringLiteral("Penting"), card, 15, true));
    heading->addStretch(1);
    column->addLayout(heading);
    auto *intro = label(QStringLiteral("Menu Penyesuaian Stok hanya digunakan untuk koreksi manual yang tidak bersifat rutin."),
                        card, 13, false, kMuted);
    intro->setWordWrap(true);
    column->addWidget(intro);
    const std::pair<QColor, QString> guidelines[] = {
        {kRed, QStringLiteral("Gunakan mode Kurangi Stok untuk mencatat barang hilang, rusak, atau kadaluwarsa.")},
        {kGreen, QStringLiteral("Gunakan mode Tambah Stok untuk koreksi salah hitung sebelumnya.")},
        {kOrange, QStringLiteral("Pastikan alasan diisi dengan jelas untuk keperluan audit bulanan.")},
    };
    for (const auto &[colour, text] : guidelines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *dot = new QFrame(card);
        dot->setFixedSize(8, 8);
        // A radius of 4 is half of the 8 pixel side, which turns the square into a round dot.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(colour.name()));
        // Aligned to the top so that the dot stays beside the first line when the text wraps.
        row->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
        auto *t = label(text, card, 12, false, kMuted);
        t->setWordWrap(true);
        row->addWidget(t, 1);
        column->addLayout(row);
    }
    auto *rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: palette(mid);"));
    column->addWidget(rule);
    auto *history = new QPushButton(QStringLiteral("Lihat Riwayat Mutasi Stok"), card);
    history->setObjectName(QStringLiteral("adjustHistory"));
    history->setCursor(Qt::PointingHandCursor);
    history->setMinimumHeight(44);
    ui::setButtonIcon(history, QStringLiteral("history"), 20, kAccent);
    history->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #10B981; border-radius: 12px; color: #10B981;"
                                          " font-weight: bold; background: transparent; padding: 0 12px; }"
                                          "QPushButton:hover { background: rgba(16,185,129,0.08); }"));
    connect(history, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw; without one
        // the button does nothing.
        if (m_onNavigate) m_onNavigate(9);
    });
    column->addWidget(history);
    column->addStretch(1);
    return card;
}

void StockAdjustmentScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Places the two panels one above the other on a narrow screen and side by side on a wide one.
void StockAdjustmentScreen::arrange() {
    const int narrow = Responsive::isNarrow(this) ? 1 : 0;
    // Resizing calls this again and again, so the layout is rebuilt only when the width class
    // changes. For the first call to place the panels at all, m_narrow must start with a value
    // that is neither 0 nor 1.
    if (narrow == m_narrow) return;
    m_narrow = narrow;
    // Both panels are taken out and added again because their stretch and alignment differ between
    // the two arrangements, not just the direction.
    m_panels->removeWidget(m_formPanel);
    m_panels->removeWidget(m_guidePanel);
    if (narrow) {
        m_panels->setDirection(QBoxLayout::TopToBottom);
        m_panels->setContentsMargins(16, 8, 16, 16);
        m_panels->setSpacing(16);
        m_panels->addWidget(m_formPanel, 0);
        m_panels->addWidget(m_guidePanel, 0);
    } else {
        m_panels->setDirection(QBoxLayout::LeftToRight);
        m_panels->setContentsMargins(24, 8, 24, 24);
        m_panels->setSpacing(20);
        // The stretch factors share the width 5 to 4: of 900 free pixels the form gets about 500
        // and the guide 400, as far as their minimum sizes allow.
        m_panels->addWidget(m_formPanel, 5, Qt::AlignTop);
        m_panels->addWidget(m_guidePanel, 4, Qt::AlignTop);
    }
}

// Empty without an auth provider; saveAdjustment() refuses to post with an empty id.
QString StockAdjustmentScreen::userId() const {
    return m_auth ? json::textOf(m_auth->currentUser(), "user_id") : QString();
}

// Gives 0 without a product and no value for a stock that cannot be read. Keep the two apart: an
// unknown stock shown as 0 would make the preview state a false result. Both callers ask only when
// a product is chosen.
std::optional<qint64> StockAdjustmentScreen::currentStock() const {
    if (!m_selected) return 0;
    return wholeQuantity(json::member(*m_selected, "stock"));
}

// ---- search ----

void StockAdjustmentScreen::onSearchEdited(const QString &text) {
    ++m_searchSeq; // whatever was asked before no longer matches the field
    if (m_selected) clearSelection(); // empties the field; the search below uses the edited text
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // Kept in a member because the search starts later, from the debouncer's callback, when
        // the field may no longer hold this text.
        m_pendingSearch = trimmed;
        m_debouncer->restart(); // the reset above dropped the wait this edit started
        // Set before the request goes out, so the spinner covers the debounce wait as well as the
        // call to the server.
        m_isSearching = true;
        m_showDropdown = true;
    } else {
        // Drops a search that has not started yet; one already running is dropped by the number
        // raised at the top.
        m_debouncer->cancel();
        m_results = Json::array();
        m_showDropdown = false;
        m_isSearching = false;
    }
    refreshResults();
}

// Fetches the products for one text and shows them if nothing newer happened meanwhile. The text
// is taken by value, so the coroutine keeps its own copy while m_pendingSearch moves on.
QCoro::Task<> StockAdjustmentScreen::runSearch(QString text) {
    // Remembers its own number: if this search is 5 and an edit during the wait raises m_searchSeq
    // to 6, the reply is dropped by the comparison after the wait.
    const quint64 seq = ++m_searchSeq;
    ui::ScreenGuard self(this);
    Json found = Json::array();
    ProductQuery query;
    query.search = text;
    try {
        found = co_await TransactionService::instance().getProducts(query);
    } catch (...) {
        found = Json::array(); // every failure reads as "nothing found"
    }
    // The guard is tested first, since m_searchSeq cannot be read once the screen is gone. A
    // dropped reply leaves m_isSearching alone, because whoever raised the number has already set
    // it or will do so when its own search ends.
    if (!self || seq != m_searchSeq) co_return; // closed, or the field changed since
    // A reply that is not an array counts as no results, so m_results is always an array for
    // refreshResults() to walk.
    m_results = found.is_array() ? std::move(found) : Json::array();
    m_isSearching = false;
    refreshResults();
}

// Rebuilds the dropdown from m_results, m_isSearching and m_showDropdown. Call it after changing
// one of these.
void StockAdjustmentScreen::refreshResults() {
    m_resultsPanel->setVisible(m_showDropdown);
    clearLayout(m_resultRows);
    const bool any = !m_results.empty();
    m_resultsLoading->setVisible(m_isSearching);
    m_resultsList->setVisible(!m_isSearching && any);
    m_resultsNone->setVisible(!m_isSearching && !any);
    // The old rows are already cleared here, so a hidden or waiting dropdown keeps none of them.
    if (m_isSearching || !any || !m_showDropdown) return;
    for (const Json &product : m_results) {
        if (!product.is_object()) continue;
        // The row starts without a parent and gets one when it is added to m_resultRows below. It
        // holds its own copy of the product, so it does not depend on m_results staying unchanged.
        auto *row = new ResultRow(product, [this](const Json &p) { selectProduct(p); }, nullptr);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(10);
        h->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), 20, row, kAccent));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ClampedLabel(textOr(product, "product_name"), 1, row);
        name->setObjectName(QStringLiteral("adjustResultName"));
        QFont nf = name->font();
        nf.setBold(true);
        name->setFont(nf);
        texts->addWidget(name);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(label(QStringLiteral("Stok: ") + wholeQuantityText(json::member(product, "stock")), row,
                              12, false, kMuted,
                              QStringLiteral("adjustResultStock")));
        const QString code = json::textOf(product, "product_code");
        if (!code.isEmpty()) line->addWidget(label(code, row, 11, false, kGrey));
        line->addStretch(1);
        texts->addLayout(line);
        h->addLayout(texts, 1);
        m_resultRows->addWidget(row);
        row->show(); // at once, not after the next turn of the event loop
    }
    // The stretch takes up spare height, so a few rows stay together at the top.
    m_resultRows->addStretch(1);
    fitResultList(m_resultsList, 240);
}

// ---- choosing and resetting ----

void StockAdjustmentScreen::selectProduct(const Json &product) {
    // A reply still on its way now fails the number check in runSearch() and cannot replace the
    // results after the pick.
    ++m_searchSeq;
    // Without this, a wait started by the last keystroke would run out after the pick and start
    // another search.
    m_debouncer->cancel();
    m_selected = product;
    m_search->setText(json::textOf(product, "product_name")); // not an edit: no search
    m_showDropdown = false;
    m_isSearching = false;
    // Quantity and reason start afresh for each pick, so a reason typed for one product is not
    // posted with the next.
    m_qty->setText(QStringLiteral("1"));
    m_notes->clear();
    refreshResults();
    refreshSelection();
    m_search->clearFocus();
}

// Returns the form to having no product; used by the clear button, by an edit of the search text
// while a product is chosen, and after a booked save. The mode is kept: after a saved reduction
// the form is still set to reduce.
void StockAdjustmentScreen::clearSelection() {
    ++m_searchSeq;
    m_debouncer->cancel();
    // Reset before the quantity below, whose change signal runs refreshPreview(); with no product
    // left, that call hides the preview.
    m_selected.reset();
    m_search->clear();
    m_results = Json::array();
    m_showDropdown = false;
    m_isSearching = false;
    m_qty->setText(QStringLiteral("1"));
    m_notes->clear();
    refreshResults();
    refreshSelection();
}

void StockAdjustmentScreen::refreshSelection() {
    const bool chosen = m_selected.has_value();
    if (auto *clear = m_search->findChild<QAction *>(QStringLiteral("adjustSearchClear"))) clear->setVisible(chosen);
    m_banner->setVisible(chosen);
    if (chosen) {
        m_bannerStock->setText(wholeQuantityText(currentStock()));
        const QString code = json::textOf(*m_selected, "product_code");
        m_bannerCode->setText(code.isEmpty() ? QString() : QStringLiteral("(") + code + QStringLiteral(")"));
        m_bannerCode->setVisible(!code.isEmpty());
    }
    // saveAdjustment() still checks for a product itself and does not rely on the state of the
    // button.
    m_save->setAllowed(chosen);
    // Called directly too, because setting the quantity from "1" to "1" sends no change signal
    // although the product, and so its stock, is a different one.
    refreshPreview();
}

// ---- mode and quantity ----

void StockAdjustmentScreen::setAddMode(bool add) {
    // The quantity stays as typed; the mode decides the sign only when the preview or the request
    // is built.
    m_isAddMode = add;
    refreshMode();
    refreshPreview();
}

// Makes both buttons match m_isAddMode: the active one is filled with a white icon, the other is
// plain with a muted one.
void StockAdjustmentScreen::refreshMode() {
    auto style = [](bool on, const QColor &fill) {
        return on ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                   " font-weight: bold; }")
                        .arg(fill.name())
                  : QStringLiteral("QPushButton { background: transparent; color: #64748B; border: none;"
                                   " border-radius: 10px; font-weight: bold; }"
                                   "QPushButton:hover { background: rgba(148,163,184,0.12); }");
    };
    m_modeAdd->setChecked(m_isAddMode);
    m_modeReduce->setChecked(!m_isAddMode);
    m_modeAdd->setStyleSheet(style(m_isAddMode, kGreen));
    m_modeReduce->setStyleSheet(style(!m_isAddMode, kRed));
    ui::setButtonIcon(m_modeAdd, QStringLiteral("add"), 18, m_isAddMode ? QColor(Qt::white) : kMuted);
    ui::setButtonIcon(m_modeReduce, QStringLiteral("remove"), 18, m_isAddMode ? kMuted : QColor(Qt::white));
}

// Moves the quantity by one; only the sign of step counts, not its size.
void StockAdjustmentScreen::stepQuantity(int step) {
    const std::optional<qint64> v = m_qty->value();
    if (step < 0) {
        const qint64 value = v.value_or(1);
        // The lower end is 1: 5 becomes 4 and 1 stays 1. An empty field is taken as 1 here and so
        // stays empty.
        if (value > 1) m_qty->setText(QString::number(value - 1));
    } else {
        // An empty field counts as 0 here, so the first press of plus gives 1.
        const qint64 value = v.value_or(0);
        // Stops at the largest value, since adding 1 to it would be signed overflow, which is
        // undefined in C++.
        if (value < std::numeric_limits<qint64>::max()) m_qty->setText(QString::number(value + 1));
    }
}

void StockAdjustmentScreen::onQuantityEdited(const QString &text) {
    const QString digits = ui::DigitsField::digitsOf(text);
    if (digits.isEmpty()) return; // an emptied field stays empty
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // "0" and a number too large for 64 bits both become "1", while "007" reads as 7 and keeps its
    // text. setText() does not send textEdited, so this handler does not call itself.
    if (!ok || value < 1) m_qty->setText(QStringLiteral("1"));
}

// Shows what the stock would become, or hides the line when there is no product or no quantity of
// at least 1. It only informs: the computed result is not part of the request.
void StockAdjustmentScreen::refreshPreview() {
    const qint64 q = quantityOf(m_qty);
    if (!m_selected || q < 1) {
        m_preview->hide();
        return;
    }
    // From a stock that could not be read, neither figure is known: both show "—" (the server
    // books the difference, which the post carries alone).
    const std::optional<qint64> c = currentStock();
    std::optional<qint64> result;
    if (m_isAddMode) {
        if (c) {
            qint64 r = 0;
            // A sum beyond 64 bits is shown as the largest value instead of wrapping round to a
            // negative one; 10 plus 3 gives 13.
            result = qAddOverflow(*c, q, &r) ? std::numeric_limits<qint64>::max() : r;
        }
        m_preview->setText(QStringLiteral("Stok akan bertambah dari %1 menjadi %2").arg(wholeQuantityText(c), wholeQuantityText(result)));
        setLabelColor(m_preview, kGreen);
    } else {
        if (c) {
            qint64 r = 0;
            // The shown result stops at 0: taking 5 from a stock of 2 gives -3 and shows 0. The
            // request still carries the full -5.
            result = qSubOverflow(*c, q, &r) ? 0 : std::max<qint64>(0, r);
        }
        m_preview->setText(QStringLiteral("Stok akan berkurang dari %1 menjadi %2").arg(wholeQuantityText(c), wholeQuantityText(result)));
        setLabelColor(m_preview, kRed);
    }
    m_preview->show();
}

// ---- save ----

QCoro::Task<> StockAdjustmentScreen::saveAdjustment() {
    if (m_isSaving) co_return;
    // Created before the first wait, so that each later step can tell whether the screen was
    // closed in the meantime.
    ui::ScreenGuard self(this);
    if (!m_selected) {
        showFailure(this, QStringLiteral("Pilih produk terlebih dahulu"));
        co_return;
    }
    const qint64 qty = quantityOf(m_qty);
    // The checks follow one another and the first that fails is the only one reported.
    if (qty <= 0) {
        showFailure(this, QStringLiteral("Jumlah harus lebih dari 0"));
        co_return;
    }
    // Trimmed first, so a reason made of spaces or line breaks alone counts as empty.
    const QString notes = m_notes->toPlainText().trimmed();
    if (notes.isEmpty()) {
        showFailure(this, QStringLiteral("Alasan penyesuaian wajib diisi"));
        co_return;
    }
    const QString user = userId();
    if (user.isEmpty()) {
        showFailure(this, QStringLiteral("User tidak valid"));
        co_return;
    }
    const std::optional<qint64> productId = recordId(*m_selected, "product_id");
    if (!productId) {
        showFailure(this, QStringLiteral("Terjadi kesalahan: ID produk tidak valid"));
        co_return;
    }

    // The request is filled from the form before the first wait. Edits made while a wait lasts do
    // not change what is posted, and the same body goes to the resend check, the service and the
    // final report.
    Json body = Json::object();
    body["product_id"] = *productId;
    // The sign carries the mode: 3 is sent as 3 when adding and as -3 when reducing. As qty is at
    // least 1 here, the difference is not 0 and the negation cannot overflow.
    body["qty_delta"] = m_isAddMode ? qty : -qty;
    body["user_id"] = user.toStdString();
    body["notes"] = notes.toStdString();

    const bool go = co_await m_resend.mayResend(this, body);
    // Stops when the resend check says no or the screen was closed during it; no member has been
    // changed up to here.
    if (!go || !self) co_return;
    m_isSaving = true;
    m_save->setBusy(true);
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().adjustStock(body);
    } catch (...) {
        // Read inside the handler, where the exception is still the current one. The text is kept
        // for the report, which handles success and failure in one place.
        failure = errorText();
    }
    // The screen is gone, so neither the flag nor the button may be touched. The request itself
    // has already been sent.
    if (!self) co_return;
    // Released after success and failure alike, before the outcome is reported. The form is
    // emptied only when the report says the save is done; otherwise product, quantity and reason
    // stay for another try.
    m_isSaving = false;
    m_save->setBusy(false);
    // Booked by the server: a `message` of another kind never turns this into a failure.
    if (reportStockSave(this, failure, reply, QStringLiteral("Gagal menyimpan"), QStringLiteral("Stok berhasil disesuaikan"),
                        m_resend, body)
            .done())
        clearSelection();
}
