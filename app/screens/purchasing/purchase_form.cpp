/*
 * Builds the dialog in which a purchase is entered and the picker dialog that supplies its item
 * lines. An item line is a shared Line record plus a row of widgets: edits in the row are parsed
 * into the record, and refresh() then brings the subtotal, the notices and the save button up to
 * date. The add button runs pickItem(), which awaits pickProduct() and hands the chosen record to
 * addLine(). body() turns widgets and records into the request without checking them, so canSave()
 * has to be asked first. The picker joins the products it was opened with and the server's matches
 * into m_shown, which its list rows index.
 */
#include "screens/purchasing/purchase_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/ui/debouncer.h"
#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/ui/price_label.h"
#include "core/ui/record_list.h"
#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "core/utils/responsive.h"
#include "screens/purchasing/day_field.h"
#include "screens/purchasing/detail_dialog.h"
#include "screens/purchasing/purchasing_values.h"
#include "services/transaction_service.h"

using purchasing::kMuted;
using purchasing::kOrange;
using purchasing::kRed;
using purchasing::plainLabel;
using purchasing::textOr;

namespace {

// Delays the server search alone; filter() is connected straight to the field and does not wait
// for it.
constexpr int kSearchDelayMs = 300;

// A field under its caption; the caption is the field's buddy.
QWidget *captioned(const QString &caption, QWidget *field) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The label's object name is derived from the field's, "purchaseDate" giving
    // "purchaseDateLabel", so a field needs its name before it is passed in.
    auto *label = plainLabel(caption, field->objectName() + QStringLiteral("Label"), box,
                             QStringLiteral("color: #64748B; font-size: 12px;"));
    label->setBuddy(field);
    column->addWidget(label);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

// Two fields side by side 12 apart on a wide window, one above the other on a narrow one.
QWidget *pair(QWidget *first, QWidget *second, bool wide) {
    auto *row = new QWidget;
    auto *line = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    first->setParent(row);
    second->setParent(row);
    // Equal stretch gives both fields the same share of the row, whatever their own size hints
    // are.
    line->addWidget(first, 1);
    line->addWidget(second, 1);
    return row;
}

// `entries` pair the text shown with the value sent, such as "Lunas" with "paid";
// ui::choiceValue() and ui::chooseValue() work on the second one.
QComboBox *choice(const QString &name, const QString &hint, const QList<std::pair<QString, QString>> &entries) {
    QComboBox *box = ui::choiceBox(name, hint, entries, nullptr);
    box->setMinimumHeight(40);
    return box;
}

// The id as text, so that records can be compared in a QSet. Records for which textOr() falls back
// share the empty key and count as one product in filter().
QString productKey(const Json &product) { return textOr(product, "product_id", QString()); }

} // namespace

// ---- the form ----

PurchaseForm::PurchaseForm(QWidget *parent, Json suppliers, Json products, std::function<QDateTime()> clock)
    : ui::FormDialog(parent, QStringLiteral("purchaseForm"), QStringLiteral("Tambah Pembelian"),
                     QStringLiteral("Simpan Pembelian")),
      m_suppliers(suppliers.is_array() ? std::move(suppliers) : Json::array()),
      m_products(products.is_array() ? std::move(products) : Json::array()), m_clock(std::move(clock)) {
    // An empty std::function throws when it is called, so the default has to be in place before
    // m_clock() is read for the date limits below.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
    const bool wide = Responsive::isWide(parent);
    // The window's width less 48, kept between 420 and 700: 1000 gives 952 and is cut to 700, 640
    // gives 592, and 440 gives 392 and is raised to 420. Without a parent 700 stands in for the
    // window, which gives 652.
    if (wide) setMinimumWidth(std::min(700, std::max(420, (parent ? parent->window()->width() : 700) - 48)));

    m_supplier = new QComboBox;
    m_supplier->setObjectName(QStringLiteral("purchaseSupplier"));
    m_supplier->setAccessibleName(QStringLiteral("Supplier"));
    m_supplier->setPlaceholderText(QStringLiteral("Supplier"));
    m_supplier->setMinimumHeight(40);
    // The id is stored as the entry's data, so body() reads it from the selected entry and needs
    // no lookup in m_suppliers.
    for (const Json &s : m_suppliers)
        ui::addChoice(m_supplier, textOr(s, "supplier_name", QStringLiteral("-")), QVariant::fromValue(purchasing::wholeOf(s, "supplier_id")));
    // No supplier is preselected. Index -1 is what canSave() takes as "none chosen", so the user
    // has to pick one before saving.
    m_supplier->setCurrentIndex(-1);

    ui::DatePickerOptions dates;
    dates.firstDate = QDate(2024, 1, 1);
    // One reading of the clock gives both the latest date and the starting one, so the two cannot
    // fall on different days around midnight.
    dates.lastDate = m_clock().date();
    dates.initialDate = dates.lastDate;
    m_date = new purchasing::DayField(dates.lastDate, dates);
    m_date->setObjectName(QStringLiteral("purchaseDate"));
    m_date->setAccessibleName(QStringLiteral("Tanggal"));
    m_date->setPlaceholderText(QStringLiteral("Tanggal"));
    addField(QString(), pair(captioned(QStringLiteral("Supplier"), m_supplier), captioned(QStringLiteral("Tanggal"), m_date), wide));

    m_type = choice(QStringLiteral("purchaseType"), QStringLiteral("Jenis"),
                    {{QStringLiteral("Reguler"), QStringLiteral("regular")},
                     {QStringLiteral("Konsinyasi"), QStringLiteral("consignment")}});
    m_status = choice(QStringLiteral("purchaseStatus"), QStringLiteral("Status Bayar"),
                      {{QStringLiteral("Lunas"), QStringLiteral("paid")}, {QStringLiteral("Hutang"), QStringLiteral("unpaid")}});
    addField(QString(), pair(captioned(QStringLiteral("Jenis"), m_type), captioned(QStringLiteral("Status Bayar"), m_status), wide));

    m_source = choice(QStringLiteral("purchaseSource"), QStringLiteral("Sumber Dana"),
                      {{QStringLiteral("Kas Umum / Bendahara"), QStringLiteral("company_cash")},
                       {QStringLiteral("Kas Shift (Tunai Laci)"), QStringLiteral("shift_cash")},
                       {QStringLiteral("Hutang / Belum Dibayar"), QStringLiteral("hutang")}});
    addField(QString(), captioned(QStringLiteral("Sumber Dana"), m_source));
    // Built once and kept in the form; refresh() shows it while the source is "shift_cash" and
    // hides it otherwise.
    m_shiftNote = new QWidget;
    m_shiftNote->setObjectName(QStringLiteral("purchaseShiftNote"));
    auto *noteLine = new QHBoxLayout(m_shiftNote);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(6);
    noteLine->addWidget(ui::iconLabel(QStringLiteral("info"), 16, m_shiftNote, kOrange));
    noteLine->addWidget(plainLabel(QStringLiteral("Uang akan keluar dari kas shift aktif"),
                                   QStringLiteral("purchaseShiftNoteText"), m_shiftNote,
                                   QStringLiteral("color: %1; font-size: 12px;").arg(kOrange.name())),
                        1);
    addField(QString(), m_shiftNote);

    m_invoice = addText(QStringLiteral("purchaseInvoice"), QStringLiteral("No. Invoice (opsional)"));
    m_invoice->setPlaceholderText(QStringLiteral("No. Invoice (opsional)"));
    m_notes = addMultiline(QStringLiteral("purchaseNotes"), QStringLiteral("Catatan"), QString(), 2);
    m_notes->setPlaceholderText(QStringLiteral("Catatan"));

    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("purchaseLines"));
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(8);
    linesColumn->addWidget(plainLabel(QStringLiteral("Item Pembelian:"), QStringLiteral("purchaseLinesHeading"), lines,
                                      QStringLiteral("font-weight: bold;")));
    // The rows get a layout of their own, so that those added later by addLine() land between the
    // heading and the add button and not below the subtotal.
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(6);
    linesColumn->addLayout(m_lineRows);
    auto *add = new QPushButton(QStringLiteral("Tambah Item"), lines);
    add->setObjectName(QStringLiteral("purchaseAddItem"));
    ui::setButtonIcon(add, QStringLiteral("add_shopping_cart"), 18);
    add->setMinimumHeight(40);
    // Push buttons in a QDialog are auto-default; without this, Enter in a text field could press
    // this button and open the picker.
    add->setAutoDefault(false);
    linesColumn->addWidget(add);
    m_subtotal = plainLabel(QString(), QStringLiteral("purchaseSubtotal"), lines, QStringLiteral("font-weight: bold; font-size: 16px;"));
    m_subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linesColumn->addWidget(m_subtotal);
    // Why "Simpan Pembelian" stays disabled while a quantity or cost is no number as typed.
    m_unreadLines = plainLabel(kUnreadLinesMessage, QStringLiteral("purchaseLinesError"), lines,
                               QStringLiteral("color: %1; font-size: 12px;").arg(kRed.name()));
    m_unreadLines->setWordWrap(true);
    m_unreadLines->hide();
    linesColumn->addWidget(m_unreadLines);
    addField(QString(), lines);

    submitButton()->setMinimumHeight(52);
    // The returned task is dropped. A QCoro task starts at once and runs on without its handle,
    // which is why pickItem() itself has to watch for the form going away.
    connect(add, &QPushButton::clicked, this, [this] { pickItem(); });
    connect(m_supplier, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    // The coupling goes one way: choosing "hutang" sets the status to "unpaid", but going back to
    // a cash source leaves the status as it stands.
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] {
        // Paying from a debt leaves the purchase unpaid; the status can still be changed after.
        if (ui::choiceValue(m_source) == QLatin1String("hutang")) ui::chooseValue(m_status, QStringLiteral("unpaid"));
        refresh();
    });
    // Has to come after the widgets are built, because refresh() uses the note, the subtotal and
    // the error label without null checks. It puts a form without lines into its first state, with
    // saving blocked.
    refresh();
}

PurchaseForm::~PurchaseForm() = default;

// Both line fields go through this one parser, so quantity and cost follow the same rule. On
// nullopt the callers store 0.0 and clear the field's read flag; the flag, not the 0, tells bad
// input from a number.
std::optional<double> PurchaseForm::readNumber(const QString &text) { return amounts::parseDecimal(text); }

// True when there are no lines at all: the error text then stays hidden, and canSave() needs its
// own test for an empty list.
bool PurchaseForm::linesRead() const {
    for (const auto &line : m_lines)
        if (!line->qtyRead || !line->costRead) return false;
    return true;
}

// Asked by refresh() to enable the save button and again by PurchaseScreen::savePurchase() just
// before it takes body().
bool PurchaseForm::canSave() const {
    // A quantity or cost that could not be read is never sent as 0 (or "5.000" as 5).
    return m_supplier->currentIndex() >= 0 && !m_lines.isEmpty() && linesRead();
}

// Two lines of 3 at 2500 and 1 at 4000 give 7500 + 4000 = 11500. A field that could not be read
// holds 0.0, so its line adds nothing until it is corrected.
double PurchaseForm::subtotal() const {
    double sum = 0;
    for (const auto &line : m_lines) sum += purchasing::realOf(&line->qty) * purchasing::realOf(&line->unitCost);
    return sum;
}

// Works out the note, the subtotal, the error text and the save button from the widgets and
// m_lines alone, keeping no state of its own. A handler that changes a line or the source has to
// end with this call, or the button may stay enabled for a form that cannot be saved.
void PurchaseForm::refresh() {
    m_shiftNote->setVisible(ui::choiceValue(m_source) == QLatin1String("shift_cash"));
    m_subtotal->setText(QStringLiteral("Subtotal: ") + Formatters::currency(subtotal()));
    m_unreadLines->setVisible(!linesRead());
    setSubmitAllowed(canSave());
}

// Appends a line even when the product is already on the form: the same product picked twice gives
// two lines with their own quantity and cost.
void PurchaseForm::addLine(const Json &product) {
    auto line = std::make_shared<Line>();
    // Kept as the JSON value received, so body() returns the id in the type it came in; a record
    // without the key gives null.
    line->productId = product.value("product_id", Json(nullptr));
    line->name = textOr(product, "product_name", QStringLiteral("-"));
    // Starts as an integer, with qtyRead true by default; an edit replaces it with the double that
    // readNumber() returns.
    line->qty = 1;
    // The product's cost as a start; one that is no price (unreadable or below 0, marked so in
    // the picker) leaves the field empty and marked, so the line is not saved until a cost is
    // typed (never at 0, nor "5.000" at 5).
    const std::optional<double> listed = Formatters::priceOf(product, "purchase_price");
    line->costRead = listed.has_value();
    line->unitCost = listed.value_or(0.0);

    auto *row = line->row = new QWidget;
    row->setObjectName(QStringLiteral("purchaseLine"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *name = plainLabel(line->name, QStringLiteral("purchaseLineName"), row, QString(), true);
    layout->addWidget(name, 3);
    auto *qty = new QLineEdit(json::text(line->qty), row);
    qty->setObjectName(QStringLiteral("purchaseLineQty"));
    qty->setPlaceholderText(QStringLiteral("Qty"));
    qty->setAccessibleName(QStringLiteral("Qty"));
    qty->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(qty, 1);
    auto *cost = new QLineEdit(line->costRead ? json::text(line->unitCost) : QString(), row);
    cost->setObjectName(QStringLiteral("purchaseLineCost"));
    cost->setPlaceholderText(QStringLiteral("Harga"));
    cost->setAccessibleName(QStringLiteral("Harga"));
    cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ui::markPriceField(cost, !line->costRead);
    layout->addWidget(cost, 2);
    auto *remove = ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed,
                                 QStringLiteral("purchaseLineDelete"), row);
    layout->addWidget(remove);

    // The handlers hold the line weakly, which leaves m_lines as its lasting owner. A signal from
    // a row that waits for deletion then finds no line and merely refreshes the form.
    const std::weak_ptr<Line> weak = line;
    // Connected after the field got its first text, so the starting quantity comes from the record
    // and is not parsed back from the field.
    connect(qty, &QLineEdit::textChanged, this, [this, weak](const QString &text) {
        if (auto l = weak.lock()) {
            const std::optional<double> value = readNumber(text);
            // The 0.0 keeps subtotal() computable while the text is unreadable; the flag set next
            // is what blocks saving.
            l->qty = value.value_or(0.0);
            l->qtyRead = value.has_value();
        }
        refresh();
    });
    connect(cost, &QLineEdit::textChanged, this, [this, weak](const QString &text) {
        if (auto l = weak.lock()) {
            const std::optional<double> value = readNumber(text);
            // Value and flag change together, as for the quantity. Clearing the field therefore
            // blocks saving again, even if the product came with a readable cost.
            l->unitCost = value.value_or(0.0);
            l->costRead = value.has_value();
        }
        refresh();
    });
    connect(remove, &QToolButton::clicked, this, [this, weak] {
        // The locked pointer keeps the record alive through removeLine(), which drops the list's
        // reference before it uses line->row.
        if (auto l = weak.lock()) removeLine(l);
    });
    m_lines.append(line);
    m_lineRows->addWidget(row);
    // Shown after the layout has given the row its parent; a widget shown without a parent would
    // open as a window of its own.
    row->show();
    refresh();
}

// Finds the line by pointer, so two lines of the same product are not mixed up. The caller has to
// pass a shared_ptr of its own and not an element of m_lines, since removeOne() destroys that
// element while `line` is still in use.
void PurchaseForm::removeLine(const std::shared_ptr<Line> &line) {
    m_lines.removeOne(line);
    if (line->row) {
        line->row->hide();
        // The call comes from the clicked signal of a button inside this row, so deleting the row
        // at once would destroy the sender in the middle of its signal. Hiding it first takes it
        // off the screen without waiting for the event loop.
        line->row->deleteLater();
        line->row = nullptr;
    }
    refresh();
}

// Takes the form as it stands: supplier id 0 when none is chosen and 0.0 for a field that could
// not be read. It is therefore fit for sending only while canSave() holds.
Json PurchaseForm::body() const {
    Json body = Json::object();
    body["supplier_id"] = m_supplier->currentIndex() >= 0 ? m_supplier->currentData().toLongLong() : 0;
    // The text shown in the date field is what is sent, so changing the field's display format
    // changes the request too.
    body["purchase_date"] = m_date->text().toStdString();
    body["purchase_type"] = ui::choiceValue(m_type).toStdString();
    body["payment_status"] = ui::choiceValue(m_status).toStdString();
    body["payment_source"] = ui::choiceValue(m_source).toStdString();
    // Empty texts go as bare keys; typed ones exactly as typed.
    const QString invoice = m_invoice->text();
    body["invoice_number"] = invoice.isEmpty() ? Json(nullptr) : json::str(invoice);
    const QString notes = m_notes->toPlainText();
    body["notes"] = notes.isEmpty() ? Json(nullptr) : json::str(notes);
    Json items = Json::array();
    // The items go out in the order of the rows, because addLine() appends to m_lines and to the
    // layout together.
    for (const auto &line : m_lines) {
        Json item = Json::object();
        item["product_id"] = line->productId;
        item["qty"] = line->qty;
        item["unit_cost"] = line->unitCost;
        items.push_back(item);
    }
    body["items"] = items;
    return body;
}

QCoro::Task<> PurchaseForm::pickItem() {
    // The form can be destroyed while the picker is open, so no member may be touched after the
    // wait until `self` has been tested. A picker closed without a choice gives nullopt and adds
    // nothing.
    QPointer<PurchaseForm> self(this);
    const Json offered = m_products;
    const std::optional<Json> product = co_await pickProduct(this, offered);
    if (!self || !product) co_return;
    addLine(*product);
}

// ---- the product picker ----

ProductPicker::ProductPicker(QWidget *parent, Json products)
    : QDialog(parent), m_products(products.is_array() ? std::move(products) : Json::array()) {
    setObjectName(QStringLiteral("productPicker"));
    setWindowTitle(QStringLiteral("Pilih Produk"));
    setFixedSize(400, 400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(plainLabel(QStringLiteral("Pilih Produk"), QStringLiteral("productPickerTitle"), this,
                               QStringLiteral("font-weight: bold; font-size: 16px;")),
                    1);
    // A way out without a choice, as on every other dialog of the page.
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("productPickerClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    close->setAccessibleName(QStringLiteral("Tutup"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    ui::setButtonIcon(close, QStringLiteral("close"), 20);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("productPickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Cari produk..."));
    m_search->setAccessibleName(QStringLiteral("Cari produk..."));
    column->addWidget(m_search);
    m_error = plainLabel(QString(), QStringLiteral("productPickerError"), this,
                         QStringLiteral("color: %1; font-size: 12px;").arg(kRed.name()));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("productPickerList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setResizeMode(QListView::Adjust);
    column->addWidget(m_list, 1);

    // Every keystroke filters what is known at once; the server is asked when typing stops.
    connect(m_search, &QLineEdit::textChanged, this, [this] { filter(); });
    new ui::Debouncer(m_search, kSearchDelayMs, [this](const QString &text) { search(text); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    // Covers the keyboard: activating the current row with Enter chooses it as a click does.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    // The field is still empty here, and an empty text is contained in any name, so the picker
    // opens with the whole list it was offered.
    filter();
}

void ProductPicker::filter() {
    // Spaces count here but not in the server search: "kopi " matches "Kopi Bubuk" and not "Es
    // Kopi", while the server is asked for "kopi".
    const QString query = m_search->text().toLower();
    // The products offered at opening whose name holds the text, then the server's matches
    // for the text typed (it may also match codes) that are not shown yet.
    Json shown = Json::array();
    QSet<QString> known;
    for (const Json &p : m_products) {
        if (!p.is_object() || !textOr(p, "product_name", QString()).toLower().contains(query)) continue;
        // Ids are noted just for the offered products that pass the name test. One that fails it
        // but comes back from the server, say for its code, is not in the set and is still added
        // below.
        known.insert(productKey(p));
        shown.push_back(p);
    }
    // Server matches count only for the text they were fetched for, ignoring case and outer
    // spaces: those for "kopi" stay while the field reads "KOPI", but drop out at "kopi b" until
    // that search has answered.
    if (!query.trimmed().isEmpty() && m_foundFor.compare(m_search->text().trimmed(), Qt::CaseInsensitive) == 0) {
        for (const Json &p : m_found)
            if (p.is_object() && !known.contains(productKey(p))) shown.push_back(p);
    }
    // m_shown and the list rows have to keep the same order and length, because choose() turns a
    // row number into a record by index.
    m_shown = shown;
    m_list->clear();
    for (const Json &p : m_shown) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("productPickerRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(plainLabel(textOr(p, "product_name", QStringLiteral("-")), QStringLiteral("productPickerName"), row, QString(), true));
        texts->addWidget(plainLabel(textOr(p, "product_code", QStringLiteral("-")), QStringLiteral("productPickerCode"), row,
                                    QStringLiteral("color: %1; font-size: 11px;").arg(kMuted.name()), true));
        line->addLayout(texts, 1);
        QLabel *price = plainLabel(QString(), QStringLiteral("productPickerPrice"), row);
        // The price has to be filled in before the item's accessible text is put together, which
        // reads it back from the label.
        ui::showPrice(price, Formatters::priceOf(p, "purchase_price"));
        line->addWidget(price);
        // An item constructed with the list appends itself, so its row number equals the record's
        // index in m_shown.
        auto *item = new QListWidgetItem(m_list);
        // The row takes the list's width, not its names': they give way to the price.
        item->setSizeHint(QSize(0, row->sizeHint().height()));
        // The row is drawn by its widget; the item reads as what the row shows.
        item->setData(Qt::AccessibleTextRole, QStringLiteral("%1, %2, %3")
                                                  .arg(textOr(p, "product_name", QStringLiteral("-")),
                                                       textOr(p, "product_code", QStringLiteral("-")),
                                                       price->text()));
        m_list->setItemWidget(item, row);
    }
}

// The text is taken by value: the coroutine goes on after its caller has returned, when a
// reference could point to a string that is gone.
QCoro::Task<> ProductPicker::search(QString text) {
    QPointer<ProductPicker> self(this);
    const QString query = text.trimmed();
    if (query.isEmpty()) co_return;
    // A counter and not a flag, because a new search can start while an older one still waits;
    // isSearching() stays true until the last of them has returned.
    ++m_searching;
    ProductQuery request;
    request.search = query;
    Json found;
    // A failure is kept as text and handled after the wait, so that success and failure pass the
    // same checks for a closed picker and a changed query.
    QString failure;
    try {
        found = co_await TransactionService::instance().getProducts(request);
    } catch (const std::exception &e) {
        // The reason alone, without the reply it quotes.
        failure = QString::fromUtf8(e.what());
        // 11 is the length of "Exception: ". With the cut on the next line, "Exception: timeout
        // (JSON: {})" becomes "timeout".
        if (failure.startsWith(QLatin1String("Exception: "))) failure = failure.mid(11);
        if (const qsizetype quoted = failure.indexOf(QLatin1String(" (JSON: ")); quoted >= 0) failure = failure.left(quoted);
    }
    if (!self) co_return;
    // Counted down before the test for an outdated query, or a discarded answer would leave
    // isSearching() true for good.
    --m_searching;
    // Only the answer to the text still in the field counts.
    if (m_search->text().trimmed() != query) co_return;
    // A success passes an empty text, which clears and hides the error of an earlier search. On
    // failure the function ends below with m_found and m_foundFor untouched, so the list keeps its
    // rows.
    m_error->setText(failure.isEmpty() ? QString() : QStringLiteral("Gagal mencari produk: ") + failure);
    m_error->setVisible(!failure.isEmpty());
    if (!failure.isEmpty()) co_return;
    // Matches and query are set together before filter() runs, since it shows m_found only when
    // m_foundFor fits the field.
    m_found = found;
    m_foundFor = query;
    filter();
}

void ProductPicker::choose(int row) {
    // The method is public and takes a plain number, so a row outside m_shown, including -1, is
    // ignored and the dialog stays open.
    if (row < 0 || row >= int(m_shown.size())) return;
    // Stored before accept(), because pickProduct() reads chosen() once the dialog has closed.
    m_chosen = m_shown[size_t(row)];
    accept();
}

QCoro::Task<std::optional<Json>> pickProduct(QWidget *parent, Json products) {
    auto *picker = new ProductPicker(parent, std::move(products));
    // The picker can be destroyed along with its parent during the wait; the guard is then null
    // and the result stays nullopt. Otherwise the choice is copied out before the dialog is
    // scheduled for deletion.
    QPointer<ProductPicker> guard(picker);
    const int result = co_await ui::awaitDialog(picker);
    std::optional<Json> chosen;
    if (guard) {
        if (result == QDialog::Accepted) chosen = guard->chosen();
        guard->deleteLater();
    }
    co_return chosen;
}
