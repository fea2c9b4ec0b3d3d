// The page walk: every scene of the gallery, built offscreen against the in-process demo
// back-office as the demo admin, light and dark, walked at 1600x900 and at the smallest window
// (with the side menu expanded, then collapsed); and the walk's own checks against widgets
// that break each rule.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/app_theme.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/column_widths.h"
#include "core/ui/dialog_look.h"
#include "core/ui/form_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/painted_lines.h"
#include "core/ui/screen_room.h"
#include "core/ui/widgets.h"
#include "scenes.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/reports/report_table.h"
#include "services/desktop_manager.h"
#include "widgets/layout/footer.h"
#include "widgets/layout/main_layout.h"
#include "widgets/layout/top_navbar.h"
#include "stage.h"
#include "walk.h"

namespace {

// One scene in one theme.
class PageWalk : public ::testing::TestWithParam<std::tuple<int, bool>> {};

std::string caseName(const ::testing::TestParamInfo<PageWalk::ParamType> &info) {
    QString id = gallery::scenes().at(std::get<0>(info.param)).id;
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return (id + (std::get<1>(info.param) ? QStringLiteral("_dark") : QStringLiteral("_light"))).toStdString();
}

// Paints nothing, but tells of lines laid out as a tile's lower half would be: row 0 right,
// row 1 with the price over the stock, row 2 with the stock below the tile, row 3 with a price
// wider than the tile.
class LinesFixture : public QStyledItemDelegate, public ui::PaintsLines {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {120, 80}; }
    ui::PaintedItem paintedLines(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QRectF room(option.rect.topLeft(), QSizeF(120, 80));
        const double h = QFontMetricsF(option.font).height();
        const int row = index.row();
        const double priceTop = room.top() + (row == 1 ? h / 2 : h);
        const double stockTop = row == 2 ? room.bottom() - h / 2 : room.top() + 2 * h;
        const QString price = row == 3 ? QStringLiteral("Rp 1.234.567.890.000") : QStringLiteral("Rp 5.000");
        return {room,
                {{QStringLiteral("Roti"), option.font, QRectF(room.left(), room.top(), room.width(), h)},
                 {price, option.font, QRectF(room.left(), priceTop, room.width(), h)},
                 {QStringLiteral("Stok: 3"), option.font, QRectF(room.left(), stockTop, room.width(), h)}}};
    }
};

bool mentions(const QStringList &faults, const QString &objectName, const QString &what) {
    for (const QString &f : faults)
        if (f.startsWith(objectName + QStringLiteral(" (")) && f.contains(what)) return true;
    return false;
}

} // namespace

TEST_P(PageWalk, EveryWidgetIsDrawnReadableAndNamed) {
    const gallery::Scene &scene = gallery::scenes().at(std::get<0>(GetParam()));
    const bool dark = std::get<1>(GetParam());
    gallery::Stage stage({QSize(1600, 900), dark});
    ASSERT_EQ(stage.start().toStdString(), "");
    ASSERT_EQ(scene.open(stage).toStdString(), "") << scene.title.toStdString();
    ASSERT_TRUE(stage.settle()) << "the loads of " << scene.title.toStdString() << " did not settle";

    QStringList faults;
    const auto walkAt = [&](QSize size, const QString &state) {
        stage.resize(size);
        const QString where = QStringLiteral("%1 (%2, %3x%4%5): ")
                                  .arg(scene.title, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(state.isEmpty() ? QString() : QStringLiteral(", ") + state);
        for (const QString &fault : gallery::walk(stage)) faults << where + fault;
        // BREVOLAN_WALK_PICTURES=<folder>: what was walked, as pictures.
        if (const QString folder = qEnvironmentVariable("BREVOLAN_WALK_PICTURES"); !folder.isEmpty())
            stage.picture().save(QStringLiteral("%1/%2-%3-%4x%5%6.png")
                                     .arg(folder, scene.id, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(state.isEmpty() ? QString() : QStringLiteral("-collapsed")));
    };
    walkAt(QSize(1600, 900), {});
    // The least window as it stands after shrinking one opened wide (the menu still expanded),
    // then as one opened at that size shows it (the menu collapsed, more room for the page).
    const QSize least(DesktopManager::kMinimumWidth, DesktopManager::kMinimumHeight);
    walkAt(least, {});
    MainLayout *shell = stage.shell();
    auto *menu = shell ? shell->topNavbar()->findChild<QAbstractButton *>(QStringLiteral("menuButton")) : nullptr;
    if (menu && shell->isSidebarExpanded()) {
        menu->click(); // (a dialog in front takes no mouse press, the button its click)
        stage.settle();
        EXPECT_FALSE(shell->isSidebarExpanded());
        walkAt(least, QStringLiteral("menu collapsed"));
    }
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// Every scene in both themes; in the sanitizer build, which looks for what the program does
// with its memory, not for how a theme reads, every scene once, the themes in turn.
std::vector<std::tuple<int, bool>> pageCases() {
    std::vector<std::tuple<int, bool>> out;
    const auto indexes = gallery::sceneIndexes(false);
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        if (gallery::sanitizedBuild()) {
            out.emplace_back(indexes[i], i % 2 == 1);
            continue;
        }
        out.emplace_back(indexes[i], false);
        out.emplace_back(indexes[i], true);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Gallery, PageWalk, ::testing::ValuesIn(pageCases()), caseName);

// A stage replaces the services of the process (the local database among them) as it starts:
// the window of a stage started before it ends first, else its footer, refreshing every 10
// seconds, reads the pending count from a database that is gone (as the hostile walk's second
// stage, with the ordinary replies, beside the first).
TEST(Stage, AStageThatStartsEndsTheSceneOfTheOneStartedBefore) {
    gallery::Stage first({QSize(1600, 900), false});
    ASSERT_EQ(first.start().toStdString(), "");
    QPointer<Footer> footer = first.window()->findChild<Footer *>();
    ASSERT_TRUE(footer) << "the window has a footer";

    gallery::Stage second({QSize(1600, 900), false});
    ASSERT_EQ(second.start().toStdString(), "");
    EXPECT_FALSE(footer) << "the first stage's footer outlived the services it reads";
    EXPECT_EQ(first.window(), nullptr);
    EXPECT_EQ(first.auth(), nullptr);
    ASSERT_NE(second.window(), nullptr);
    EXPECT_NE(second.window()->findChild<Footer *>(), nullptr);
}

TEST(PageWalkChecks, FindEachKindOfFaultAndPassWhatIsRight) {
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    QWidget top;
    top.setObjectName(QStringLiteral("walkFixture"));
    auto *column = new QVBoxLayout(&top);
    const auto add = [&](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        column->addWidget(w);
        return w;
    };

    // Icons: a glyph on a label that a style sheet gives the text typeface, and the helper's label
    // under the same kind of style sheet.
    auto *box = new QLabel(ui::iconGlyph(QStringLiteral("home")));
    box->setStyleSheet(QStringLiteral("color: #10B981; font-size: 20px; font-weight: bold;"));
    add(box, "glyphInTextFont");
    auto *glyph = ui::iconLabel(QStringLiteral("home"), 20, nullptr);
    glyph->setStyleSheet(QStringLiteral("color: #10B981; font-size: 20px; font-weight: bold;"));
    add(glyph, "glyphInIconFont");

    // Texts that do not fit, and one that does.
    auto *cut = new QLabel(QStringLiteral("Penyesuaian"));
    cut->setFixedWidth(40);
    add(cut, "cutLabel");
    add(new QLabel(QStringLiteral("Masuk")), "wholeLabel");
    auto *cell = new QWidget;
    cell->setFixedSize(50, 24);
    auto *clipped = new QLabel(QStringLiteral("Penyesuaian"), cell);
    clipped->setObjectName(QStringLiteral("clippedLabel"));
    clipped->adjustSize();
    column->addWidget(cell);
    auto *squeezed = new QLabel(QStringLiteral("Lainnya"));
    squeezed->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(squeezed, 0, Qt::AlignLeft);
    chipRow->addStretch(1);
    squeezed->setObjectName(QStringLiteral("squeezedLabel"));
    column->addLayout(chipRow);
    auto *elided = new ui::ElidedLabel(QStringLiteral("Barang Titipan / Konsinyasi"));
    elided->setFixedWidth(60);
    add(elided, "elidedLabel");
    auto *pageNumber = new QPushButton(QStringLiteral("2"));
    pageNumber->setFixedSize(32, 32);
    add(pageNumber, "pageNumber");
    auto *filter = new QComboBox;
    filter->addItems({QStringLiteral("Semua Status"), QStringLiteral("Dikirim")});
    filter->setFixedWidth(100);
    add(filter, "statusFilter");
    auto *categories = new QComboBox;
    categories->setPlaceholderText(QStringLiteral("Semua Kategori"));
    categories->addItem(QStringLiteral("Makanan"));
    categories->setCurrentIndex(-1);
    categories->setFixedWidth(100);
    categories->setAccessibleName(QStringLiteral("Kategori"));
    add(categories, "categoryHint");

    // A field too narrow for any of its hint, and one that shows a shortened hint.
    auto *tight = new QLineEdit;
    tight->setPlaceholderText(QStringLiteral("Cari produk atau scan barcode..."));
    tight->setAccessibleName(tight->placeholderText());
    tight->setFixedWidth(40);
    add(tight, "tightField");
    auto *shortened = new QLineEdit;
    shortened->setPlaceholderText(QStringLiteral("Cari produk atau scan barcode..."));
    shortened->setAccessibleName(shortened->placeholderText());
    shortened->setFixedWidth(110);
    add(shortened, "shortenedField");

    // Painted lines over each other, out of their room and wider than it.
    auto *tiles = new QListWidget;
    tiles->setItemDelegate(new LinesFixture(tiles));
    for (int i = 0; i < 4; ++i) tiles->addItem(QStringLiteral("Roti"));
    tiles->setFixedHeight(340);
    add(tiles, "tileList");

    // A list that cannot scroll sideways and is narrower than its rows.
    auto *lines = new QScrollArea;
    lines->setWidgetResizable(true);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *wideRow = new QWidget;
    wideRow->setMinimumWidth(300);
    lines->setWidget(wideRow);
    lines->setFixedSize(120, 40);
    add(lines, "cartLinesFixture");

    // A text in the colour of what is behind it.
    auto *invisible = new QPushButton(QStringLiteral("Profil"));
    invisible->setStyleSheet(QStringLiteral("QPushButton { background: white; color: white; padding: 4px; }"));
    add(invisible, "whiteOnWhite");

    // Names: a field known by its placeholder only, one with a label, two that read alike, an
    // icon button with a tooltip but another name, and a list row drawn by a widget.
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Cari produk..."));
    add(search, "unnamedField");
    auto *caption = new QLabel(QStringLiteral("Nama"));
    column->addWidget(caption);
    auto *named = new QLineEdit;
    caption->setBuddy(named);
    add(named, "namedField");
    for (int i = 0; i < 2; ++i) {
        auto *qty = new QLineEdit;
        qty->setAccessibleName(QStringLiteral("Qty Retur"));
        add(qty, "qtyField");
    }
    auto *remove = new QToolButton;
    ui::setButtonIcon(remove, QStringLiteral("delete"));
    remove->setToolTip(QStringLiteral("Hapus"));
    add(remove, "removeButton");
    auto *list = new QListWidget;
    auto *item = new QListWidgetItem(list);
    list->setItemWidget(item, new QLabel(QStringLiteral("Teh Botol")));
    add(list, "pickerList");

    top.resize(400, 1500);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    const QStringList faults = gallery::walk({&top});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();

    EXPECT_TRUE(mentions(faults, "glyphInTextFont", "not in the icon font")) << all;
    EXPECT_FALSE(mentions(faults, "glyphInIconFont", "")) << all;
    EXPECT_TRUE(mentions(faults, "cutLabel", "\"Penyesuaian\" is cut")) << all;
    EXPECT_FALSE(mentions(faults, "wholeLabel", "")) << all;
    EXPECT_TRUE(mentions(faults, "clippedLabel", "\"Penyesuaian\" is cut by")) << all;
    EXPECT_FALSE(mentions(faults, "elidedLabel", "")) << all;
    EXPECT_TRUE(mentions(faults, "squeezedLabel", "\"Lainnya\" is not shown")) << all;
    EXPECT_TRUE(mentions(faults, "pageNumber", "\"2\" is cut")) << all;
    EXPECT_TRUE(mentions(faults, "statusFilter", "\"Semua Status\" is cut")) << all;
    EXPECT_TRUE(mentions(faults, "categoryHint", "\"Semua Kategori\" is cut")) << all;
    EXPECT_TRUE(mentions(faults, "tightField", "its hint \"Cari produk atau scan barcode...\" shows as")) << all;
    EXPECT_FALSE(mentions(faults, "shortenedField", "")) << all;
    EXPECT_FALSE(mentions(faults, "tileList", "row 0 ")) << all;
    EXPECT_TRUE(mentions(faults, "tileList", "row 1 paints \"Roti\" over \"Rp 5.000\"")) << all;
    EXPECT_TRUE(mentions(faults, "tileList", "row 2 paints \"Stok: 3\" outside its room")) << all;
    EXPECT_TRUE(mentions(faults, "tileList", "row 3 paints \"Rp 1.234.567.890.000\" cut")) << all;
    EXPECT_TRUE(mentions(faults, "cartLinesFixture", "does not scroll sideways")) << all;
    EXPECT_TRUE(mentions(faults, "whiteOnWhite", "cannot be read")) << all;
    EXPECT_TRUE(mentions(faults, "unnamedField", "no accessible name (placeholder \"Cari produk...\")")) << all;
    EXPECT_FALSE(mentions(faults, "namedField", "")) << all;
    EXPECT_TRUE(mentions(faults, "qtyField", "2 fields all read as \"Qty Retur\"")) << all;
    EXPECT_TRUE(mentions(faults, "removeButton", "not as its tooltip \"Hapus\"")) << all;
    EXPECT_TRUE(mentions(faults, "pickerList", "row 0 shows \"Teh Botol\"")) << all;

    // Named as they show, the same widgets pass.
    remove->setAccessibleName(remove->toolTip());
    item->setData(Qt::AccessibleTextRole, QStringLiteral("Teh Botol"));
    const QStringList after = gallery::walk({&top});
    EXPECT_FALSE(mentions(after, "removeButton", "")) << after.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(mentions(after, "pickerList", "")) << after.join(QLatin1Char('\n')).toStdString();
}

// The theme and the tables: a check box whose box hardly shows, a disabled button that looks
// enabled, cells and labels cut without their whole text as tooltip, a column that cuts its
// cells while the others have room, figures at the right under a heading at the left; and the
// theme's own controls and the report table, which pass.
TEST(PageWalkChecks, FindThemeAndTableFaultsAndPassTheThemedOnes) {
    AppTheme::apply(AppTheme::darkTheme(), qApp);
    QWidget top;
    top.setObjectName(QStringLiteral("themeFixture"));
    auto *column = new QVBoxLayout(&top);
    const auto add = [&](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        column->addWidget(w);
        return w;
    };

    // Check boxes: one whose box is drawn in the card's own colours (only a tick would show),
    // and the theme's.
    auto *hidden = new QCheckBox(QStringLiteral("Aktif"));
    hidden->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid #0D1117;"
                                         " background: #0D1117; } QCheckBox::indicator:checked { image: url(\"%1\"); }")
                              .arg(AppTheme::checkPath(false)));
    hidden->setChecked(true);
    add(hidden, "cardColouredBox");
    add(new QCheckBox(QStringLiteral("Aktif")), "themedBox");

    // Disabled buttons: the accent at half opacity with a bright label on the dark ground, the
    // theme's raised button, and the inventory forms' save button.
    auto *faded = new QPushButton(QStringLiteral("Kirim Transfer"));
    faded->setStyleSheet(QStringLiteral("QPushButton { background: #10B981; color: white; border: none; border-radius: 12px;"
                                        " padding: 8px 16px; } QPushButton:disabled { background: rgba(16,185,129,0.5);"
                                        " color: rgba(255,255,255,0.85); }"));
    faded->setEnabled(false);
    add(faded, "halfFadedButton");
    auto *raised = new QPushButton(QStringLiteral("Simpan"));
    raised->setEnabled(false);
    add(raised, "themedButton");
    auto *busy = new inventory::BusyButton(QStringLiteral("Simpan Penyesuaian"), ui::iconName("save"), QColor(AppTheme::accent));
    busy->setAllowed(false);
    add(busy, "busySave");

    // Labels shortened to an ellipsis: one without a tooltip, the helper's with one.
    auto *bare = new QLabel(QStringLiteral("Ukuran kaos tidak sesuai pesanan"));
    bare->setProperty(ui::kElidesTextProperty, true);
    bare->setFixedWidth(60);
    add(bare, "untippedLabel");
    auto *elided = new ui::ElidedLabel(QStringLiteral("Ukuran kaos tidak sesuai pesanan"));
    elided->setFixedWidth(60);
    add(elided, "tippedLabel");

    // A plain table: a wide first column of right-aligned figures under a centred heading, and
    // a narrow second one whose reasons are cut without a tooltip.
    auto *plain = new QStandardItemModel(2, 2, &top);
    plain->setHorizontalHeaderLabels({QStringLiteral("Qty"), QStringLiteral("Alasan")});
    for (int row = 0; row < 2; ++row) {
        auto *qty = new QStandardItem(QString::number(row + 1));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        plain->setItem(row, 0, qty);
        plain->setItem(row, 1, new QStandardItem(QStringLiteral("Jahitan peci lepas di bagian belakang")));
    }
    auto *plainView = new QTableView;
    plainView->setModel(plain);
    plainView->horizontalHeader()->setStretchLastSection(false);
    plainView->setColumnWidth(0, 260);
    plainView->setColumnWidth(1, 80);
    plainView->setFixedHeight(120);
    add(plainView, "plainTable");

    // The report table with too little room: its reasons give way with their tooltips, and its
    // figures, numeric or only right-aligned, stand under a heading at the right.
    reports::ReportColumn reason{QStringLiteral("Alasan")};
    reason.givesWay = 1;
    reports::ReportColumn margin{QStringLiteral("Margin")};
    margin.align = Qt::AlignRight;
    auto *report = new reports::ReportTableModel({{QStringLiteral("Kode")}, {QStringLiteral("Refund"), true}, reason, margin});
    auto *reportView = new reports::ReportTableView(report);
    report->setRows({{{QStringLiteral("RTR-20261213-010"), QStringLiteral("Rp 33.000"),
                       QStringLiteral("Susu rusak saat pengiriman dari gudang pusat"), QStringLiteral("Rp 1.000")},
                      {}}});
    reportView->setFixedSize(420, 120);
    add(reportView, "reportTable");

    top.setStyleSheet(QStringLiteral("QWidget#themeFixture { background: #161B22; }"));
    top.resize(460, 900);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QApplication::processEvents();
    const QStringList faults = gallery::walk({&top});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    AppTheme::apply(AppTheme::lightTheme(), qApp);

    EXPECT_TRUE(mentions(faults, "cardColouredBox", "its unticked box hardly shows")) << all;
    EXPECT_TRUE(mentions(faults, "cardColouredBox", "its ticked box hardly shows")) << all;
    EXPECT_FALSE(mentions(faults, "themedBox", "")) << all;
    EXPECT_TRUE(mentions(faults, "halfFadedButton", "disabled, it looks as it does enabled")) << all;
    EXPECT_FALSE(mentions(faults, "themedButton", "")) << all;
    EXPECT_FALSE(mentions(faults, "busySave", "")) << all;
    EXPECT_TRUE(mentions(faults, "untippedLabel", "without its whole text as tooltip")) << all;
    EXPECT_FALSE(mentions(faults, "tippedLabel", "")) << all;
    EXPECT_TRUE(mentions(faults, "plainTable", "cells cut short without their whole text as tooltip: row 0 column 1")) << all;
    EXPECT_TRUE(mentions(faults, "plainTable", "column 1 (\"Alasan\") cuts its cells")) << all;
    EXPECT_TRUE(mentions(faults, "plainTable", "column 0 (\"Qty\") has its figures at the right and its heading at the centre"))
        << all;
    EXPECT_FALSE(mentions(faults, "reportTable", "")) << all;
    EXPECT_TRUE(reportView->isCut(report->index(0, 2))) << "the fixture's reason must be cut to show the tooltip";
}

// Tables beside their scroll bars and under their page bars: a table view whose columns span
// its vertical scroll bar, a header over a list that spans the list's bar while the rows stop
// at it, a page bar that stops short of its table; and the kit's forms of each, which pass.
TEST(PageWalkChecks, TablesLeaveTheirScrollBarOutAndPageBarsSpanTheirTables) {
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    QWidget top;
    top.setObjectName(QStringLiteral("barFixture"));
    auto *column = new QVBoxLayout(&top);
    column->setSpacing(48); // each table apart from the others

    // Table views with thirty rows in 150 px: one whose columns take its whole width, the
    // vertical bar's included, and the report table with the same width as its least.
    auto *model = new QStandardItemModel(30, 3, &top);
    for (int row = 0; row < 30; ++row)
        for (int c = 0; c < 3; ++c) model->setItem(row, c, new QStandardItem(QStringLiteral("Rp %1.000").arg(row + c)));
    auto *spanning = new QTableView;
    spanning->setObjectName(QStringLiteral("spanningColumns"));
    spanning->setModel(model);
    spanning->setFrameShape(QFrame::NoFrame);
    spanning->verticalHeader()->hide();
    spanning->setFixedSize(300, 150);
    column->addWidget(spanning);
    auto *report = new reports::ReportTableModel({{QStringLiteral("Kode")}, {QStringLiteral("Selisih"), true}});
    QList<reports::ReportRow> reportRows;
    for (int row = 0; row < 30; ++row) reportRows.append({{QStringLiteral("SH-%1").arg(row), QStringLiteral("Rp 0")}});
    report->setRows(reportRows);
    auto *reportView = new reports::ReportTableView(report);
    reportView->setObjectName(QStringLiteral("reportAtItsLeast"));
    reportView->setMinimumTableWidth(300);
    reportView->setFixedSize(300, 150);
    column->addWidget(reportView);
    // The same a few pixels narrower than its least width: it keeps that width and scrolls
    // sideways by the few pixels it is short of.
    auto *shortModel = new reports::ReportTableModel({{QStringLiteral("Kode")}, {QStringLiteral("Selisih"), true}});
    shortModel->setRows(reportRows);
    auto *shortView = new reports::ReportTableView(shortModel);
    shortView->setObjectName(QStringLiteral("reportShortOfItsLeast"));
    shortView->setMinimumTableWidth(300);
    shortView->setFixedSize(295, 150);
    column->addWidget(shortView);

    // Lists of rows under a header of the same columns (2 : 1 : 1): a header that spans the
    // list's scroll bar, and one the kit keeps over the rows.
    const auto line = [](QWidget *parent) {
        auto *row = new QWidget(parent);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 8, 16, 8);
        for (int share : {2, 1, 1}) {
            auto *cell = new QLabel(QStringLiteral("SISTEM"), row);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            h->addWidget(cell, share);
        }
        return row;
    };
    const auto listTable = [&](const char *headerName) {
        auto *table = new QWidget;
        auto *stack = new QVBoxLayout(table);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        QWidget *header = line(table);
        header->setObjectName(QString::fromLatin1(headerName));
        stack->addWidget(header);
        auto *list = new QScrollArea(table);
        list->setFrameShape(QFrame::NoFrame);
        list->setWidgetResizable(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *rows = new QWidget;
        auto *rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < 20; ++i) rowColumn->addWidget(line(rows));
        list->setWidget(rows);
        list->setFixedHeight(150);
        stack->addWidget(list);
        column->addWidget(table);
        return std::pair{list, header};
    };
    listTable("spanningHeader");
    const auto [keptList, keptHeader] = listTable("keptHeader");
    ui::keepHeaderOverRows(keptList, [header = keptHeader] { return header; });

    // Page bars under lists: one held 140 px short of the table's right edge, one under it whole.
    const auto pagedList = [&](const char *barName, int shortBy) {
        auto *table = new QWidget;
        auto *stack = new QVBoxLayout(table);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *list = new QScrollArea(table);
        list->setFixedHeight(80);
        stack->addWidget(list);
        auto *holder = new QWidget(table);
        auto *inset = new QHBoxLayout(holder);
        inset->setContentsMargins(0, 0, shortBy, 0);
        auto *bar = new ui::PageBar(ui::PageBar::Form::Inventory, holder);
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setPages(1, 3);
        inset->addWidget(bar);
        stack->addWidget(holder);
        column->addWidget(table);
    };
    pagedList("shortPageBar", 140);
    pagedList("wholePageBar", 0);

    top.resize(600, 1200);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QApplication::processEvents();
    ASSERT_TRUE(spanning->verticalScrollBar()->isVisible() && keptList->verticalScrollBar()->isVisible())
        << "the fixture's lists must show their scroll bars";
    const int perColumn = spanning->width() / 3;
    for (int c = 0; c < 3; ++c) spanning->setColumnWidth(c, c < 2 ? perColumn : spanning->width() - 2 * perColumn);
    QApplication::processEvents();

    const QStringList faults = gallery::walk({&top});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, "spanningColumns", "under its vertical scroll bar")) << all;
    EXPECT_FALSE(mentions(faults, "reportAtItsLeast", "")) << all;
    EXPECT_FALSE(mentions(faults, "reportShortOfItsLeast", "")) << all;
    EXPECT_TRUE(mentions(faults, "spanningHeader", "the header spans the list's scroll bar")) << all;
    EXPECT_FALSE(mentions(faults, "keptHeader", "")) << all;
    EXPECT_TRUE(mentions(faults, "shortPageBar", "it stops 140 px short")) << all;
    EXPECT_FALSE(mentions(faults, "wholePageBar", "")) << all;
}

TEST(PageWalkChecks, FloatingWidgetsLeaveControlsRowsAndFiguresUncovered) {
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    QWidget top;
    top.setObjectName(QStringLiteral("floatFixture"));
    top.resize(700, 300);
    const auto under = [&](QWidget *w, const char *name, int x) {
        w->setObjectName(QString::fromLatin1(name));
        w->setParent(&top);
        w->setGeometry(x, 100, 110, 120);
        return w;
    };
    under(new QPushButton(QStringLiteral("BAYAR SEKARANG")), "payButton", 0);
    under(new QLabel(QStringLiteral("Rp 151.000")), "totalLabel", 120);
    auto *rows = new QListWidget;
    rows->addItems({QStringLiteral("Teh Botol"), QStringLiteral("Roti")});
    under(rows, "productList", 240);
    under(new QLabel(QStringLiteral("Catatan")), "noteLabel", 360);
    auto *off = new QPushButton(QStringLiteral("Simpan"));
    off->setEnabled(false);
    under(off, "savedButton", 480);
    // A floating widget over the lower half of each.
    for (int i = 0; i < 5; ++i) {
        auto *bar = new QFrame(&top);
        bar->setObjectName(QStringLiteral("floating%1").arg(i));
        bar->setProperty(ui::kFloatsProperty, true);
        bar->setGeometry(i * 120 + 10, 110, 90, 30);
    }
    // One floating clear of everything.
    auto *clear = new QFrame(&top);
    clear->setObjectName(QStringLiteral("floatingClear"));
    clear->setProperty(ui::kFloatsProperty, true);
    clear->setGeometry(600, 250, 90, 30);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    const QStringList faults = gallery::walk({&top});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, "floating0", "covers payButton")) << all;
    EXPECT_TRUE(mentions(faults, "floating1", "covers the figure totalLabel")) << all;
    EXPECT_TRUE(mentions(faults, "floating2", "covers row 0 of productList")) << all;
    EXPECT_FALSE(mentions(faults, "floating3", "")) << all;  // a text that is no figure
    EXPECT_FALSE(mentions(faults, "floating4", "")) << all;  // a disabled button
    EXPECT_FALSE(mentions(faults, "floatingClear", "")) << all;
}

TEST(PageWalkChecks, DialogsAndSheetsStayOnTheScreenWithTheirButtonsWhole) {
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    // 1024x768 with a desktop panel of 40 at the bottom.
    ui::setAvailableGeometryForTesting(QRect(0, 0, 1024, 728));
    QWidget window;
    window.setObjectName(QStringLiteral("sheetFixture"));
    window.setGeometry(0, 0, 1024, 768);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto dialogWith = [&](const char *name, QSize size) {
        auto *d = new QDialog(&window);
        d->setObjectName(QString::fromLatin1(name));
        auto *save = new QPushButton(QStringLiteral("Simpan"), d);
        save->setObjectName(QString::fromLatin1(name) + QStringLiteral("Save"));
        save->setDefault(true);
        save->setGeometry(size.width() - 120, size.height() - 50, 100, 36);
        d->resize(size);
        return d;
    };
    // Taller than the room the panel leaves, its button under the panel.
    QDialog *tall = dialogWith("tallDialog", QSize(420, 788));
    tall->move(300, 0);
    tall->show();
    // On the screen, but its button past its own lower edge.
    QDialog *cut = dialogWith("cutDialog", QSize(400, 300));
    cut->findChild<QPushButton *>()->move(280, 290);
    cut->move(300, 200);
    cut->show();
    // The same long form placed by the kit: whole.
    auto *fitted = new ui::FormDialog(&window, QStringLiteral("fittedForm"), QStringLiteral("Tambah Produk"),
                                      QStringLiteral("Simpan"));
    for (int i = 0; i < 30; ++i) fitted->addText(QStringLiteral("field%1").arg(i), QStringLiteral("Isian %1").arg(i));
    ui::fitToScreen(fitted);
    fitted->show();
    // A sheet whose content is taller than the sheet may be: its button is cut.
    auto *content = new QWidget;
    content->setMinimumHeight(900);
    auto *sheetSave = new QPushButton(QStringLiteral("Buat Settlement"), content);
    sheetSave->setObjectName(QStringLiteral("sheetSave"));
    sheetSave->setGeometry(20, 850, 160, 40);
    auto sheet = ui::BottomSheet::show(&window, content);
    QTest::qWait(300);

    const QStringList faults = gallery::walk({&window, tall, cut, fitted});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(mentions(faults, "tallDialog", "leaves the screen's available geometry")) << all;
    EXPECT_TRUE(mentions(faults, "tallDialogSave", "its default button \"Simpan\" lies outside")) << all;
    EXPECT_FALSE(mentions(faults, "cutDialog", "")) << all;
    EXPECT_TRUE(mentions(faults, "cutDialogSave", "its default button \"Simpan\" is cut")) << all;
    EXPECT_FALSE(mentions(faults, "fittedForm", "")) << all;
    EXPECT_FALSE(mentions(faults, "formSubmit", "")) << all;
    EXPECT_TRUE(mentions(faults, "sheetSave", "its button \"Buat Settlement\" is cut")) << all;

    for (QDialog *d : {tall, cut, static_cast<QDialog *>(fitted)}) delete d;
    window.findChild<ui::BottomSheet *>()->closeWith();
    (void)QCoro::waitFor(std::move(sheet));
    ui::setAvailableGeometryForTesting(std::nullopt);
}

// A modal dialog dims the window behind it: one opened as Qt opens it does (the theme's backdrop);
// the same dialog whose backdrop was taken away, or over a window that a clear layer covers, is a
// fault; a modeless dialog is left alone.
TEST(PageWalkChecks, AModalDialogDimsTheWindowBehindIt) {
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    const auto windowWith = [](const char *name) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        w->resize(800, 500);
        auto *column = new QVBoxLayout(w);
        column->addWidget(new QLabel(QStringLiteral("Transaksi Pembelian")));
        w->show();
        return std::unique_ptr<QWidget>(w);
    };
    const auto dialogOver = [](QWidget *window, const char *name) {
        auto *d = new QDialog(window);
        d->setObjectName(QString::fromLatin1(name));
        d->resize(300, 200);
        d->open();
        return d;
    };
    const auto dimmed = windowWith("dimmedWindow");
    QDialog *kept = dialogOver(dimmed.get(), "keptBackdrop");
    const auto bare = windowWith("bareWindow");
    QDialog *lost = dialogOver(bare.get(), "lostBackdrop");
    ui::backdropOf(lost)->hide();
    const auto glazed = windowWith("glazedWindow");
    QDialog *clear = dialogOver(glazed.get(), "clearLayer");
    ui::backdropOf(clear)->hide();
    auto *glass = new QWidget(glazed.get());
    glass->setObjectName(QStringLiteral("glassLayer"));
    glass->setGeometry(glazed->rect());
    glass->show();
    QDialog modeless(dimmed.get());
    modeless.setObjectName(QStringLiteral("modelessDialog"));
    modeless.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lost));

    const QStringList faults = gallery::walk({dimmed.get(), kept, &modeless, bare.get(), lost, glazed.get(), clear});
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(mentions(faults, "keptBackdrop", "")) << all;
    EXPECT_FALSE(mentions(faults, "modelessDialog", "")) << all;
    EXPECT_TRUE(mentions(faults, "lostBackdrop", "of bareWindow (QWidget) no layer covers the window")) << all;
    EXPECT_TRUE(mentions(faults, "clearLayer", "dims nothing behind it: glassLayer (QWidget) covers glazedWindow")) << all;
    for (QDialog *d : {kept, lost, clear}) delete d;
}
