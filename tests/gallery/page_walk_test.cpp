// The page walk: every scene of the gallery, built offscreen against the in-process demo
// back-office as the demo admin, light and dark, walked at 1600x900 and at the smallest
// window; and the walk's own checks against widgets that break each rule.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/widgets.h"
#include "scenes.h"
#include "services/desktop_manager.h"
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
    const auto walkAt = [&](QSize size) {
        stage.resize(size);
        const QString where = QStringLiteral("%1 (%2, %3x%4): ")
                                  .arg(scene.title, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                  .arg(size.width())
                                  .arg(size.height());
        for (const QString &fault : gallery::walk(stage)) faults << where + fault;
        // BREVOLAN_WALK_PICTURES=<folder>: what was walked, as pictures.
        if (const QString folder = qEnvironmentVariable("BREVOLAN_WALK_PICTURES"); !folder.isEmpty())
            stage.picture().save(QStringLiteral("%1/%2-%3-%4x%5.png")
                                     .arg(folder, scene.id, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height()));
    };
    walkAt(QSize(1600, 900));
    walkAt(QSize(DesktopManager::kMinimumWidth, DesktopManager::kMinimumHeight));
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, PageWalk,
                         ::testing::Combine(::testing::Range(0, int(gallery::scenes().size())), ::testing::Bool()),
                         caseName);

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

    top.resize(400, 900);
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
