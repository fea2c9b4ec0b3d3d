// The payables tab: the summary, the open-items sheet with its selection, the settlement form
// and what a created or refused settlement leaves behind; the error view of a failed load.

#include <QMouseEvent>
#include <QToolButton>

#include "core/app_theme.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/widgets.h"
#include "purchasing_fixture.h"
#include "screens/purchasing/settlement_history.h"

using namespace purchasing_test;
using consignment::OpenItemsModel;

namespace {

// Ids and quantities come as numbers and as strings in turn (5 and "6", "20" and 2.5), so the
// reading of both forms is covered. The totals agree: 36400 + 77000 = 113400 for 2 suppliers.
Json twoSuppliers() {
    return summaryReply(Json::array({supplierRow(5, "Bu Ani Catering", 36400, 3, "20"), supplierRow("6", "UD Darto", 77000, 2, 2.5)}),
                        113400, 2);
}

// The lines come to 4 * 2200 = 8800, 2.5 * 300 = 750 and 6 * 1800 = 10800, together 20350. The
// third row has no id, so it cannot be settled and its 1000 never counts in a selection.
Json aniItems() {
    return ok(Json{{"items", Json::array({openItem(11, "Kue Lapis", 4, 2200), openItem(12, "Kacang Curah", 2.5, "300"),
                                          openItem(nullptr, "Baris Rusak", 1, 1000), openItem(13, "Risoles", "6", 1800)})}});
}

// Presses and drags the sheet's handle by `dy` pixels (up is negative).
void dragHandle(ui::BottomSheet *sheet, int dy) {
    // The events are sent straight to the handle, so the drag does not depend on the real pointer.
    QWidget *handle = sheet->handle();
    const QPoint local = handle->rect().center();
    const QPoint global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // A move names no button as its cause but still reports the left one as held. Local and global
    // positions shift by the same `dy`.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(0, dy), global + QPoint(0, dy), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // On release the left button is the cause and no button is held any more.
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(0, dy), global + QPoint(0, dy), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

} // namespace

// Gives every test an empty history and Bu Ani's four lines; a test adds its own summary and
// replaces the other replies where it needs to.
class ConsignmentTest : public PurchasingFixture {
protected:
    void SetUp() override {
        PurchasingFixture::SetUp();
        server.on("GET", "purchases/consignment/settlements", FakeReply::json(settlementsReply(Json::array())));
        server.on("GET", "purchases/consignment/open-items", FakeReply::json(aniItems()));
    }
    // The summary is scripted before the screen opens, since it is loaded on opening. The fixed
    // clock sets the default date of the settlement form.
    ConsignmentScreen *openWith(Json summary) {
        server.on("GET", "purchases/consignment/summary", FakeReply::json(summary));
        return openConsignment(clockAt(QDate(2025, 3, 20)));
    }
    ui::FloatingAddButton *fab() { return find<ui::FloatingAddButton>("settlementButton"); }
    // Joins count, total, "select all" and the state of the create button into one text, such as
    // "1 item dipilih | Rp 750 | - | create". One comparison then shows whether the four still
    // agree after a click.
    QString selectionOf(consignment::OpenItemsSheet *sheet) {
        return sheetText(sheet, "sheetCount") + " | " + sheetText(sheet, "sheetTotal") + " | " +
               (sheet->findChild<QCheckBox *>("sheetSelectAll")->isChecked() ? "all" : "-") + " | " +
               (sheet->findChild<QPushButton *>("sheetCreate")->isEnabled() ? "create" : "no create");
    }
};

// Follows one settlement from the supplier's card through the sheet and the form to the reloaded
// list. Each stage builds on the selection left by the one before, so the order of the clicks
// matters.
TEST_F(ConsignmentTest, ThePayablesRoadFromCardToReload) {
    ConsignmentScreen *s = openWith(twoSuppliers());
    EXPECT_EQ(find<QLabel>("summaryTotalPayable")->text(), "Rp 113.400");
    EXPECT_EQ(find<QLabel>("summaryTotalSuppliers")->text(), "2");
    EXPECT_EQ(rowTexts("supplierCard", "supplierCardCounts"), (QStringList{"3 item • 20 qty", "2 item • 2.5 qty"}));
    EXPECT_EQ(rowTexts("supplierCard", "supplierCardTotal"), (QStringList{"Rp 36.400", "Rp 77.000"}));
    // Without a selection there is nothing to settle, and the floating button is hidden.
    EXPECT_FALSE(fab()->isVisible());

    consignment::OpenItemsSheet *sheet = openSheet("Bu Ani Catering");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(server.requestsTo("purchases/consignment/open-items").last().query, "supplier_id=5");
    ui::BottomSheet *frame = ui::BottomSheet::of(sheet);
    EXPECT_DOUBLE_EQ(frame->heightFactor(), 0.85);
    // The pixel height is the cut-off product, hence the int conversion on the expected side.
    EXPECT_EQ(frame->height(), int(window.height() * 0.85));
    // The two drags try the limits: 400 pixels up ends at 0.95 of the window's height, and 700
    // down ends at 0.5.
    dragHandle(frame, -400);
    EXPECT_DOUBLE_EQ(frame->heightFactor(), 0.95);
    dragHandle(frame, 700);
    EXPECT_DOUBLE_EQ(frame->heightFactor(), 0.5);
    EXPECT_EQ(frame->height(), window.height() / 2);

    // This total is the one from the summary. The listed lines would add up to less, so it is not
    // computed from them.
    EXPECT_EQ(sheetText(sheet, "sheetSupplierTotal"), "Total hutang: Rp 36.400");
    // The row without an id is listed too; only its selection is refused.
    EXPECT_EQ(sheet->model()->rowCount(), 4);
    // Fractions stay fractions, in the row and in the total.
    EXPECT_EQ(itemData(sheet, 1, OpenItemsModel::QuantityRole), "2.5 x Rp 300");
    EXPECT_EQ(itemData(sheet, 1, OpenItemsModel::LineTotalRole), "Rp 750");
    EXPECT_EQ(selectionOf(sheet), "0 item dipilih | Rp 0 | - | no create");

    clickItem(sheet, 1);
    EXPECT_EQ(selectionOf(sheet), "1 item dipilih | Rp 750 | - | create");
    EXPECT_TRUE(fab()->isVisible());
    EXPECT_EQ(fab()->text(), "Settlement (1)");
    clickItem(sheet, 2); // no id: shown, never selected
    EXPECT_EQ(selectionOf(sheet), "1 item dipilih | Rp 750 | - | create");
    EXPECT_EQ(sheet->model()->data(sheet->model()->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    auto *all = sheet->findChild<QCheckBox *>("sheetSelectAll");
    // Takes every line that has an id: 8800 + 750 + 10800 = 20350. The box counts as checked
    // although the fourth row is left out, and a second click clears the whole selection.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(selectionOf(sheet), "3 item dipilih | Rp 20.350 | all | create");
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(selectionOf(sheet), "0 item dipilih | Rp 0 | - | no create");
    EXPECT_FALSE(fab()->isVisible());
    clickItem(sheet, 0);
    clickItem(sheet, 1);
    // 8800 + 750 = 9550, the amount the form must show next.
    EXPECT_EQ(selectionOf(sheet), "2 item dipilih | Rp 9.550 | - | create");

    pressSheetButton(sheet, "sheetCreate");
    QPointer<ui::FormDialog> d = form("settlementForm");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel *>("formTitle")->text(), "Settlement — Bu Ani Catering");
    EXPECT_EQ(field<QLabel>(d, "settlementFormTotal")->text(), "Rp 9.550");
    EXPECT_EQ(field<QLineEdit>(d, "settlementDate")->text(), "2025-03-20");
    EXPECT_EQ(field<QComboBox>(d, "settlementMethod")->currentText(), "Tunai");
    EXPECT_EQ(field<QPlainTextEdit>(d, "settlementNotes")->placeholderText(), "Catatan tambahan (opsional)");
    EXPECT_EQ(d->submitButton()->text(), "Simpan Settlement");

    server.enqueue("POST", "purchases/consignment/settlements/create", FakeReply::json(Json{{"success", true}}));
    // Replaces the summary before the form is sent, so the reload that follows a success already
    // finds Bu Ani gone.
    server.on("GET", "purchases/consignment/summary",
              FakeReply::json(summaryReply(Json::array({supplierRow(6, "UD Darto", 77000)}), 77000)));
    submit(d);
    // The form may be hidden or already deleted at this point; the QPointer covers both.
    EXPECT_TRUE(waitFor([&] { return !d || !d->isVisible(); }));
    EXPECT_EQ(server.requestsTo("purchases/consignment/settlements/create").last().body,
              "supplier_id=5&sale_item_ids=11&sale_item_ids=12&settlement_date=2025-03-20&payment_method=cash&notes=");
    EXPECT_EQ(snackText(), "Settlement berhasil dibuat");
    EXPECT_TRUE(snackIs(QColor(0x16, 0xA3, 0x4A)));
    // The reload runs after the form has closed, so the cards are waited for before the selection
    // is checked.
    ASSERT_TRUE(waitFor([&] { return rowTexts("supplierCard", "supplierCardName") == QStringList{"UD Darto"}; }));
    EXPECT_EQ(s->state()->selectedIds().size(), 0);
    EXPECT_FALSE(s->state()->selectedSupplier());
    EXPECT_FALSE(fab()->isVisible());
    // One request from opening the screen and one after the settlement was created.
    EXPECT_EQ(server.requestsTo("purchases/consignment/settlements").size(), 2); // the history reloads too
}

// A refusal must lose nothing: the form stays open with its input, and the selection survives
// until another supplier is opened.
TEST_F(ConsignmentTest, ARefusedSettlementKeepsTheSelectionAndTheForm) {
    ConsignmentScreen *s = openWith(twoSuppliers());
    consignment::OpenItemsSheet *sheet = openSheet("Bu Ani Catering");
    // Row 3 is clicked before row 0, so the ids are expected as 13, 11: the order of the clicks,
    // not that of the list.
    clickItem(sheet, 3);
    clickItem(sheet, 0);
    // Closing the sheet keeps the selection; the floating button offers the form.
    pressSheetButton(sheet, "sheetClose");
    // Waits until the sheet is really deleted, so what follows shows that the selection lives
    // outside it.
    ASSERT_TRUE(waitFor([&] { return !window.findChild<consignment::OpenItemsSheet *>(); }));
    EXPECT_TRUE(fab()->isVisible());
    EXPECT_EQ(fab()->text(), "Settlement (2)");

    // Not on the history tab.
    QTest::mouseClick(find<QWidget>("segmentRiwayat"), Qt::LeftButton);
    EXPECT_EQ(s->tab(), "riwayat");
    EXPECT_FALSE(fab()->isVisible());
    QTest::mouseClick(find<QWidget>("segmentHutang"), Qt::LeftButton);
    // Changing tabs only hides the button; the two selected lines are still there on return.
    EXPECT_TRUE(fab()->isVisible());

    // Opens the form from the floating button, with no sheet on the screen.
    QTest::mouseClick(fab(), Qt::LeftButton);
    QPointer<ui::FormDialog> d = form("settlementForm");
    ui::chooseValue(field<QComboBox>(d, "settlementMethod"), "qris");
    QTest::keyClicks(field<QPlainTextEdit>(d, "settlementNotes"), "Dibayar & lunas");
    // The server refuses with 422 and names the line; the form shows this message as it stands.
    server.enqueue("POST", "purchases/consignment/settlements/create",
                   FakeReply::json(Json{{"status", "error"}, {"message", "Item sudah dibayar dalam settlement lain: 13"}}, 422));
    submit(d);
    EXPECT_TRUE(d && d->isVisible());
    EXPECT_EQ(d->errorText(), "Item sudah dibayar dalam settlement lain: 13");
    EXPECT_TRUE(snackIs(QColor(0xDC, 0x26, 0x26)));
    // The note "Dibayar & lunas" is sent with "&" as %26 and spaces as "+", so it remains one
    // value.
    EXPECT_EQ(server.requestsTo("purchases/consignment/settlements/create").last().body,
              "supplier_id=5&sale_item_ids=13&sale_item_ids=11&settlement_date=2025-03-20&payment_method=qris"
              "&notes=Dibayar+%26+lunas");
    // Still the same ids in the same order, so a second attempt would send the same lines.
    EXPECT_EQ(s->state()->selectedIds(), (QList<qint64>{13, 11}));
    EXPECT_EQ(field<QPlainTextEdit>(d, "settlementNotes")->toPlainText(), "Dibayar & lunas");
    d->reject();
    ASSERT_TRUE(waitFor([&] { return !d || !d->isVisible(); }));
    EXPECT_TRUE(fab()->isVisible());

    // Opening another supplier drops the first one's selection.
    sheet = openSheet("UD Darto");
    // The query shows that the sheet asked for the new supplier's lines and does not reuse the
    // earlier ones.
    EXPECT_EQ(server.requestsTo("purchases/consignment/open-items").last().query, "supplier_id=6");
    EXPECT_EQ(sheetText(sheet, "sheetCount"), "0 item dipilih");
    EXPECT_FALSE(fab()->isVisible());
    pressSheetButton(sheet, "sheetCancel");
}

// In the theme the sheet's one filled button is "Buat Settlement": "Batal" beside it stands
// on the sheet's ground, whether the other is enabled or not.
TEST_F(ConsignmentTest, TheSheetsCancelIsNoFilledButton) {
    // Applying the theme changes the whole application. Font, palette and style sheet are kept
    // here and put back at the end, so the tests that follow run with the look they started with.
    const QFont font = qApp->font();
    const QPalette palette = qApp->palette();
    const QString styleSheet = qApp->styleSheet();
    AppTheme::apply(AppTheme::lightTheme(), qApp);
    openWith(twoSuppliers());
    consignment::OpenItemsSheet *sheet = openSheet("Bu Ani Catering");
    ASSERT_NE(sheet, nullptr);
    // Lets the layout and the styles settle before the picture is taken.
    QApplication::processEvents();
    auto *cancel = sheet->findChild<QPushButton *>("sheetCancel");
    auto *create = sheet->findChild<QPushButton *>("sheetCreate");
    const QImage picture = sheet->grab().toImage();
    // Samples a point 6 pixels inside the button's left edge at half its height, mapped to the
    // sheet because the picture is of the sheet.
    const auto fillOf = [&](QWidget *b) { return picture.pixelColor(b->mapTo(sheet, QPoint(6, b->height() / 2))); };
    // The same distance outside the cancel button's left edge gives the colour of the sheet
    // itself.
    const QColor ground = picture.pixelColor(cancel->mapTo(sheet, QPoint(-6, cancel->height() / 2)));
    EXPECT_EQ(fillOf(cancel), ground);
    clickItem(sheet, 0);
    ASSERT_TRUE(create->isEnabled());
    // Needs a new picture: the first one was taken while the create button was still disabled.
    EXPECT_NE(sheet->grab().toImage().pixelColor(create->mapTo(sheet, QPoint(6, create->height() / 2))), ground);
    pressSheetButton(sheet, "sheetCancel");
    qApp->setFont(font);
    qApp->setPalette(palette);
    qApp->setStyleSheet(styleSheet);
}

TEST_F(ConsignmentTest, TheSheetsTitleEndsInAnEllipsisBeforeItsCloseButton) {
    // Long enough not to fit beside the close button. The trailing space is trimmed because the
    // name is later compared exactly with the tooltip.
    const QString name = QStringLiteral("Bu Ani Catering dan Kue Basah Tradisional Pondok ").repeated(3).trimmed();
    const std::string utf8 = name.toStdString();
    openWith(summaryReply(Json::array({supplierRow(5, utf8.c_str(), 36400, 3, "20")}), 36400, 1));
    consignment::OpenItemsSheet *sheet = openSheet(name);
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    auto *title = sheet->findChild<QLabel *>("sheetSupplierName");
    auto *close = sheet->findChild<QToolButton *>("sheetClose");
    ASSERT_TRUE(title && close);
    EXPECT_TRUE(title->property(ui::kElidesTextProperty).toBool()) << "cut without \"…\"";
    // Both positions are mapped to the sheet, so the title's right edge can be compared with the
    // left edge of the close button.
    EXPECT_LE(title->mapTo(sheet, QPoint(title->width(), 0)).x(), close->mapTo(sheet, QPoint()).x());
    // The tooltip holds the full name, which the shortened title no longer shows.
    EXPECT_EQ(title->toolTip(), name);
    pressSheetButton(sheet, "sheetCancel");
}

TEST_F(ConsignmentTest, AnEmptySummaryAndAFailedOpenItemsRequestShowTheirEmptyViews) {
    ConsignmentScreen *s = openWith(summaryReply(Json::array(), 0));
    EXPECT_EQ(find<QLabel>("summaryTotalPayable")->text(), "Rp 0");
    EXPECT_EQ(find<QLabel>("summaryTotalSuppliers")->text(), "0");
    EXPECT_TRUE(find<QWidget>("consignmentEmpty")->isVisible());
    EXPECT_EQ(find<QLabel>("consignmentEmptyText")->text(), "Tidak ada supplier dengan hutang konsinyasi");
    EXPECT_EQ(find<QLabel>("consignmentEmptyHint")->text(), "Semua settlement sudah terbayar");
    EXPECT_TRUE(rows("supplierCard").isEmpty());
    // Removes the first screen from the shared window; its widgets have the same object names as
    // those of the screen opened next.
    delete s;

    // Takes the place of the lines scripted in the set-up, so the sheet opens on a failed request.
    server.on("GET", "purchases/consignment/open-items", FakeReply::json(Json{{"status", "error"}, {"message", "x"}}, 500));
    openWith(twoSuppliers());
    consignment::OpenItemsSheet *sheet = openSheet("UD Darto");
    ASSERT_NE(sheet, nullptr);
    // The sheet shows a failed request in the same way as a supplier without open lines.
    EXPECT_TRUE(sheet->findChild<QLabel *>("sheetEmpty")->isVisible());
    EXPECT_EQ(sheetText(sheet, "sheetEmpty"), "Tidak ada item open");
    auto *all = sheet->findChild<QCheckBox *>("sheetSelectAll");
    // With no line to select, the box must not stay checked after the click.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(sheetText(sheet, "sheetCount"), "0 item dipilih");
    pressSheetButton(sheet, "sheetCancel");
}

TEST_F(ConsignmentTest, AFailedSummaryShowsTheErrorViewUntilALoadSucceeds) {
    // The first case shows the server's own message. The second has a supplier count of 3.5, which
    // is refused as a whole and not rounded, although the reply itself succeeded.
    const struct {
        FakeReply reply;
        const char *text;
    } cases[] = {
        {FakeReply::json(Json{{"status", "error"}, {"message", "Sesi habis"}}, 401), "Gagal memuat data: Sesi habis"},
        {FakeReply::json(summaryReply(Json::array({supplierRow(5, "A", 1)}), 1, 3.5)),
         "Gagal memuat data: jumlah supplier tidak valid (3.5)"},
    };
    for (const auto &c : cases) {
        server.on("GET", "purchases/consignment/summary", c.reply);
        ConsignmentScreen *s = openConsignment();
        EXPECT_TRUE(find<QWidget>("consignmentError")->isVisible());
        EXPECT_EQ(find<QLabel>("consignmentErrorText")->text(), c.text);
        // A failed load must not look like "no debts", so the empty view has to stay hidden.
        EXPECT_FALSE(find<QWidget>("consignmentEmpty")->isVisible());

        // The good reply is in place before the retry is clicked, so the same screen can recover
        // without being opened again.
        server.on("GET", "purchases/consignment/summary", FakeReply::json(twoSuppliers()));
        QTest::mouseClick(find<QPushButton>("consignmentRetry"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return rows("supplierCard").size() == 2; }));
        EXPECT_FALSE(find<QWidget>("consignmentError")->isVisible());
        // Deleted before the next case, so that lookups in the shared window find only one screen.
        delete s;
    }
}
