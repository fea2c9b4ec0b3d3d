/*
 * Ties each page number to a title and to a function that builds its screen, in one constant table
 * shared by the lookups at the end. entry turns an index into a row or null, and both title and
 * build go through it, so the range test sits in one place. The builders capture nothing: a screen
 * gets the sign-in state, the cart, the dark-mode state or the navigation callback from the
 * PageContext handed to build. Rows are found by position and not by their first column, so the
 * two must agree.
 */
#include "widgets/layout/page_table.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "screens/dashboard/dashboard_screen.h"
#include "screens/finance/cashbook_screen.h"
#include "screens/finance/cashless_settlement_screen.h"
#include "screens/finance/journal_screen.h"
#include "screens/inventory/branch_stock_screen.h"
#include "screens/inventory/stock_adjustment_screen.h"
#include "screens/inventory/stock_history_screen.h"
#include "screens/inventory/stock_opname_screen.h"
#include "screens/inventory/stock_transfer_screen.h"
#include "screens/master/branch_screen.h"
#include "screens/master/category_screen.h"
#include "screens/master/product_management_screen.h"
#include "screens/master/promo_screen.h"
#include "screens/master/staff_screen.h"
#include "screens/profile/profile_screen.h"
#include "screens/purchasing/consignment_screen.h"
#include "screens/purchasing/purchase_screen.h"
#include "screens/purchasing/supplier_screen.h"
#include "screens/reports/branch_performance_screen.h"
#include "screens/reports/consignment_report_screen.h"
#include "screens/reports/customer_debt_report_screen.h"
#include "screens/reports/in_transit_audit_screen.h"
#include "screens/reports/inventory_report_screen.h"
#include "screens/reports/product_performance_report_screen.h"
#include "screens/reports/report_summary_screen.h"
#include "screens/reports/returns_management_screen.h"
#include "screens/reports/sales_profit_report_screen.h"
#include "screens/reports/shift_audit_report_screen.h"
#include "screens/reports/visitor_analysis_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/shift/shift_screen.h"
#include "screens/terminal/terminal_screen.h"
#include "screens/transaction/history_screen.h"

namespace pages {

namespace {

// A page that this version does not have yet: its title and a short note.
QWidget *placeholder(const PageEntry &e) {
    // Created without a parent because it is handed to the caller. The layout and both labels hang
    // on it, so deleting the page deletes them too.
    auto *page = new QWidget;
    // The class name of the row keeps the object names apart: a row with "PromoScreen" would give
    // "placeholder_PromoScreen".
    page->setObjectName(QStringLiteral("placeholder_") + QString::fromUtf8(e.pageClass));
    auto *column = new QVBoxLayout(page);
    // This stretch and the one after the labels have the same weight, so they share the spare
    // height equally and the text stays in the vertical middle at any window size.
    column->addStretch(1);
    auto *heading = new QLabel(QString::fromUtf8(e.title), page);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    heading->setAlignment(Qt::AlignCenter);
    // Starts from the font the label already has, so the family stays that of the application and
    // only weight and size differ.
    QFont f = heading->font();
    f.setBold(true);
    // Relative to the current size, so the heading grows with the application's font: 10 points
    // become 13.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    // The same sentence for every such page, telling the user that it is not available in this
    // version yet; only the heading above it changes.
    auto *note = new QLabel(QStringLiteral("Halaman ini belum tersedia di versi ini."), page);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(note);
    column->addStretch(1);
    return page;
}

// clang-format off
const std::array<PageEntry, kPageCount> kTable = {{
    {0,  "Dashboard",             "DashboardScreen",                true,  nullptr,
         [](const PageContext &c) -> QWidget * { return new DashboardScreen(c.auth, c.onNavigate); }},
    {1,  "Terminal Kasir",        "TerminalScreen",                 true,  "bump.terminal",
         [](const PageContext &c) -> QWidget * { return new TerminalScreen(c.onNavigate, c.auth, c.cart); }},
    {2,  "Shift",                 "ShiftScreen",                    false, "bump.shifts",
         [](const PageContext &c) -> QWidget * { return new ShiftScreen(c.auth); }},
    {3,  "Detail Transaksi",      "TransactionHistoryScreen",       false, "bump_report.view",
         [](const PageContext &c) -> QWidget * { return new TransactionHistoryScreen(c.auth); }},
    {4,  "Buku Kas",              "CashbookScreen",                 false, "bump_cashbook.view",
         [](const PageContext &) -> QWidget * { return new CashbookScreen(); }},
    {5,  "Pengeluaran & Biaya",   "ExpenseScreen",                  false, "bump_expense.view",
         [](const PageContext &c) -> QWidget * { return new ExpenseScreen(c.auth); }},
    {6,  "Pemasukan",             "IncomeScreen",                   false, "bump_income.view",
         [](const PageContext &c) -> QWidget * { return new IncomeScreen(c.auth); }},
    {7,  "Data Produk",           "ProductManagementScreen",        false, "bump_product.view",
         [](const PageContext &c) -> QWidget * { return new ProductManagementScreen(c.auth); }},
    {8,  "Penyesuaian Stok",      "StockAdjustmentScreen",          true,  "bump_stock.adjustment",
         [](const PageContext &c) -> QWidget * { return new StockAdjustmentScreen(c.auth, c.onNavigate); }},
    {9,  "Riwayat Mutasi Stok",   "StockHistoryScreen",             false, "bump_stock.history",
         [](const PageContext &) -> QWidget * { return new StockHistoryScreen(); }},
    {10, "Pemeriksaan Stok",      "StockOpnameScreen",              false, "bump_stock.opname",
         [](const PageContext &c) -> QWidget * { return new StockOpnameScreen(c.auth); }},
    {11, "Promo & Diskon",        "PromoScreen",                    false, "bump_promo.view",
         [](const PageContext &) -> QWidget * { return new PromoScreen(); }},
    {12, "Kelola Staf",           "StaffScreen",                    false, "bump_staff.view",
         [](const PageContext &) -> QWidget * { return new StaffScreen(); }},
    {13, "Transaksi Pembelian",   "PurchaseScreen",                 false, "bump_purchase.view",
         [](const PageContext &) -> QWidget * { return new PurchaseScreen(); }},
    {14, "Suplier",               "SupplierScreen",                 false, "bump_supplier.view",
         [](const PageContext &) -> QWidget * { return new SupplierScreen(); }},
    {15, "Settlement Konsinyasi", "ConsignmentScreen",              false, "bump_consignment.view",
         [](const PageContext &) -> QWidget * { return new ConsignmentScreen(); }},
    {16, "Profil",                "ProfileScreen",                  false, nullptr,
         [](const PageContext &c) -> QWidget * { return new ProfileScreen(c.auth); }},
    {17, "Pengaturan Aplikasi",   "SettingsScreen",                 false, "bump_settings.update",
         [](const PageContext &c) -> QWidget * { return new SettingsScreen(c.auth, c.darkMode); }},
    {18, "Kategori",              "CategoryScreen",                 false, "bump_category.view",
         [](const PageContext &) -> QWidget * { return new CategoryScreen(); }},
    {19, "Data Cabang",           "BranchScreen",                   false, "bump_branch.view",
         [](const PageContext &) -> QWidget * { return new BranchScreen(); }},
    {20, "Manajemen Retur",       "ReturnsManagementScreen",        false, "bump_report.view",
         [](const PageContext &c) -> QWidget * { return new ReturnsManagementScreen(c.auth); }},
    {21, "Transfer Stok",         "StockTransferScreen",            false, "bump_stock.history",
         [](const PageContext &) -> QWidget * { return new StockTransferScreen(); }},
    {22, "Settlement Cashless",   "CashlessSettlementScreen",       false, "bump_settlement.view",
         [](const PageContext &) -> QWidget * { return new CashlessSettlementScreen(); }},
    {23, "Laporan Konsinyasi",    "ConsignmentReportScreen",        false, "bump_consignment.view",
         [](const PageContext &) -> QWidget * { return new ConsignmentReportScreen; }},
    {24, "Penjualan & Profit",    "SalesProfitReportScreen",        false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new SalesProfitReportScreen; }},
    {25, "Performa Produk",       "ProductPerformanceReportScreen", false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new ProductPerformanceReportScreen; }},
    {26, "Audit Shift",           "ShiftAuditReportScreen",         false, "bump_report.view",
         [](const PageContext &c) -> QWidget * { return new ShiftAuditReportScreen(c.auth); }},
    {27, "Analisis Pengunjung",   "VisitorAnalysisScreen",          false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new VisitorAnalysisScreen; }},
    {28, "Laporan Inventaris",    "InventoryReportScreen",          false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new InventoryReportScreen; }},
    {29, "Performa Cabang",       "BranchPerformanceScreen",        false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new BranchPerformanceScreen; }},
    {30, "Audit In-Transit",      "InTransitAuditScreen",           false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new InTransitAuditScreen; }},
    {31, "Stok Cabang",           "BranchStockScreen",              false, "bump_stock.adjustment",
         [](const PageContext &) -> QWidget * { return new BranchStockScreen(); }},
    {32, "Ringkasan Laporan",     "ReportSummaryScreen",            false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new ReportSummaryScreen; }},
    {33, "Hutang Cashless",       "CustomerDebtReportScreen",       false, "bump_report.view",
         [](const PageContext &) -> QWidget * { return new CustomerDebtReportScreen; }},
}};
// clang-format on

} // namespace

// The table lives as long as the program and never changes, so callers may keep the reference or
// pointers to its rows. The constructor of MainLayout walks it once to fill its map of titles.
const std::array<PageEntry, kPageCount> &table() { return kTable; }

// Gives null for a number outside the table, and callers must test for that. A new page belongs at
// the end: a row put in the middle would shift every later one, and numbers used elsewhere, such
// as 16 for the profile in the bottom bar, would then open another page.
const PageEntry *entry(int index) {
    // Both limits are tested on the signed value before the cast, since -1 as size_t would be a
    // huge index. With 34 pages, 33 gives the last row and 34 gives null.
    return index >= 0 && index < kPageCount ? &kTable[size_t(index)] : nullptr;
}

// Falls back to an empty string instead of failing, so a caller can show the result without a test
// of its own: 1 gives "Terminal Kasir", -1 gives nothing. MainLayout::pageTitle passes its index
// straight to this.
QString title(int index) {
    const PageEntry *e = entry(index);
    // The titles are stored as plain bytes and become a new QString at each call.
    return e ? QString::fromUtf8(e->title) : QString();
}

// Makes a new widget at every call and remembers none. Keeping one instance per page and deciding
// when it is out of date is the work of MainLayout::syncPages. The widget comes back without a
// parent having been passed to it, so the caller has to place it in a parent or delete it.
QWidget *build(int index, const PageContext &context) {
    const PageEntry *e = entry(index);
    // An unknown number ends here with null, before any screen is constructed.
    if (!e) return nullptr;
    // A row with a null builder gets the placeholder, so a page can have its number and title
    // before its screen exists. The context is a local of syncPages, so a screen has to take what
    // it needs from it during this call and must not keep a reference to the context itself.
    return e->build ? e->build(context) : placeholder(*e);
}

} // namespace pages
