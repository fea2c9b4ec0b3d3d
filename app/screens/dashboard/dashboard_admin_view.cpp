// The admin view's sections below the period bar: summary cards, the three daily charts, the
// note on cash accounting, low-stock alerts, cash flow, the product, category and staff
// tables, and the latest stock movements.
//
// The payload is read leniently: a member of another kind than expected reads as empty (a
// `summary` list as an empty map, a list entry that is not a map as an entry without keys),
// numbers may come as numeric text, and the view always builds.
//
// Objects: "statTransactions", "statRevenue", "statProfit" (summary), "chartRevenue",
// "chartTransactions", "chartProfit", "dashboardNote", "lowStockAlerts", "cashIn", "cashOut",
// "cashUnsettled", "cashExpenses" ("expenseOperational", "expenseInventory"), "tableProducts",
// "tableCategories", "tableStaff", "stockAudit" ("stockAuditRow" rows, "stockAuditMore").

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/utils/formatters.h"
#include "screens/dashboard/dashboard_cards.h"
#include "screens/dashboard/dashboard_charts.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;
using dashboard::titledCard;
using dashboard::valueOf;

namespace {

// Text of a value, or the fallback when it is absent.
QString memberText(const Json &map, const char *key, const QString &fallback) {
    // A missing key and an explicit null both arrive here as null, since valueOf folds the two
    // together, so both give the fallback. A member that is present but holds an empty text is not
    // null and keeps its own text.
    const Json &v = valueOf(map, key);
    return v.is_null() ? fallback : json::text(v);
}

// `_statCard`: the label in small bold type above the value in large heavy type.
QFrame *statCard(const QString &objectName, const QString &label, const QString &value, QWidget *parent) {
    // The parent may be null: the callers below pass nullptr and hand the finished card to a
    // CardRow. The labels are children of the card itself, so they go wherever it goes.
    QFrame *card = reportCard(objectName, parent, 16);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto *name = textLabel(label, card, 12, true, QColor::fromRgba(kMutedText));
    name->setObjectName(QStringLiteral("statLabel"));
    name->setWordWrap(true);
    column->addWidget(name);
    // One line: its row wraps rather than cut a figure; a text as it came from the server that
    // no card holds is cut with "…" to the card.
    auto *shown = textLabel(value, card, 20, true, QColor(), true);
    shown->setObjectName(QStringLiteral("statValue"));
    // The font is changed on a copy and set back, because altering `f` alone would leave the label
    // as it was. QFont::Black is heavier than the bold that textLabel was asked for, so this must
    // come after the label is made.
    QFont f = shown->font();
    f.setWeight(QFont::Black);
    shown->setFont(f);
    column->addWidget(shown);
    // The stretch takes up spare height, so the label and value stay together at the top when a
    // neighbour in the same row is taller.
    column->addStretch(1);
    markSummaryCard(card, name, shown);
    return card;
}

// Stands in for the rows both in sectionTable and in the stock movement card. The minimum height
// keeps an empty card from shrinking to a single line of text.
QLabel *noData(QWidget *parent) {
    auto *l = textLabel(QStringLiteral("Tidak ada data"), parent, 13, false, QColor::fromRgba(kGrey));
    l->setObjectName(QStringLiteral("noData"));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(48);
    return l;
}

// Colour of a stock movement type (compared in lower case).
QColor stockTypeColor(const QString &type) {
    // Lowering the case first lets "IN", "In" and "in" match alike. A type that matches none of
    // the pairs, including the "-" used for an absent type, falls through to the grey at the end.
    const QString t = type.toLower();
    if (t == QLatin1String("in") || t == QLatin1String("restock")) return QColor::fromRgba(kGreen);
    if (t == QLatin1String("out") || t == QLatin1String("sale")) return QColor::fromRgba(kBlue);
    if (t == QLatin1String("adjust") || t == QLatin1String("adjustment")) return QColor::fromRgba(kOrange);
    return QColor(0xFF9E9E9E);
}

// `_buildSectionTable`: three columns at 3 : 1 : 2, the titles as given, "Tidak ada data"
// without rows.
QWidget *sectionTable(const QString &objectName, const QString &title, const QStringList &headers,
                      const QList<QStringList> &rows, QWidget *parent) {
    // titledCard fills `body` with the card's column, so it can be used only after that call.
    // `headers` must hold at least three titles, as they are read by index without a check, and
    // the cells of a row must follow the same order.
    QVBoxLayout *body = nullptr;
    QFrame *card = titledCard(objectName, title, parent, &body);
    // Without rows no table is built at all, so the column titles do not appear either; the card
    // keeps its heading and shows the placeholder under it.
    if (rows.isEmpty()) {
        body->addWidget(noData(card));
        return card;
    }
    // Every column stands at the left; short of room the name gives way, the figures keep theirs.
    QList<ReportColumn> columns{{headers[0], false, {}, false, {}, 12, 3},
                                {headers[1], false, {}, false, {}, 12, 1},
                                {headers[2], false, {}, false, {}, 12, 2}};
    // The last number of each column above is its share of the width, 3 : 1 : 2. Setting givesWay
    // to 0 on the two figure columns leaves the first column as the one to shrink, and it is done
    // before the model is built from the list.
    columns[1].givesWay = 0;
    columns[2].givesWay = 0;
    auto *model = new ReportTableModel(columns);
    model->setCapitalHeaders(false);
    auto *view = new ReportTableView(model, card);
    view->setFitToContent(true);
    view->setProportionalColumns(true);
    view->setHeaderPixelSize(12);
    view->setRowHeight(36);
    QList<ReportRow> tableRows;
    // Each list of texts becomes the cells of one ReportRow, whose second member stays empty. The
    // cells arrive already formatted, so the model gets display text and no raw numbers.
    for (const QStringList &cells : rows) tableRows.append({cells, {}});
    model->setRows(tableRows);
    body->addWidget(view);
    return card;
}

} // namespace

// Appends the sections to `column` from top to bottom and removes nothing from it, so the caller
// must pass a column that is ready to be filled. Each section sits in its own block and reads its
// own member of `data`, which means one that is absent or of the wrong kind empties that section
// and leaves the others alone. `narrow` selects the spacing here and the direction of the charts.
void DashboardScreen::addAdminSections(QVBoxLayout *column, const Json &data, bool narrow, QWidget *host) {
    // The conversion to int drops the fraction, since layouts take whole pixels: a spacer of 12.8
    // becomes 12.
    const auto gap = [this](double size) { return int(spacer(size)); };

    // Summary cards.
    const Json summary = objectOf(data, "summary");
    {
        // Side by side while their figures stand whole, else wrapping onto another row; one
        // above the other on a narrow window.
        auto *box = new CardRow({statCard(QStringLiteral("statTransactions"), QStringLiteral("Jumlah Transaksi"),
                                          asReceived(valueOf(summary, "total_transactions")), nullptr),
                                 statCard(QStringLiteral("statRevenue"), QStringLiteral("Total Pendapatan"),
                                          Formatters::currency(summary, "total_revenue"), nullptr),
                                 statCard(QStringLiteral("statProfit"), QStringLiteral("Total Laba"),
                                          Formatters::currency(summary, "total_profit"), nullptr)},
                                host);
        box->setObjectName(QStringLiteral("dashboardSummary"));
        box->setSpacing(narrow ? 12 : 16, 12);
        // The card row gets the width limit itself and goes to one card a row below it, whereas
        // `narrow` only selected the spacing above. The cash flow row further down uses the same
        // limit with two cards a row.
        box->setNarrowLayout(kAdminNarrowBelow, 1);
        column->addWidget(box);
        // A narrow window gets 12 pixels on top of the scaled gap. If gap(16) comes to 16, the
        // space is 28 there and 16 otherwise.
        column->addSpacing(narrow ? 12 + gap(16) : gap(16));
    }

    // The three daily charts.
    {
        // The list is normalised once and shared by the three charts, so they draw from the same
        // entries and differ only in the key they read. The last value of each ChartInfo is true
        // for the two money series and false for the transaction count.
        const Json trends = asEntries(json::member(data, "daily_trends"));
        const QList<dashboard::ChartInfo> charts{
            {QStringLiteral("chartRevenue"), QStringLiteral("Grafik Pendapatan"), "revenue", QColor::fromRgba(kGreen), true},
            {QStringLiteral("chartTransactions"), QStringLiteral("Grafik Transaksi"), "trx", QColor::fromRgba(kBlue), false},
            {QStringLiteral("chartProfit"), QStringLiteral("Grafik Laba"), "profit", QColor::fromRgba(kPurple), true},
        };
        auto *box = new QWidget(host);
        box->setObjectName(QStringLiteral("dashboardCharts"));
        // The cast is needed for the conditional to compile: QVBoxLayout and QHBoxLayout pointers
        // have no common type until one of them is turned into their shared base, QBoxLayout.
        auto *layout = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(narrow ? 12 : 16);
        // Equal stretch gives the charts equal widths when they stand in a row. There AlignTop
        // lets each card keep its own height instead of being pulled to that of the tallest; in
        // the vertical arrangement the empty alignment lets a card fill its cell.
        for (const dashboard::ChartInfo &info : charts)
            layout->addWidget(dashboard::buildChartCard(info, trends, box), 1, narrow ? Qt::Alignment() : Qt::AlignTop);
        column->addWidget(box);
        column->addSpacing(gap(12));
    }

    // The note on cash accounting.
    {
        auto *note = new QFrame(host);
        note->setObjectName(QStringLiteral("dashboardNote"));
        note->setAttribute(Qt::WA_StyledBackground, true);
        const QColor blue = QColor::fromRgba(kBlue);
        // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame
        // rule would also draw the border and background around the icon and the text inside. The
        // name must stay equal to the one set above.
        note->setStyleSheet(QStringLiteral("QFrame#dashboardNote { background-color: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(cssColor(blue, 0.08), cssColor(blue, 0.25)));
        auto *row = new QHBoxLayout(note);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(ui::iconLabel(QStringLiteral("info_outline"), 20, note, blue), 0, Qt::AlignTop);
        auto *text = new QLabel(note);
        text->setObjectName(QStringLiteral("dashboardNoteText"));
        // The text is a fixed literal with bold markup in it, which a plain text format would
        // print as it stands.
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignJustify | Qt::AlignTop);
        text->setText(QStringLiteral(
            "<b>Catatan: </b>Total Pendapatan bisa berbeda dengan Kas Masuk Aktual. Pembayaran menggunakan kartu "
            "cashless dihitung sebagai kas masuk setelah proses pencairan dana (Settlement) selesai."));
        row->addWidget(text, 1);
        column->addWidget(note);
        column->addSpacing(gap(12));
    }

    // Low-stock alerts, only when there are some.
    const Json alerts = asEntries(json::member(data, "low_stock_alerts"));
    // With no alerts the whole section is left out, its trailing gap included. The cashier view
    // differs here, as it keeps its card and says that stock is fine.
    if (!alerts.empty()) {
        QVBoxLayout *body = nullptr;
        const QColor red = QColor::fromRgba(kRed);
        QFrame *card = titledCard(QStringLiteral("lowStockAlerts"), QStringLiteral("Peringatan Stok Menipis"), host, &body,
                                  QStringLiteral("warning_amber"), red);
        int shown = 0;
        for (const Json &item : alerts) {
            // The comparison uses the value before the increment, so entries 0 to 4 get a row and
            // the sixth ends the loop. Of 7 alerts the first five are shown, in the order
            // received, and nothing tells the user about the other two.
            if (shown++ == 5) break;
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("lowStockRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->setSpacing(8);
            line->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), 18, row, red));
            // The name has the row's only stretch and may be cut to one line, so a long product
            // name gives way and the quantity stays at the right edge.
            auto *name = textLabel(memberText(item, "product_name", QStringLiteral("-")), row, 13, false, QColor(), true);
            name->setObjectName(QStringLiteral("lowStockName"));
            line->addWidget(name, 1);
            // Current stock comes first and the minimum second: 3 left against a minimum of 10
            // reads "3 / 10".
            auto *qty = textLabel(Formatters::quantity(item, "stock") + QStringLiteral(" / ") +
                                      Formatters::quantity(item, "min_stock"),
                                  row, 13, true, red);
            qty->setObjectName(QStringLiteral("lowStockQty"));
            line->addWidget(qty);
            body->addWidget(row);
        }
        column->addWidget(card);
        column->addSpacing(gap(12));
    }

    // Cash flow.
    {
        const Json cash = objectOf(data, "cash_flow");
        // Both expenses are read as numbers once, because they serve twice: their sum is the
        // cash-out card and each one is a line of the expense card. With 150000 operational and
        // 50000 inventory the cash-out card shows 200000, so the two cards cannot disagree about
        // the source figures.
        const double operational = amounts::figureOf(cash, "expense_operational");
        const double inventory = amounts::figureOf(cash, "expense_inventory");
        QFrame *in = statCard(QStringLiteral("cashIn"), QStringLiteral("Kas Masuk Aktual"),
                              Formatters::currency(cash, "cash_sales"), nullptr);
        QFrame *out = statCard(QStringLiteral("cashOut"), QStringLiteral("Kas Keluar Aktual"),
                               Formatters::currency(operational + inventory), nullptr);
        QFrame *unsettled = statCard(QStringLiteral("cashUnsettled"), QStringLiteral("Dana Cashless Belum Cair"),
                                     Formatters::currency(cash, "unsettled_amount"), nullptr);
        QVBoxLayout *expenseBody = nullptr;
        QFrame *expenses = titledCard(QStringLiteral("cashExpenses"), QStringLiteral("Pengeluaran Kas"), nullptr, &expenseBody);
        // The tuples are spelled out because a range-for cannot deduce an element type from nested
        // braces. Both deduce to two `const char *` and a double, although the literals differ in
        // length, and that common type is what lets them share one list.
        for (const auto &[name, label, amount] : {std::tuple{"expenseOperational", "Operasional", operational},
                                                  std::tuple{"expenseInventory", "Inventaris", inventory}}) {
            auto *line = new QHBoxLayout;
            line->addWidget(textLabel(QString::fromLatin1(label), expenses, 12, false, QColor::fromRgba(kMutedText)), 1);
            // The breakdown uses the compact money form while the cash-out card beside it prints
            // the same money in the normal one, so the two may look different for equal amounts.
            auto *value = textLabel(Formatters::compactCurrency(amount), expenses, 15, true);
            value->setObjectName(QString::fromLatin1(name));
            QFont f = value->font();
            f.setWeight(QFont::Black);
            value->setFont(f);
            line->addWidget(value);
            expenseBody->addLayout(line);
            // This card has two figures, while markSummaryCard takes a single value label and is
            // given null for it below. Each figure is therefore marked here by its property; a
            // further expense line would need the same mark.
            value->setProperty(kSummaryPartProperty, QStringLiteral("figure"));
        }
        expenseBody->addStretch(1);
        // titledCard returns the card and its body but not the heading, so the heading is looked
        // up by the object name "cardTitle" that titledCard gives it. Renaming it there would make
        // this lookup yield null.
        markSummaryCard(expenses, expenses->findChild<QLabel *>(QStringLiteral("cardTitle")), nullptr);
        // Four in a row while their figures and headings stand whole, else two and two (or one
        // above the other); at most two a row on a narrow window.
        auto *box = new CardRow({in, out, unsettled, expenses}, host);
        box->setObjectName(QStringLiteral("dashboardCashFlow"));
        box->setSpacing(narrow ? 8 : 16, narrow ? 8 : 16);
        box->setNarrowLayout(kAdminNarrowBelow, 2);
        column->addWidget(box);
        column->addSpacing(gap(16));
    }

    // Product, category and staff tables.
    {
        // The table sections share one pattern: cut the list to its first entries, turn each into
        // three texts in the order of the headers, and let sectionTable deal with an empty result.
        // Nothing is sorted here, so the ranking is that of the payload.
        QList<QStringList> products;
        for (const Json &row : asEntries(json::member(data, "top_products"))) {
            if (products.size() == 5) break;
            products.append({memberText(row, "name", QStringLiteral("-")), Formatters::quantity(row, "qty"),
                             Formatters::currency(row, "revenue")});
        }
        column->addWidget(sectionTable(QStringLiteral("tableProducts"), QStringLiteral("Laporan Penjualan Barang"),
                                       {QStringLiteral("Produk"), QStringLiteral("Qty"), QStringLiteral("Pendapatan")},
                                       products, host));
        column->addSpacing(gap(16));
        QList<QStringList> categories;
        for (const Json &row : asEntries(json::member(data, "top_categories"))) {
            if (categories.size() == 5) break;
            // The count is shown as the text it came as, with "0" for an absent one, while the
            // product quantity above goes through Formatters::quantity.
            categories.append({memberText(row, "category_name", QStringLiteral("-")), memberText(row, "trx_count", QStringLiteral("0")),
                               Formatters::currency(row, "revenue")});
        }
        column->addWidget(sectionTable(QStringLiteral("tableCategories"), QStringLiteral("Top Kategori"),
                                       {QStringLiteral("Kategori"), QStringLiteral("Trx"), QStringLiteral("Pendapatan")},
                                       categories, host));
        column->addSpacing(gap(16));
        QList<QStringList> staff;
        for (const Json &row : asEntries(json::member(data, "staff_performance"))) {
            // The staff table allows ten rows where the product and category tables stop at five.
            if (staff.size() == 10) break;
            staff.append({memberText(row, "staff_name", QStringLiteral("-")), memberText(row, "trx_count", QStringLiteral("0")),
                          Formatters::currency(row, "total_sales")});
        }
        column->addWidget(sectionTable(QStringLiteral("tableStaff"), QStringLiteral("Laporan Penjualan per Staf"),
                                       {QStringLiteral("Nama"), QStringLiteral("Transaksi"), QStringLiteral("Total Penjualan")},
                                       staff, host));
        column->addSpacing(gap(16));
    }

    // The latest stock movements.
    {
        QFrame *card = reportCard(QStringLiteral("stockAudit"), host, 16);
        auto *body = new QVBoxLayout(card);
        body->setContentsMargins(16, 16, 16, 16);
        body->setSpacing(8);
        auto *head = new QHBoxLayout;
        auto *title = textLabel(QStringLiteral("Laporan Manajemen Stok"), card, 15, true);
        title->setObjectName(QStringLiteral("cardTitle"));
        head->addWidget(title, 1);
        auto *more = new QPushButton(QStringLiteral("Selengkapnya →"), card);
        more->setObjectName(QStringLiteral("stockAuditMore"));
        more->setProperty("variant", QStringLiteral("text"));
        more->setCursor(Qt::PointingHandCursor);
        // The callback is tested at the click and not when the button is built, so it may be set
        // later, and a click without one does nothing. Passing `this` as context ends the
        // connection when the screen is destroyed.
        connect(more, &QPushButton::clicked, this, [this] {
            if (m_onNavigate) m_onNavigate(9);
        });
        head->addWidget(more);
        body->addLayout(head);
        const Json audit = asEntries(json::member(data, "stock_audit"));
        // The placeholder and the rows exclude each other without an else: on an empty list the
        // loop below does not run.
        if (audit.empty()) body->addWidget(noData(card));
        int shown = 0;
        for (const Json &entry : audit) {
            if (shown++ == 10) break;
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("stockAuditRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(10);
            // The same text drives both the badge's colour and its caption: "sale" gives a blue
            // badge reading "SALE", an absent type a grey one reading "-".
            const QString type = memberText(entry, "type", QStringLiteral("-"));
            ui::PillStyle style;
            style.color = stockTypeColor(type);
            style.backgroundAlpha = 0.15;
            style.borderAlpha = 0;
            style.radius = 6;
            auto *badge = new ui::Pill(type.toUpper(), style, QString(), row);
            badge->setObjectName(QStringLiteral("stockAuditType"));
            line->addWidget(badge);
            auto *product = textLabel(memberText(entry, "product_name", QStringLiteral("-")), row, 13, false, QColor(), true);
            product->setObjectName(QStringLiteral("stockAuditProduct"));
            line->addWidget(product, 1);
            auto *qty = textLabel(QStringLiteral("x") + Formatters::quantity(entry, "qty"), row, 13, true);
            qty->setObjectName(QStringLiteral("stockAuditQty"));
            line->addWidget(qty);
            auto *by = textLabel(memberText(entry, "created_by_name", QStringLiteral("-")), row, 11, false,
                                 QColor::fromRgba(kGrey), true);
            by->setObjectName(QStringLiteral("stockAuditBy"));
            line->addWidget(by);
            // The icon only signals that a note exists; its text is not shown in the row. An
            // absent, null or empty note gives no icon, so the row then ends with the name of the
            // person. The reference stays valid because `audit` outlives the loop.
            const Json &notes = valueOf(entry, "notes");
            if (!notes.is_null() && !json::text(notes).isEmpty()) {
                QLabel *icon = ui::iconLabel(QStringLiteral("sticky_note_2"), 16, row, QColor::fromRgba(kGrey));
                icon->setObjectName(QStringLiteral("stockAuditNote"));
                line->addWidget(icon);
            }
            body->addWidget(row);
        }
        column->addWidget(card);
        column->addSpacing(gap(24));
    }
}
