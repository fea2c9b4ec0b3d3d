// The further tabs, dialogs and sheets of the pages (the scenes marked `further`), with the
// ordinary replies at the smallest window, the side menu open beside the page and then folded:
// the page walk's checks (walk.h) and the layout check's (reach.h): no code cut, no figure cut
// without "…", no summary card cut, the tables sharing their rows, no two rows reading alike for
// a cut, and no list squeezed to a row or two where the page could scroll instead. One size
// pair and one theme: each picture the gallery draws of them is looked at once.
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "core/ui/column_widths.h"
#include "screens/reports/report_table.h"

#include "core/ui/widgets.h"
#include "providers/cart_provider.h"
#include "reach.h"
#include "scenes.h"
#include "services/desktop_manager.h"
#include "stage.h"
#include "walk.h"
#include "widgets/layout/main_layout.h"
#include "widgets/layout/top_navbar.h"

namespace {

class TabLayout : public ::testing::TestWithParam<int> {};

std::string caseName(const ::testing::TestParamInfo<int> &info) {
    QString id = gallery::scenes().at(info.param).id;
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id.toStdString();
}

QStringList faultsOf(const gallery::Stage &stage) {
    const QList<QWidget *> surfaces = stage.surfaces();
    return gallery::walk(surfaces) + gallery::cutCodes(surfaces) + gallery::figureFaults(surfaces) +
           gallery::cardFaults(surfaces) + gallery::tableFaults(surfaces) + gallery::rowsReadAlike(surfaces) +
           gallery::squeezedLists(surfaces);
}

} // namespace

TEST_P(TabLayout, ReadsRightAtTheSmallestWindowWithTheMenuOpenAndFolded) {
    const gallery::Scene &scene = gallery::scenes().at(GetParam());
    const QSize least(DesktopManager::kMinimumWidth, DesktopManager::kMinimumHeight);
    gallery::Stage stage({least, false});
    CartProvider::instance().clear();
    ASSERT_EQ(stage.start().toStdString(), "");
    if (scene.opensShift) ASSERT_TRUE(stage.ensureShiftOpen());
    stage.settle();
    ASSERT_TRUE(stage.openMenu());
    ASSERT_EQ(scene.open(stage).toStdString(), "") << scene.title.toStdString();
    stage.settle();

    QStringList faults;
    for (const QString &fault : faultsOf(stage)) faults << QStringLiteral("the side menu open: ") + fault;
    ASSERT_TRUE(stage.shell() && stage.shell()->isSidebarExpanded());
    EXPECT_TRUE(stage.foldMenu());
    for (const QString &fault : faultsOf(stage)) faults << QStringLiteral("the side menu folded: ") + fault;
    stage.reset();
    CartProvider::instance().clear();
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << scene.id.toStdString() << ": " << faults.size() << " faults:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, TabLayout, ::testing::ValuesIn(gallery::sceneIndexes(true)), caseName);

// The checks themselves: names cut at their end so that two rows read alike (and the same cut in
// the middle, which keeps what tells them apart), and lists of rows squeezed, roomy, or short.
TEST(TabLayoutChecks, RowsThatReadAlikeAndSqueezedLists) {
    QWidget top;
    top.setObjectName(QStringLiteral("checkFixture"));
    top.resize(1024, 768);
    auto *column = new QVBoxLayout(&top);
    const auto rowTable = [&](const char *name, Qt::TextElideMode mode) {
        auto *table = new QWidget;
        table->setObjectName(QString::fromLatin1(name));
        auto *rows = new QVBoxLayout(table);
        for (const char *text : {"Titipan Koperasi Santri #52", "Titipan Koperasi Santri #47"}) {
            auto *row = new QWidget;
            auto *line = new QHBoxLayout(row);
            auto *cell = new ui::ElidedLabel(QString::fromLatin1(text));
            cell->setElideMode(mode);
            cell->setFixedWidth(110);
            line->addWidget(cell);
            line->addStretch(1);
            ui::setTableRowColumns(row, {1}, {1});
            rows->addWidget(row);
        }
        column->addWidget(table);
    };
    rowTable("endCut", Qt::ElideRight);
    const auto list = [&](const char *name, int height) {
        auto *l = new QListWidget;
        l->setObjectName(QString::fromLatin1(name));
        for (int i = 0; i < 40; ++i) l->addItem(QStringLiteral("Baris %1").arg(i));
        l->setFixedHeight(height);
        column->addWidget(l);
    };
    list("squeezed", 50);
    list("roomy", 320);
    // A table kept wider than its body, scrolled to its start: the edge runs through the
    // amounts, which it marks.
    auto *model = new reports::ReportTableModel({{QStringLiteral("Kode")}, {QStringLiteral("Jumlah"), true}});
    QList<reports::ReportRow> amounts;
    for (int row = 0; row < 3; ++row) amounts.append({{QStringLiteral("SH-%1").arg(row), QStringLiteral("Rp 45.000.000")}});
    model->setRows(amounts);
    auto *wide = new reports::ReportTableView(model);
    wide->setObjectName(QStringLiteral("wideTable"));
    wide->setMinimumTableWidth(400);
    wide->setFixedSize(330, 200);
    column->addWidget(wide);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    const QString alike = gallery::rowsReadAlike({&top}).join(QLatin1Char('\n'));
    EXPECT_TRUE(alike.contains(QStringLiteral("endCut"))) << alike.toStdString();
    const QString squeezed = gallery::squeezedLists({&top}).join(QLatin1Char('\n'));
    EXPECT_TRUE(squeezed.contains(QStringLiteral("squeezed (QListWidget)"))) << squeezed.toStdString();
    EXPECT_FALSE(squeezed.contains(QStringLiteral("roomy"))) << squeezed.toStdString();
    QScrollBar *sideways = wide->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum() / 2);
    EXPECT_EQ(wide->rowsCutAtTheEdge(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(gallery::figureFaults({&top}).isEmpty()) << gallery::figureFaults({&top}).join(QLatin1Char('\n')).toStdString();

    // Cut in the middle, the names keep their ends and read apart.
    for (auto *cell : top.findChild<QWidget *>(QStringLiteral("endCut"))->findChildren<ui::ElidedLabel *>())
        cell->setElideMode(Qt::ElideMiddle);
    EXPECT_TRUE(gallery::rowsReadAlike({&top}).isEmpty()) << gallery::rowsReadAlike({&top}).join(QLatin1Char('\n')).toStdString();
}
