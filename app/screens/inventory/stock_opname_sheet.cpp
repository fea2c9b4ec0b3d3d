/*
 * Draws one stock count as a searchable, paged table and sends its saves and its finalisation. The
 * count object holds the lines, typed texts and saving marks, while a pool of reusable row widgets
 * only displays it: typing goes from a row into the count, and the row is then redrawn from there.
 * Each count given to setCount raises a generation number. Saves and finalisation remember that
 * number across their requests, so a late reply cannot alter a count opened in the meantime,
 * though its message is still shown.
 */
#include "screens/inventory/stock_opname_sheet.h"

#include <QAction>
#include <QFrame>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/column_widths.h"
#include "core/ui/dialogs.h"
#include "core/ui/digits_field.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/ui/widgets.h"
#include "core/utils/errors.h"
#include "screens/inventory/inventory_ui.h"
#include "services/transaction_service.h"

namespace inventory {

namespace {

// Used for the header and for the rows, which line up only while both are built with the same
// draft value. A width of 0 means a share by stretch: with 700 pixels left for the four text
// columns, Produk gets 400 and the others 100 each.
QList<Column> lineColumns(bool draft) {
    QList<Column> c = {{QStringLiteral("Produk"), 0, 4},
                       {QStringLiteral("Sistem"), 0, 1, Qt::AlignCenter},
                       {QStringLiteral("Fisik"), 0, 1, Qt::AlignCenter},
                       {QStringLiteral("Selisih"), 0, 1, Qt::AlignCenter}};
    if (draft) c.append({QString(), 48, 0, Qt::AlignCenter});
    return c;
}

} // namespace

// One row of the page on view; rebound to another line when the page or the search changes.
class CountLineRow : public QWidget {
public:
    // The draft flag decides which widgets are built and cannot change later, which is why
    // setCount throws the pool away instead of rebinding it to the next count.
    CountLineRow(StockOpnameSheet *sheet, bool draft) : QWidget(nullptr), m_sheet(sheet), m_draft(draft) {
        setObjectName(QStringLiteral("opnameLine"));
        setAttribute(Qt::WA_StyledBackground, true);
        setProperty("dirty", false);
        setStyleSheet(QStringLiteral("QWidget#opnameLine { border-bottom: 1px solid rgba(148,163,184,0.18); }"
                                     "QWidget#opnameLine[dirty=\"true\"] { background: rgba(249,115,22,0.05); }"));
        const QList<Column> columns = lineColumns(draft);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(16, 8, 16, 8);
        h->setSpacing(12);
        m_name = new ClampedLabel(QString(), 2, this);
        m_name->setObjectName(QStringLiteral("opnameLineName"));
        QFont nf = m_name->font();
        nf.setBold(true);
        m_name->setFont(nf);
        m_system = label(QString(), this, 13, false, QColor(), QStringLiteral("opnameLineSystem"));
        m_system->setAlignment(Qt::AlignCenter);
        m_difference = label(QString(), this, 13, true, kGrey, QStringLiteral("opnameLineDifference"));
        m_difference->setAlignment(Qt::AlignCenter);
        QWidget *physicalCell = nullptr;
        if (draft) {
            m_input = new ui::DigitsField(this);
            m_input->setObjectName(QStringLiteral("opnameLineInput"));
            m_input->setFixedSize(60, 36);
            m_input->setAlignment(Qt::AlignCenter);
            QFont f = m_input->font();
            f.setBold(true);
            m_input->setFont(f);
            // textEdited fires for the user's typing only, so the setText call in refresh does not
            // come back here as an edit. A row bound to a line without an id writes nothing.
            QObject::connect(m_input, &QLineEdit::textEdited, this, [this](const QString &text) {
                if (m_id) m_sheet->onInputEdited(*m_id, ui::DigitsField::digitsOf(text));
            });
            QObject::connect(m_input, &QLineEdit::returnPressed, this, [this] {
                if (m_id) m_sheet->saveItem(*m_id);
            });
            physicalCell = new QWidget(this);
            auto *c = new QHBoxLayout(physicalCell);
            c->setContentsMargins(0, 0, 0, 0);
            c->addWidget(m_input, 0, Qt::AlignCenter);
            m_save = new QToolButton(this);
            m_save->setObjectName(QStringLiteral("opnameLineSave"));
            m_save->setToolTip(QStringLiteral("Simpan"));
            m_save->setAccessibleName(QStringLiteral("Simpan"));
            m_save->setAutoRaise(true);
            m_save->setCursor(Qt::PointingHandCursor);
            m_save->setFixedSize(40, 36);
            QObject::connect(m_save, &QToolButton::clicked, this, [this] {
                if (m_id) m_sheet->saveItem(*m_id);
            });
        } else {
            m_physical = label(QString(), this, 13, false, QColor(), QStringLiteral("opnameLinePhysical"));
            m_physical->setAlignment(Qt::AlignCenter);
            physicalCell = m_physical;
        }
        // The order must match lineColumns, because the loop below pairs cells and columns by
        // index.
        QList<QWidget *> cells = {m_name, m_system, physicalCell, m_difference};
        if (draft) cells.append(m_save);
        for (int i = 0; i < columns.size(); ++i) {
            QWidget *cell = cells[i];
            if (columns[i].width > 0) {
                cell->setFixedWidth(columns[i].width);
                h->addWidget(cell, 0, columns[i].align);
            } else {
                // Ignored makes the layout disregard the cell's own width hint, so the stretch
                // factors alone divide the space. Otherwise a long product name would widen its
                // column in one row and the columns would not line up from row to row.
                cell->setMinimumWidth(0);
                cell->setSizePolicy(QSizePolicy::Ignored, cell->sizePolicy().verticalPolicy());
                h->addWidget(cell, columns[i].stretch);
            }
        }
    }

    std::optional<qint64> lineId() const { return m_id; }

    // The id is replaced first, since the edit and save handlers and refreshRow find the line
    // through it. What stays fixed for a line is filled in here; refresh does what changes with
    // typing and saving.
    void bind(const CountLine &line) {
        m_id = line.id;
        setProperty("lineId", line.id ? QVariant(*line.id) : QVariant());
        m_name->setFullText(line.name.isEmpty() ? QStringLiteral("-") : line.name);
        // Each line's field reads as the count of its own product.
        if (m_input) m_input->setAccessibleName(QStringLiteral("Fisik ") + (line.name.isEmpty() ? QStringLiteral("-") : line.name));
        m_system->setText(wholeQuantityText(line.systemQty));
        if (m_physical) {
            // Outside a draft the quantity comes straight from the record. A missing or null value
            // reads as a dash, which keeps "not counted" apart from a counted 0.
            const Json *p = json::member(line.record, "physical_qty");
            m_physical->setText(p && !p->is_null() ? json::text(*p) : QStringLiteral("-"));
        }
        refresh(line);
    }

    // Takes the line's state from the sheet's count and changes only widgets, so the count has to
    // be updated before the call.
    void refresh(const CountLine &line) {
        const OpnameCount &count = m_sheet->count();
        const bool dirty = line.id && count.isDirty(*line.id);
        const std::optional<qint64> diff = count.difference(line);
        m_difference->setText(diff && *diff > 0 ? QStringLiteral("+%1").arg(*diff) : wholeQuantityText(diff));
        setLabelColor(m_difference, quantityTone(diff));
        // Qt evaluates property selectors when a widget is polished, so changing the property
        // alone would leave the old tint. The comparison spares the repolish when the state is the
        // same, as when a second digit follows the first.
        if (property("dirty").toBool() != dirty) {
            setProperty("dirty", dirty); // the tint of an unsaved line follows the property
            style()->unpolish(this);
            style()->polish(this);
            update();
        }
        if (!m_draft) return;
        // A line whose id is no whole number cannot be saved: no input, no save.
        m_input->setVisible(line.id.has_value());
        m_save->setVisible(line.id.has_value());
        if (!line.id) return;
        const QString text = count.input(*line.id);
        // setText moves the cursor to the end, so it is skipped when the field already holds the
        // text. Otherwise correcting a digit in the middle of a number would throw the cursor out
        // of place.
        if (m_input->text() != text) m_input->setText(text);
        const bool saving = count.isSaving(*line.id);
        m_save->setEnabled(!saving);
        m_save->setProperty("saving", saving);
        if (saving) ui::setButtonIcon(m_save, QStringLiteral("hourglass_top"), 20, kAccent);
        else ui::setButtonIcon(m_save, QStringLiteral("save"), 20, dirty ? kAccent : kGrey);
    }

private:
    StockOpnameSheet *m_sheet;
    bool m_draft;
    std::optional<qint64> m_id;
    ClampedLabel *m_name = nullptr;
    QLabel *m_system = nullptr;
    // Either this label or m_input with m_save exists, depending on m_draft; the others stay null,
    // hence the null checks in bind.
    QLabel *m_physical = nullptr;
    QLabel *m_difference = nullptr;
    ui::DigitsField *m_input = nullptr;
    QToolButton *m_save = nullptr;
};

StockOpnameSheet::StockOpnameSheet(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("opnameSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    QToolButton *back = backButton(QStringLiteral("opnameBack"), this);
    connect(back, &QToolButton::clicked, this, &StockOpnameSheet::closeRequested);
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("fact_check"), 22, this, kAccent));
    m_code = label(QString(), this, 18, true, QColor(), QStringLiteral("opnameCode"));
    titleRow->addWidget(m_code, 1);
    titles->addLayout(titleRow);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(10);
    m_statusHolder = new QWidget(this);
    auto *holder = new QHBoxLayout(m_statusHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    meta->addWidget(m_statusHolder);
    m_total = label(QString(), this, 12, false, kMuted, QStringLiteral("opnameTotal"));
    meta->addWidget(m_total);
    meta->addStretch(1);
    titles->addLayout(meta);
    header->addLayout(titles, 1);
    m_finalize = new QPushButton(this);
    m_finalize->setObjectName(QStringLiteral("opnameFinalize"));
    m_finalize->setCursor(Qt::PointingHandCursor);
    m_finalize->setMinimumHeight(44);
    // Disabled, the theme's disabled fill and label.
    m_finalize->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; font-weight: bold; padding: 0 16px; }"
                                             "QPushButton:enabled { background: %1; color: white; }")
                                  .arg(rgba(kAccent)));
    connect(m_finalize, &QPushButton::clicked, this, [this] { finalize(); });
    header->addWidget(m_finalize, 0, Qt::AlignTop);
    column->addLayout(header);

    QFrame *card = ui::cardFrame(QStringLiteral("opnameSheetCard"), this, 16);
    m_content = new QStackedLayout(card);
    m_empty = emptyPanel(QStringLiteral("opnameSheetEmpty"), ui::iconName("inventory_2"), QStringLiteral("Belum ada detail"),
                         QStringLiteral("Detail pemeriksaan belum tersedia"), card);
    m_linesPage = new QWidget(card);
    m_tableColumn = new QVBoxLayout(m_linesPage);
    m_tableColumn->setContentsMargins(0, 12, 0, 0);
    m_tableColumn->setSpacing(8);
    m_search = ui::searchField(QStringLiteral("opnameSheetSearch"), QStringLiteral("Cari produk dalam pemeriksaan ini..."),
                               m_linesPage);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_count.search()) setSearch(text);
    });
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    m_tableColumn->addLayout(searchRow);
    m_tableHeader = new QWidget(m_linesPage);
    m_tableColumn->addWidget(m_tableHeader);
    m_list = listArea(QStringLiteral("opnameLines"), m_linesPage);
    auto *host = m_list->widget();
    m_rows = new QVBoxLayout(host);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays behind the rows and pushes a short page to the top.
    m_rows->addStretch(1);
    m_tableColumn->addWidget(m_list, 1);
    // A function rather than the pointer itself, because setCount swaps the header widget and a
    // pointer taken here would go stale.
    ui::keepHeaderOverRows(m_list, [this] { return m_tableHeader; });
    m_pageBar = new ui::PageBar(ui::PageBar::Form::Inventory, m_linesPage);
    connect(m_pageBar, &ui::PageBar::pageRequested, this, &StockOpnameSheet::setPage);
    m_tableColumn->addWidget(m_pageBar);
    m_content->addWidget(m_empty);
    m_content->addWidget(m_linesPage);
    column->addWidget(card, 1);
}

StockOpnameSheet::~StockOpnameSheet() = default;

void StockOpnameSheet::setCount(OpnameCount count) {
    ++m_generation; // replies of saves for an earlier sheet change nothing on view
    m_count = std::move(count);
    m_page = 1;
    m_isFinalizing = false;
    // The old rows leave the pool at once and are deleted later, so showPage starts from an empty
    // pool and builds rows that suit the new status.
    for (CountLineRow *row : m_rowPool) row->deleteLater();
    m_rowPool.clear();
    const bool draft = m_count.isDraft();
    QWidget *header = tableHeader(lineColumns(draft), m_linesPage, QStringLiteral("opnameLinesHeader"));
    // replaceWidget returns the old layout item, which the caller must delete; the old header
    // widget is not deleted by that and is disposed of separately.
    delete m_tableColumn->replaceWidget(m_tableHeader, header);
    m_tableHeader->deleteLater();
    m_tableHeader = header;
    ui::alignHeaderOverRows(m_list);
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    rebuildHeader();
    m_content->setCurrentWidget(m_count.totalItems() == 0 ? m_empty : m_linesPage);
    showPage();
}

// Goes through setCount so that the generation moves on here too and a save still under way finds
// no count to change.
void StockOpnameSheet::clear() { setCount(OpnameCount()); }

void StockOpnameSheet::rebuildHeader() {
    m_code->setText(m_count.code());
    auto *holder = m_statusHolder->layout();
    clearLayout(holder);
    const StatusLook look = countStatusLook(m_count.status());
    QWidget *b = badge(look.label, look.color, look.icon, m_statusHolder);
    b->setObjectName(QStringLiteral("opnameStatus"));
    holder->addWidget(b);
    m_total->setText(QStringLiteral("Total Item: ") + QString::number(m_count.totalItems()));
    m_finalize->setVisible(m_count.isDraft());
    m_finalize->setEnabled(!m_isFinalizing);
    // The doubled ampersand shows as one; a single one would mark a shortcut key in a button's
    // text.
    m_finalize->setText(m_isFinalizing ? QStringLiteral("Memfinalisasi...") : QStringLiteral("Finalisasi && Update Stok"));
    if (m_isFinalizing) m_finalize->setIcon(QIcon());
    else ui::setButtonIcon(m_finalize, QStringLiteral("task_alt"), 20, Qt::white);
}

// A new search starts on page 1, since the old page may lie past the end of a shorter result. The
// field is written only when the call did not come from it.
void StockOpnameSheet::setSearch(const QString &text) {
    m_count.setSearch(text);
    m_page = 1;
    if (m_search->text() != text) {
        const QSignalBlocker block(m_search);
        m_search->setText(text);
    }
    showPage();
}

// A page out of range goes to the nearest end: of 3 pages, 9 becomes 3 and 0 becomes 1. std::clamp
// needs totalPages() to be at least 1. The list scrolls to the top because the same row widgets
// now show other lines.
void StockOpnameSheet::setPage(int page) {
    m_page = std::clamp(page, 1, m_count.totalPages());
    showPage();
    m_list->verticalScrollBar()->setValue(0);
}

void StockOpnameSheet::showPage() {
    // These are positions in lines(), not ids. With 120 matches at 50 a page, page 3 has 20 of
    // them, so 20 pooled rows are bound and the other 30 are hidden.
    const QList<int> indexes = m_count.page(m_page);
    const bool draft = m_count.isDraft();
    // Only the rows of the page exist; more are made when a page needs them.
    while (m_rowPool.size() < indexes.size()) {
        auto *row = new CountLineRow(this, draft);
        // The pool's size is the next free position before the trailing stretch; addWidget would
        // put the row after it.
        m_rows->insertWidget(int(m_rowPool.size()), row);
        m_rowPool.append(row);
    }
    const QList<CountLine> &lines = m_count.lines();
    for (int i = 0; i < m_rowPool.size(); ++i) {
        CountLineRow *row = m_rowPool[i];
        if (i < indexes.size()) {
            row->bind(lines[indexes[i]]);
            row->show();
        } else {
            row->hide();
        }
    }
    const int pages = m_count.totalPages();
    m_pageBar->setPages(m_page, pages);
    m_pageBar->setVisible(pages > 1);
}

void StockOpnameSheet::refreshRow(qint64 lineId) {
    CountLine *line = m_count.lineById(lineId);
    if (!line) return;
    // Hidden rows keep the id of the line they last showed, so visibility is checked as well as
    // the id. A line on another page has no match and needs none: bind reads its state when that
    // page is opened.
    for (CountLineRow *row : m_rowPool)
        if (row->isVisibleTo(this) && row->lineId() == lineId) row->refresh(*line);
}

void StockOpnameSheet::onInputEdited(qint64 lineId, const QString &text) {
    // An empty input means "not counted"; 0 is a count too (the item was not found).
    m_count.setInput(lineId, text);
    refreshRow(lineId);
}

// Saves of different lines may overlap, because the saving mark is kept per line. A line without
// changes is sent as well: only an unknown id, a count that is no draft, a running save or a text
// without a quantity ends the call early.
QCoro::Task<> StockOpnameSheet::saveItem(qint64 lineId) {
    if (!m_count.lineById(lineId) || !m_count.isDraft()) co_return;
    if (m_count.isSaving(lineId)) co_return;
    ui::ScreenGuard self(this);
    const QString text = m_count.input(lineId);
    const std::optional<qint64> quantity = OpnameCount::inputValue(text);
    if (!quantity) {
        showFailure(this, QStringLiteral("Masukkan jumlah fisik"));
        co_return;
    }
    const quint64 generation = m_generation;
    m_count.setSaving(lineId, true);
    refreshRow(lineId);
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().saveOpnameItem(lineId, *quantity);
    } catch (...) {
        failure = errorText();
    }
    // The sheet may be gone by the time the reply comes, so this test precedes any use of a
    // member.
    if (!self) co_return;
    const bool sameSheet = generation == m_generation;
    if (failure) {
        if (sameSheet) {
            m_count.setSaving(lineId, false);
            refreshRow(lineId);
        }
        showFailure(this, QStringLiteral("Terjadi kesalahan: ") + *failure);
        co_return;
    }
    if (!booked(reply)) {
        if (sameSheet) {
            m_count.setSaving(lineId, false);
            refreshRow(lineId);
        }
        showFailure(this, replyText(reply, QStringLiteral("Gagal menyimpan")));
        co_return;
    }
    if (sameSheet) {
        // Passes what was sent, say 12, even if the user has typed on to 125 while the request
        // ran.
        m_count.markSaved(lineId, *quantity, text);
        refreshRow(lineId);
    }
    showSuccess(this, QStringLiteral("Data tersimpan"));
}

// Unsaved lines are turned away first, because the request carries only the count's id and the
// server would not learn of quantities that were typed but not saved.
QCoro::Task<> StockOpnameSheet::finalize() {
    if (m_isFinalizing || !m_count.isDraft()) co_return;
    ui::ScreenGuard self(this);
    if (m_count.hasDirty()) {
        showFailure(this, QStringLiteral("Simpan perubahan terlebih dahulu sebelum finalisasi"));
        co_return;
    }
    const QString title = QStringLiteral("Finalisasi Pemeriksaan Stok");
    const QString message = QStringLiteral("Stok utama akan diperbarui sesuai jumlah fisik yang dimasukkan. "
                                           "Tindakan ini tidak dapat dibatalkan.");
    const QString okText = QStringLiteral("Ya, Finalisasi");
    const ui::ConfirmStyle style = ui::ConfirmStyle::warning();
    const bool yes = co_await ui::confirm(this, title, message, okText, style);
    // The busy flag is raised only once both questions are answered, so it is tested again after
    // each of them in case another run got there first.
    if (!yes || !self || m_isFinalizing) co_return;
    const std::optional<qint64> id = recordId(m_count.header(), "opname_id");
    if (!id) {
        showFailure(this, QStringLiteral("Terjadi kesalahan: ID pemeriksaan tidak valid"));
        co_return;
    }
    const Json body = Json{{"opname_id", *id}};
    const bool go = co_await m_resendFinalize.mayResend(this, body);
    if (!go || !self || m_isFinalizing) co_return;
    const quint64 generation = m_generation;
    m_isFinalizing = true;
    rebuildHeader();
    Json reply;
    std::optional<QString> failure;
    try {
        reply = co_await TransactionService::instance().finalizeOpname(*id);
    } catch (...) {
        failure = errorText();
    }
    if (!self) co_return;
    if (generation == m_generation) {
        m_isFinalizing = false;
        rebuildHeader();
    }
    if (!reportStockSave(this, failure, reply, QStringLiteral("Gagal finalisasi"),
                         QStringLiteral("Pemeriksaan berhasil difinalisasi"), m_resendFinalize, body)
             .done())
        co_return;
    // Closing is tied to the generation too, or a late success would close a different count.
    if (generation == m_generation) emit closeRequested();
}

} // namespace inventory
