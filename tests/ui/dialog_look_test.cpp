// How every dialog stands over its window: a modal one over the window dimmed by a backdrop
// (whoever made the dialog), every one on the card's colour; the backdrop leaves focus and
// placement alone and goes with its dialog.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/app_theme.h"
#include "core/ui/dialog_look.h"
#include "core/ui/dialogs.h"
#include "core/ui/form_dialog.h"
#include "core/ui/scrim.h"
#include "support/app_look_guard.h"

namespace {

struct Opened {
    QDialog *dialog = nullptr;
    std::function<void()> close;  // answers it as a user would
};

// A window with a field that holds the focus, and a table of the ways dialogs are opened.
struct DialogLook : ::testing::Test {
    test_support::AppLookGuard look;
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);

    void SetUp() override {
        AppTheme::apply(AppTheme::darkTheme(), qApp);
        window.setObjectName(QStringLiteral("lookWindow"));
        window.resize(900, 600);
        field->setGeometry(20, 20, 300, 36);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        field->setFocus();
    }

    static QDialog *shown(const QString &objectName) {
        QDialog *d = nullptr;
        for (int i = 0; i < 100 && !(d = ui::findOpenDialog(objectName)); ++i) QTest::qWait(10);
        return d;
    }
    // A kit dialog that `task` awaits, closed by its cancel button.
    static Opened cancelled(QCoro::Task<bool> task, const QString &objectName, const QString &cancel) {
        auto awaited = std::make_shared<QCoro::Task<bool>>(std::move(task));
        QDialog *d = shown(objectName);
        return Opened{d, [d, awaited, cancel] {
                          d->findChild<QPushButton *>(cancel)->click();
                          EXPECT_FALSE(QCoro::waitFor(std::move(*awaited)));
                      }};
    }
};

TEST_F(DialogLook, EveryModalDialogDimsItsWindowOnTheCardsColourAndTakesItsBackdropAlong) {
    const ThemeData &dark = AppTheme::of(&window);
    ASSERT_TRUE(dark.dark);
    // The kit's question, its form, a screen's own QDialog opened as Qt opens one, a message box.
    const std::vector<std::pair<const char *, std::function<Opened()>>> ways{
        {"confirm",
         [&] {
             return cancelled(ui::confirm(field, QStringLiteral("Hapus?"), QStringLiteral("Yakin?"), QStringLiteral("Hapus")),
                              QStringLiteral("confirmDialog"), QStringLiteral("dialogCancel"));
         }},
        {"form",
         [&] {
             auto *form = new ui::FormDialog(field, QStringLiteral("lookForm"), QStringLiteral("Tambah Produk"),
                                             QStringLiteral("Simpan"));
             for (int i = 0; i < 20; ++i) form->addText(QStringLiteral("f%1").arg(i), QStringLiteral("Isian %1").arg(i));
             return cancelled(ui::runForm(form), QStringLiteral("lookForm"), QStringLiteral("formCancel"));
         }},
        {"own QDialog",
         [&] {
             auto *d = new QDialog(&window);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->open();
             return Opened{d, [d] { d->reject(); }};
         }},
        {"message box",
         [&] {
             auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Brevolan"), QStringLiteral("Gagal"),
                                         QMessageBox::Ok, &window);
             box->setAttribute(Qt::WA_DeleteOnClose);
             box->open();
             return Opened{box, [box] { box->button(QMessageBox::Ok)->click(); }};
         }},
    };
    for (const auto &[name, open] : ways) {
        SCOPED_TRACE(name);
        const Opened opened = open();
        ASSERT_NE(opened.dialog, nullptr);
        QPointer<QWidget> backdrop = ui::backdropOf(opened.dialog);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->parentWidget(), &window);
        EXPECT_EQ(backdrop->geometry(), window.rect());
        // Above everything in the window, the field among it, and dark over what it covers.
        EXPECT_EQ(window.childAt(field->geometry().center()), backdrop.data());
        const QImage picture = window.grab().toImage();
        EXPECT_LT(picture.pixelColor(450, 300).lightness(), dark.scaffoldBackground.lightness());
        EXPECT_EQ(opened.dialog->palette().color(QPalette::Window), dark.card);
        for (QScrollArea *area : opened.dialog->findChildren<QScrollArea *>())
            EXPECT_FALSE(area->widget()->autoFillBackground()) << "a scroll area's body paints the page colour";

        // It follows the window, and goes with the dialog; the field keeps the focus.
        window.resize(1024, 700);
        QTest::qWait(20);
        EXPECT_EQ(backdrop->geometry(), window.rect());
        window.resize(900, 600);
        opened.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.isNull(); }, 2000));
        EXPECT_EQ(window.childAt(field->geometry().center()), field);
        EXPECT_EQ(window.focusWidget(), field);
    }
}

TEST_F(DialogLook, ADialogOverADialogDimsThatOneAndAModelessOneDimsNothing) {
    auto *outer = new ui::FormDialog(&window, QStringLiteral("outerForm"), QStringLiteral("Tambah Pembelian"),
                                     QStringLiteral("Simpan"));
    auto closedOuter = ui::runForm(outer);
    ASSERT_NE(shown(QStringLiteral("outerForm")), nullptr);
    auto *picker = new QDialog(outer->submitButton());
    picker->setObjectName(QStringLiteral("innerPicker"));
    picker->setWindowModality(Qt::WindowModal);
    picker->show();
    QWidget *overOuter = ui::backdropOf(picker);
    ASSERT_NE(overOuter, nullptr);
    EXPECT_EQ(overOuter->parentWidget(), outer);
    EXPECT_EQ(overOuter->geometry(), outer->rect());
    ASSERT_NE(ui::backdropOf(outer), nullptr);
    EXPECT_EQ(ui::backdropOf(outer)->parentWidget(), &window);
    // Destroyed while shown, it takes its backdrop along.
    QPointer<QWidget> gone = overOuter;
    delete picker;
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
    outer->reject();
    EXPECT_FALSE(QCoro::waitFor(std::move(closedOuter)));

    QDialog modeless(&window);
    modeless.show();
    EXPECT_EQ(ui::backdropOf(&modeless), nullptr);
    EXPECT_EQ(window.childAt(field->geometry().center()), field);
    EXPECT_EQ(modeless.palette().color(QPalette::Window), AppTheme::darkTheme().card);
}

// "Simpan" while the form may not be saved: the theme's disabled fill in either theme, never a
// slate block brighter than everything around it in the dark one.
TEST(DialogLookColours, ADisabledSubmitTakesTheThemesDisabledFill) {
    const test_support::AppLookGuard look;
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        AppTheme::apply(theme, qApp);
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto *form = new ui::FormDialog(&window, QStringLiteral("lookForm"), QStringLiteral("Tambah Pembelian"),
                                        QStringLiteral("Simpan Pembelian"));
        form->setSubmitAllowed(false);
        auto closed = ui::runForm(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QPushButton *submit = form->submitButton();
        const QColor fill = submit->grab().toImage().pixelColor(6, submit->height() / 2);
        EXPECT_EQ(fill, theme.disabledFill) << fill.name().toStdString();
        form->reject();
        EXPECT_FALSE(QCoro::waitFor(std::move(closed)));
    }
}

} // namespace
