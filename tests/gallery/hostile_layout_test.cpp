// Long texts against the layouts: every scene of the gallery opened with the ordinary replies,
// its reachable buttons noted at 1600x900 and at the smallest window (1024x768); then opened
// again with the demo back-office lengthening its texts (hostile "long": texts of 60 to 120
// characters as real product names have, and of thousands) and looked at at both sizes. Nothing
// may end past its window's right edge (cut by the views of scroll areas), no content may be
// wider than a view that does not scroll sideways, no sideways scroll bar may show where the
// ordinary replies show none, and every button the ordinary replies leave reachable stays
// shown, enabled and inside its window (reach.h); a snack bar with a long product name, shown
// over the scene at each size, covers no enabled button. The tables share their rows: no column
// shows "…" alone, and no text is cut, while the others leave room unused; no text of a row (a
// heading among them) is cut without "…"; no badge is cut or clipped; and with the ordinary
// replies at the smallest window no code of a table is cut, no two rows read alike for a cut and
// no list is squeezed to fewer than five rows where the page could scroll, the side menu open
// beside the page (as a window made narrower after it opened wide leaves it) or folded. No figure is cut without
// "…" or clipped at either end, and no summary card cuts its figure or its heading, with "…" or
// without (its row wraps instead; reach.h): with the ordinary replies and under "long" at both
// sizes, under "max", "wide" and "marks" with the window opened at the smallest size and its
// side menu then toggled open, and with the ordinary replies and under each of those variants
// at 1280x800 with the side menu toggled open. A fault names the scene, the state and the widget.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "core/ui/column_widths.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "providers/cart_provider.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"
#include "reach.h"
#include "scenes.h"
#include "stage.h"

namespace {

const QList<QSize> kSizes = {QSize(1600, 900), QSize(1024, 768)};
// A window between the two, looked at with the side menu open beside the page.
const QSize kMiddle(1280, 800);

class HostileLayout : public ::testing::TestWithParam<int> {};

std::string caseName(const ::testing::TestParamInfo<int> &info) {
    QString id = gallery::scenes().at(info.param).id;
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id.toStdString();
}


// Opens the scene on a fresh start of the stage, with the replies of `variant` from its opening on.
QString openScene(gallery::Stage &stage, const gallery::Scene &scene, std::optional<hostile::Variant> variant) {
    CartProvider::instance().clear();
    if (QString e = stage.start(); !e.isEmpty()) return QStringLiteral("the stage did not start: ") + e;
    if (scene.opensShift && !stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
    stage.settle();
    stage.setHostile(variant);
    const QString e = scene.open(stage);
    stage.settle();
    return e;
}

// Brings the window to `size` as a user does. A pop-up open then is opened again at the new
// size: the press on the window's frame that resizes it closes every pop-up first.
QString resizeTo(gallery::Stage &stage, const gallery::Scene &scene, QSize size) {
    bool popup = false;
    while (QWidget *open = QApplication::activePopupWidget()) {
        popup = true;
        open->close();
    }
    stage.resize(size);
    stage.settle();
    if (!popup) return {};
    const QString e = scene.open(stage);
    stage.settle();
    return e;
}

// With the ordinary replies at the smallest size, the side menu expanded as a window made
// narrower after it opened wide leaves it, then folded as a window opened at that size shows it:
// the codes of the tables stay whole, and so do the figures and the summary cards.
QStringList ordinaryTableFaults(gallery::Stage &stage) {
    QStringList out;
    const QString at = QStringLiteral("with the ordinary replies at %1x%2").arg(kSizes.last().width()).arg(kSizes.last().height());
    for (const QString &fault : gallery::cutCodes(stage.surfaces()) + gallery::figureFaults(stage.surfaces()) +
                                    gallery::cardFaults(stage.surfaces()) + gallery::rowsReadAlike(stage.surfaces()) +
                                    gallery::squeezedLists(stage.surfaces()))
        out << at + QStringLiteral(", the side menu open: ") + fault;
    if (!stage.foldMenu()) out << at + QStringLiteral(": the side menu did not fold");
    for (const QString &fault : gallery::cutCodes(stage.surfaces()) + gallery::rowsReadAlike(stage.surfaces()) +
                                    gallery::squeezedLists(stage.surfaces()))
        out << at + QStringLiteral(": ") + fault;
    return out;
}

// The variants of the numbers and of the texts that make figures long or odd, each looked at
// in a state that leaves a page little room: a window opened at `size` with the side menu then
// opened beside the page. (At the smallest size `long` and the ordinary replies are looked at in
// full above, the side menu open as a window made narrower leaves it.) With the ordinary
// replies the codes of the tables stay whole too, and under `long` the tables share their rows.
const QList<hostile::Variant> kFigureVariants = {hostile::Variant::Max, hostile::Variant::Wide, hostile::Variant::Marks};

QStringList faultsWithTheMenuOpen(const gallery::Scene &scene, QSize size, const QList<std::optional<hostile::Variant>> &variants) {
    QStringList faults;
    gallery::Stage stage({size, false, {}, {}, true});
    CartProvider::instance().clear();
    if (QString e = stage.start(); !e.isEmpty()) return {QStringLiteral("the stage did not start: ") + e};
    if (scene.opensShift && !stage.ensureShiftOpen()) return {QStringLiteral("no shift could be opened")};
    if (!stage.openMenu()) return {QStringLiteral("the side menu did not open at %1x%2").arg(size.width()).arg(size.height())};
    for (const std::optional<hostile::Variant> &variant : variants) {
        const QString at = QStringLiteral("%1 at %2x%3, the side menu open: ")
                               .arg(variant ? QStringLiteral("under ") + hostile::name(*variant) : QStringLiteral("with the ordinary replies"))
                               .arg(size.width())
                               .arg(size.height());
        // Each variant from the shell's first page, the scene opened anew.
        stage.reset();
        CartProvider::instance().clear();
        stage.setHostile(std::nullopt);
        stage.settle();
        stage.setHostile(variant);
        // A scene these replies leave nothing to open from (no product to sell, no supplier's
        // card, no count to open) is looked at where it stopped: its figures all the same.
        (void)scene.open(stage);
        stage.settle();
        QStringList found = gallery::figureFaults(stage.surfaces()) + gallery::cardFaults(stage.surfaces());
        if (!variant) found << gallery::cutCodes(stage.surfaces());
        else if (*variant == hostile::Variant::Long) found << gallery::tableFaults(stage.surfaces());
        for (const QString &fault : found) faults << at + fault;
    }
    stage.reset();
    CartProvider::instance().clear();
    return faults;
}

QStringList figureFaultsUnderVariants(const gallery::Scene &scene) {
    QList<std::optional<hostile::Variant>> variants(kFigureVariants.cbegin(), kFigureVariants.cend());
    QStringList faults = faultsWithTheMenuOpen(scene, kSizes.last(), variants);
    // A window of a middle size with the menu open: the ordinary replies and every variant.
    variants.prepend(hostile::Variant::Long);
    variants.prepend(std::nullopt);
    faults << faultsWithTheMenuOpen(scene, kMiddle, variants);
    return faults;
}

// Under long texts: the tables' columns share their rows (no "…" alone beside unused room, no
// text of a row cut without "…").
QStringList longTableFaults(gallery::Stage &stage) { return gallery::tableFaults(stage.surfaces()); }

} // namespace

TEST_P(HostileLayout, LongTextsKeepEveryPageInsideItsWindow) {
    const gallery::Scene &scene = gallery::scenes().at(GetParam());

    QList<QSet<QString>> buttons, scrolled;
    QStringList faults;
    {
        gallery::Stage ordinary({kSizes[0], false, {}, {}, true});
        const QString e = openScene(ordinary, scene, std::nullopt);
        ASSERT_TRUE(e.isEmpty()) << "with the ordinary replies: " << e.toStdString();
        for (const QSize size : kSizes) {
            const QString reopened = resizeTo(ordinary, scene, size);
            ASSERT_TRUE(reopened.isEmpty()) << "with the ordinary replies: " << reopened.toStdString();
            buttons << gallery::reachableButtons(ordinary.surfaces());
            scrolled << gallery::sidewaysScrolling(ordinary.surfaces());
        }
        faults << ordinaryTableFaults(ordinary); // at the smallest size, where the window is now
        ordinary.reset();
    }

    gallery::Stage stage({kSizes[0], false, {}, {}, true});
    if (const QString e = openScene(stage, scene, hostile::Variant::Long); !e.isEmpty())
        faults << QStringLiteral("the scene did not open: ") + e;
    for (int i = 0; i < int(kSizes.size()); ++i) {
        const QString at = QStringLiteral("%1x%2: ").arg(kSizes[i].width()).arg(kSizes[i].height());
        if (const QString e = resizeTo(stage, scene, kSizes[i]); !e.isEmpty()) faults << at + QStringLiteral("the scene did not open again: ") + e;
        for (const QString &fault : gallery::reachFaults(stage.surfaces(), buttons[i], scrolled[i])) faults << at + fault;
        for (const QString &fault : longTableFaults(stage)) faults << at + fault;
        for (const QString &fault : gallery::figureFaults(stage.surfaces())) faults << at + fault;
        for (const QString &fault : gallery::cardFaults(stage.surfaces())) faults << at + fault;
        for (const QString &fault : gallery::probeSnackBar(stage.surfaces())) faults << at + fault;
    }
    stage.reset();
    CartProvider::instance().clear();
    faults << figureFaultsUnderVariants(scene);
    EXPECT_TRUE(faults.isEmpty()) << scene.id.toStdString() << ": " << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, HostileLayout, ::testing::ValuesIn(gallery::sceneIndexes(false)), caseName);

// The check's own rules, on a window of 400 px: a label past the edge, a button a view cuts,
// content wider than a view that does not scroll sideways, a sideways scroll bar; and none of
// them where everything keeps inside.
TEST(HostileLayoutRules, FindsWhatStandsOutOfReach) {
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setGeometry(0, 0, 400, 300);
    auto *wide = new QLabel(QStringLiteral("Nama"), &window);
    wide->setObjectName(QStringLiteral("wideName"));
    wide->setGeometry(10, 10, 300, 20);
    auto *edit = new QPushButton(QStringLiteral("Edit"), &window);
    edit->setObjectName(QStringLiteral("editButton"));
    edit->setGeometry(300, 40, 60, 30);
    auto *area = new QScrollArea(&window);
    area->setObjectName(QStringLiteral("list"));
    area->setGeometry(0, 100, 400, 150);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("rows"));
    auto *remove = new QPushButton(QStringLiteral("Hapus"), rows);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setGeometry(300, 10, 60, 30);
    rows->resize(380, 100);
    area->setWidget(rows);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QSet<QString> before = gallery::reachableButtons({&window});
    EXPECT_EQ(before, (QSet<QString>{QStringLiteral("editButton (QPushButton)"),
                                     QStringLiteral("list/rows/deleteButton (QPushButton)")}));
    EXPECT_TRUE(gallery::reachFaults({&window}, before, {}).isEmpty());

    // What long texts do: the label and the rows grow past the window, the button moves out.
    wide->setGeometry(10, 10, 900, 20);
    edit->move(500, 40);
    rows->resize(900, 100);
    remove->move(800, 10);
    const QStringList faults = gallery::reachFaults({&window}, before, {});
    const auto has = [&](const QString &start) {
        return std::any_of(faults.cbegin(), faults.cend(), [&](const QString &f) { return f.startsWith(start); });
    };
    EXPECT_TRUE(has(QStringLiteral("wideName (QLabel): ends at x=910"))) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(QStringLiteral("editButton (QPushButton): ends at x=560")));
    EXPECT_TRUE(has(QStringLiteral("list (QScrollArea): its content is 900 px wide")));
    EXPECT_TRUE(has(QStringLiteral("editButton (QPushButton): shown with the ordinary replies, out of reach")));
    EXPECT_TRUE(has(QStringLiteral("list/rows/deleteButton (QPushButton): shown with the ordinary replies, out of reach")));
    // The view cuts the rows: no right edge past the window from inside it.
    EXPECT_FALSE(has(QStringLiteral("list/rows/deleteButton (QPushButton): ends at")));

    // A sideways scroll bar is a fault of its own, unless it showed before.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QApplication::processEvents();
    ASSERT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(gallery::reachFaults({&window}, {}, {}).contains(QStringLiteral("list (QScrollArea): scrolls sideways")));
    EXPECT_FALSE(gallery::reachFaults({&window}, {}, gallery::sidewaysScrolling({&window}))
                     .contains(QStringLiteral("list (QScrollArea): scrolls sideways")));
}

// The tables' rules: in a table of row widgets, a description shown as "…" alone beside a chip's
// column with room to spare, a heading cut without "…", a badge clipped by its cell, and a name
// cut beside a column that leaves room unused; in a report table, a name shown as "…" alone
// beside a wide figure column, a code cut by its column and a badge cut by its column; and none
// of them once the columns share the row as they should.
TEST(HostileLayoutRules, FindsTablesThatShareTheirRowsBadly) {
    QWidget window;
    window.setGeometry(0, 0, 700, 400);
    auto *column = new QVBoxLayout(&window);
    const auto row = [&](const QString &name, const QList<QWidget *> &cells) {
        auto *r = new QWidget(&window);
        r->setObjectName(name);
        auto *line = new QHBoxLayout(r);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        for (QWidget *cell : cells) line->addWidget(cell);
        ui::setTableRowColumns(r, {1, 1}, {1, 0});
        column->addWidget(r);
        return r;
    };
    auto *heading = new QLabel(QStringLiteral("DESKRIPSI PANJANG"));
    auto *other = new QLabel(QStringLiteral("KODE REFERENSI"));
    ui::markTableHeading(row(QStringLiteral("header"), {heading, other}));
    auto *description = new ui::ElidedLabel(QStringLiteral("Setoran kas kantin putra pekan kedua"));
    auto *chipCell = new QWidget;
    auto *chipLine = new QHBoxLayout(chipCell);
    chipLine->setContentsMargins(0, 0, 0, 0);
    auto *chip = new ui::ElidedLabel(QStringLiteral("INC-1"));
    chipLine->addWidget(chip);
    chipLine->addStretch(1);
    row(QStringLiteral("entry"), {description, chipCell});
    auto *badgeCell = new QWidget;
    auto *badge = new QFrame(badgeCell);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setGeometry(0, 0, 90, 20);
    row(QStringLiteral("entry"), {badgeCell, new QLabel(QStringLiteral("Rp 5.000"))});
    // A table of its own (its cells stand elsewhere): a name beside an operator.
    auto *apart = new QWidget(&window);
    auto *apartLine = new QHBoxLayout(apart);
    apartLine->setContentsMargins(7, 0, 0, 0);
    column->addWidget(apart);
    auto *name = new ui::ElidedLabel(QStringLiteral("Susu UHT Full Cream Rasa Cokelat Kemasan Kotak 250 ml Isi 24"));
    auto *who = new QLabel(QStringLiteral("Admin"));
    {
        auto *r = new QWidget(apart);
        r->setObjectName(QStringLiteral("line"));
        auto *line = new QHBoxLayout(r);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(name);
        line->addWidget(who);
        ui::setTableRowColumns(r, {1, 1}, {1, 0});
        apartLine->addWidget(r);
    }

    auto *model = new reports::ReportTableModel({{QStringLiteral("Kode Retur")}, {QStringLiteral("Nama")}, {QStringLiteral("Refund"), true}});
    auto *view = new reports::ReportTableView(model, &window);
    view->setObjectName(QStringLiteral("report"));
    model->setRows({{{QStringLiteral("RTR-20250804-001"), QStringLiteral("Susu UHT Cokelat"), QStringLiteral("Rp 7.000")}, {}}});
    column->addWidget(view);
    auto *badges = new reports::ReportTableModel({{QStringLiteral("Status")}});
    auto *badgeView = new reports::ReportTableView(badges, &window);
    badgeView->setObjectName(QStringLiteral("badges"));
    badgeView->setItemDelegate(new reports::RichCellDelegate(
        badgeView, [](const QModelIndex &i) { return reports::RichCell::badge(i.data().toString(), QColor(0xFF16A34A)); }));
    badges->setRows({{{QStringLiteral("Disetujui")}, {}}});
    column->addWidget(badgeView);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Planted: the description and the heading at a few pixels, the chip's column wide, the badge
    // wider than its cell; the code and the name narrow beside a wide refund.
    for (QWidget *w : {static_cast<QWidget *>(description), static_cast<QWidget *>(heading)}) w->setFixedWidth(12);
    badge->setFixedWidth(2000);
    name->setFixedWidth(120);
    badgeView->setColumnWidth(0, 40);
    view->setColumnWidth(0, 60);
    view->setColumnWidth(1, 20);
    view->setColumnWidth(2, 560);
    QApplication::processEvents();
    const QStringList faults = gallery::tableFaults({&window});
    const QStringList codes = gallery::cutCodes({&window});
    const auto has = [](const QStringList &list, const QString &part) {
        return std::any_of(list.cbegin(), list.cend(), [&](const QString &f) { return f.contains(part); });
    };
    const std::string all = (faults + codes).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(faults, QStringLiteral("entry (QWidget) column 0 \"Setoran kas kantin putra pekan kedua\": shows only \"…\"")))
        << all;
    EXPECT_TRUE(has(faults, QStringLiteral("column 0 \"DESKRIPSI PANJANG\": cut without \"…\""))) << all;
    EXPECT_TRUE(has(faults, QStringLiteral("column 0: badge (QFrame) ends at x=2000"))) << all;
    EXPECT_TRUE(has(faults, QStringLiteral("line (QWidget) column 0 \"Susu UHT Full Cream Rasa Cokelat Kemasan\": cut by"))) << all;
    EXPECT_TRUE(has(faults, QStringLiteral("badges (reports::ReportTableView) column 0 (\"STATUS\"): its badge \"Disetujui\" is cut")))
        << all;
    EXPECT_TRUE(has(faults, QStringLiteral("report (reports::ReportTableView) column 1 (\"NAMA\"): shows only \"…\""))) << all;
    EXPECT_TRUE(has(codes, QStringLiteral("report (reports::ReportTableView) column \"KODE RETUR\": \"RTR-20250804-001\" is cut")))
        << all;

    // Shared as they should be: the texts whole, the code whole.
    for (QWidget *w : {static_cast<QWidget *>(description), static_cast<QWidget *>(heading)}) {
        w->setMinimumWidth(0);
        w->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    badge->setFixedWidth(90);
    name->setMinimumWidth(0);
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    who->setFixedWidth(60);
    badgeView->setColumnWidth(0, badgeView->neededWidth(0));
    view->setColumnWidth(0, view->neededWidth(0));
    view->setColumnWidth(1, view->neededWidth(1));
    view->setColumnWidth(2, 660 - view->neededWidth(0) - view->neededWidth(1));
    QApplication::processEvents();
    EXPECT_EQ(gallery::tableFaults({&window}), QStringList());
    EXPECT_EQ(gallery::cutCodes({&window}), QStringList());
}

// The snack bar rule: a shown bar over an enabled button is a fault; over a disabled one, or
// clear of the button, none. The probe's own bar settles clear of a pay button at the bottom.
TEST(HostileLayoutRules, FindsASnackBarOverAButton) {
    QWidget window;
    window.setGeometry(0, 0, 600, 400);
    auto *pay = new QPushButton(QStringLiteral("BAYAR SEKARANG"), &window);
    pay->setObjectName(QStringLiteral("payButton"));
    pay->setGeometry(150, 330, 300, 48);
    auto *bar = new QFrame(&window);
    bar->setObjectName(QStringLiteral("snackBar"));
    bar->setGeometry(100, 300, 400, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bar->raise();

    EXPECT_EQ(gallery::snackBarFaults({&window}), QStringList{QStringLiteral("snackBar (QFrame): covers payButton (QPushButton)")});
    pay->setProperty(ui::kFloatsProperty, true); // a floating button ("Tambah") is covered all the same
    EXPECT_EQ(gallery::snackBarFaults({&window}), QStringList{QStringLiteral("snackBar (QFrame): covers payButton (QPushButton)")});
    pay->setProperty(ui::kFloatsProperty, false);
    pay->setEnabled(false);
    EXPECT_TRUE(gallery::snackBarFaults({&window}).isEmpty());
    pay->setEnabled(true);
    bar->move(100, 200);
    EXPECT_TRUE(gallery::snackBarFaults({&window}).isEmpty());
    delete bar;

    EXPECT_TRUE(gallery::probeSnackBar({&window}).isEmpty());
    EXPECT_EQ(ui::currentSnackBar(&window), nullptr) << "the probe's bar is gone again";
}

// What reads as a figure: amounts, counts and shares (a short caption or unit around them);
// not codes, names, dates or periods.
TEST(HostileLayoutRules, TellsFiguresFromOtherTexts) {
    const QList<std::pair<QString, bool>> cases = {
        {QStringLiteral("Rp 1.500"), true},
        {QStringLiteral("-Rp 20.000"), true},
        {QStringLiteral("+Rp 3.000.000"), true},
        {QStringLiteral("Rp 18.446.744.073.709.551.616"), true},
        {QStringLiteral("Stok: 9223372036854775807"), true},
        {QStringLiteral("1e+308"), true},
        {QStringLiteral("62.5%"), true},
        {QStringLiteral("12 pcs"), true},
        {QStringLiteral("Rp 1.4\u2026"), false},
        {QStringLiteral("RTR-20250804-001"), false},
        {QStringLiteral("Kantin Putra \u2192 Kantin Putri"), false},
        {QStringLiteral("05 Agu 2025 14:03"), false},
        {QStringLiteral("01/08/2025 - 05/08/2025"), false},
        {QStringLiteral("Susu UHT 250 ml"), false},
    };
    for (const auto &[text, figure] : cases) EXPECT_EQ(gallery::readsAsFigure(text), figure) << text.toStdString();
}

// The figures' rule: a figure cut by its own room without "…" (right-aligned, it loses its
// left end and reads as another number), one that wraps but whose digits do not fit, one whole
// in its label but clipped by the tile that holds it, and one in a table that draws its cells
// whole; none where a figure stands whole, ends in "…", or is a text that is no figure. A list's
// view that does not scroll sideways clips a figure of a row wider than it; one that scrolls
// sideways does not (what it hides is scrolled to).
TEST(HostileLayoutRules, FindsFiguresCutWithoutAnEllipsis) {
    const QString big = QStringLiteral("Rp 18.446.744.073.709.551.616");
    struct Case {
        const char *name;
        QString text;
        int width;    // of the label
        int holder;   // of the tile holding it (0: the window)
        bool elides;
        bool wraps;
        const char *fault; // what the line says; nullptr: none
        // The holder a list's view (`holder` wide) over rows of 600: one that scrolls sideways, or not.
        std::optional<bool> scrolls = std::nullopt;
    };
    const QList<Case> cases = {
        {"rightCut", big, 140, 0, false, false, "is cut without \"\u2026\""},
        {"wrapCut", big, 90, 0, false, true, "is cut without \"\u2026\""},
        {"tileClip", QStringLiteral("Stok: 9223372036854775807"), 400, 120, false, false, "is clipped at both ends by tile_tileClip"},
        {"whole", big, 400, 0, false, false, nullptr},
        {"elided", big, 90, 0, true, false, nullptr},
        {"notAFigure", QStringLiteral("Setoran kas kantin putra pekan kedua"), 60, 0, false, false, nullptr},
        {"listClip", big, 300, 200, false, false, "is clipped at its right end by", false},
        {"listScrolls", big, 300, 200, false, false, nullptr, true},
    };
    QWidget window;
    window.setGeometry(0, 0, 900, 600);
    int y = 0;
    for (const Case &c : cases) {
        QWidget *parent = &window;
        int x = 10;
        if (c.scrolls) {
            auto *list = new QScrollArea(&window);
            list->setObjectName(QStringLiteral("list_") + QLatin1String(c.name));
            list->setGeometry(10, y, c.holder, 60);
            list->setHorizontalScrollBarPolicy(*c.scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            auto *rows = new QWidget;
            rows->resize(600, 40);
            list->setWidget(rows);
            QLabel *label = new QLabel(c.text, rows);
            label->setObjectName(QLatin1String(c.name));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setGeometry(100, 0, c.width, 30); // its figure from under the view's right edge on
            y += 70;
            continue;
        }
        if (c.holder > 0) {
            auto *tile = new QFrame(&window);
            tile->setObjectName(QStringLiteral("tile_") + QLatin1String(c.name));
            tile->setGeometry(10, y, c.holder, 30);
            parent = tile;
            x = (c.holder - c.width) / 2;
        }
        QLabel *label = c.elides ? new ui::ElidedLabel(c.text, parent) : new QLabel(c.text, parent);
        label->setObjectName(QLatin1String(c.name));
        // A tile centres its lines; a figure column stands at the right.
        label->setAlignment(c.holder > 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter);
        label->setWordWrap(c.wraps);
        label->setGeometry(c.holder > 0 ? x : 10, c.holder > 0 ? 0 : y, c.width, c.wraps ? 60 : 30);
        y += c.wraps ? 70 : 40;
    }
    auto *model = new reports::ReportTableModel({{QStringLiteral("Jumlah"), true}});
    auto *view = new reports::ReportTableView(model, &window);
    view->setObjectName(QStringLiteral("amounts"));
    view->setGeometry(10, y, 300, 120);
    model->setRows({{{big}, {}}});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->setColumnWidth(0, 80);

    const QStringList all = gallery::figureFaults({&window});
    for (const Case &c : cases) {
        QStringList mine;
        for (const QString &f : all)
            if (f.startsWith(QLatin1String(c.name) + QStringLiteral(" (")) || f.contains(QStringLiteral("/") + QLatin1String(c.name) + QStringLiteral(" (")))
                mine << f;
        if (c.fault) {
            ASSERT_EQ(mine.size(), 1) << c.name << ":\n" << all.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(mine.first().contains(QString::fromUtf8(c.fault))) << mine.first().toStdString();
        } else {
            EXPECT_TRUE(mine.isEmpty()) << c.name << ": " << mine.join(QLatin1Char('\n')).toStdString();
        }
    }
    // A table that draws its cells whole: its figure cut is a fault; one that ends its cells in
    // "…" is none.
    const auto viewFaults = [&] {
        QStringList out;
        for (const QString &f : gallery::figureFaults({&window}))
            if (f.startsWith(QStringLiteral("amounts "))) out << f;
        return out;
    };
    view->setTextElideMode(Qt::ElideNone);
    EXPECT_EQ(viewFaults().size(), 1) << all.join(QLatin1Char('\n')).toStdString();
    view->setTextElideMode(Qt::ElideRight);
    EXPECT_TRUE(viewFaults().isEmpty());
}

// The cards' rule: a summary card whose figure ends in "…" (the row did not wrap), whose heading
// is cut, a page's own card whose figure is cut without "…", one whose figure wraps below its
// label; none where the cards stand whole, nor on a card that is no summary card.
TEST(HostileLayoutRules, FindsSummaryCardsThatCutTheirFigureOrHeading) {
    QWidget window;
    window.setGeometry(0, 0, 900, 700);
    auto *column = new QVBoxLayout(&window);
    const auto summary = [&](const QString &name, const QString &label, const QString &value, bool elides) {
        auto *card = new reports::SummaryCard({name, QStringLiteral("payments"), label, value, QColor(Qt::darkGreen), {}, {}, elides},
                                              &window);
        card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        column->addWidget(card);
        return card;
    };
    auto *elided = summary(QStringLiteral("elided"), QStringLiteral("Pemasukan"), QStringLiteral("Rp 38.066.000"), true);
    auto *heading = summary(QStringLiteral("heading"), QStringLiteral("Saldo bersih kas kantin putra pekan ini"),
                            QStringLiteral("5"), false);
    auto *whole = summary(QStringLiteral("whole"), QStringLiteral("Pengeluaran"), QStringLiteral("Rp 9.230.000"), true);
    // A page's own card: a heading above a figure that neither wraps nor shortens itself.
    const auto own = [&](const QString &name, bool wraps) {
        auto *card = new QFrame(&window);
        card->setObjectName(name);
        auto *lines = new QVBoxLayout(card);
        auto *title = new QLabel(QStringLiteral("Total Hutang"), card);
        auto *figure = new QLabel(QStringLiteral("Rp 281.600.000"), card);
        figure->setObjectName(QStringLiteral("value"));
        figure->setWordWrap(wraps);
        lines->addWidget(title);
        lines->addWidget(figure);
        reports::markSummaryCard(card, title, figure);
        column->addWidget(card);
        return std::pair{card, figure};
    };
    auto [plain, plainFigure] = own(QStringLiteral("plain"), false);
    auto [wrapped, wrappedFigure] = own(QStringLiteral("wrapped"), true);
    // No summary card: its figure's "…" is the figures' rule's to judge.
    auto *other = new ui::ElidedLabel(QStringLiteral("Rp 1.440.000.000"), &window);
    other->setObjectName(QStringLiteral("other"));
    column->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    elided->setFixedWidth(170);
    heading->setFixedWidth(160);
    whole->setFixedWidth(400);
    plainFigure->setFixedWidth(60);
    // Room for its longest word on one line's height: its second line below the label.
    const QFontMetrics fm(wrappedFigure->font());
    wrappedFigure->setFixedSize(fm.horizontalAdvance(QStringLiteral("281.600.000")) + 4, fm.height());
    other->setFixedWidth(40);
    QApplication::processEvents();
    const QStringList faults = gallery::cardFaults({&window});
    const auto has = [&](const QString &start, const QString &part) {
        return std::any_of(faults.cbegin(), faults.cend(), [&](const QString &f) { return f.startsWith(start) && f.contains(part); });
    };
    const std::string all = faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(has(QStringLiteral("elided/summaryValue (QLabel): the card's figure \"Rp 38.066.000\" shows \"Rp"),
                    QStringLiteral("\u2026"))) << all;
    EXPECT_TRUE(has(QStringLiteral("heading/summaryLabel (QLabel): the card's heading \"SALDO BERSIH"), QStringLiteral("is cut")))
        << all;
    EXPECT_TRUE(has(QStringLiteral("plain/value (QLabel): the card's figure \"Rp 281.600.000\""), QStringLiteral("is cut"))) << all;
    EXPECT_TRUE(has(QStringLiteral("wrapped/value (QLabel): the card's figure"), QStringLiteral("wraps below its label"))) << all;
    EXPECT_EQ(faults.size(), 4) << all;

    // Wide enough, every card stands whole.
    for (QWidget *card : {static_cast<QWidget *>(elided), static_cast<QWidget *>(heading)}) card->setFixedWidth(420);
    for (QLabel *figure : {plainFigure, wrappedFigure}) {
        figure->setMinimumSize(0, 0);
        figure->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QApplication::processEvents();
    EXPECT_EQ(gallery::cardFaults({&window}), QStringList());
}
