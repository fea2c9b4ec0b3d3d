// ESC/POS bytes of the thermal receipts, written out command by command.
#include "services/print/escpos_builder.h"
#include "services/print/escpos_receipts.h"
#include "services/print/receipt_data.h"

#include <QImage>
#include <gtest/gtest.h>

#include "escpos_bytes.h"

namespace {

using namespace escpos_bytes;

// Three characters longer than the 27 that the USB name column holds, yet short enough for one
// full-width row of 47, so the USB receipt has to wrap it and the Bluetooth one does not.
const QString kLongName = QStringLiteral("Nasi Goreng Spesial Telur Dua!");   // 30 characters

// The total argument also serves as the subtotal and as the item's subtotal, while unit price,
// payment and change stay fixed. With another total the figures no longer add up, which does no
// harm because the receipts print amounts as given.
ReceiptData cashSale(double total = 25000) {
    return ReceiptData(QStringLiteral("S-001"), QDateTime(QDate(2026, 12, 14), QTime(8, 30)), QStringLiteral("Budi"),
                       QStringLiteral("Tunai"), total, 0, total, 30000, 5000,
                       {ReceiptItem(kLongName, 2, 12500, total)});
}

TEST(ReceiptMoney, RupiahWithDotsAndNoDecimals) {
    EXPECT_EQ(receiptMoney(25000), QStringLiteral("Rp 25.000"));
    // Cents are rounded to the nearest rupiah, not cut off: 1234567.6 becomes 1.234.568.
    EXPECT_EQ(receiptMoney(1234567.6), QStringLiteral("Rp 1.234.568"));
    EXPECT_EQ(receiptMoney(0), QStringLiteral("Rp 0"));
    // The minus goes before "Rp", the same form that the discount row prints.
    EXPECT_EQ(receiptMoney(-5000), QStringLiteral("-Rp 5.000"));
}

// Styles are remembered between rows, so alignment, bold and size appear in the expected bytes
// only where they change, while each row repeats its position and FS. Leaving out or adding one
// style command shifts the expectation of the rows after it. Right-aligned text ends at dot 570
// with 12 dots a character: "Rp 25.000" has 9 characters and starts at 570 - 108 = 462, "Rp 5.000"
// has 8 and starts at 474.
TEST(EscPosUsbReceipt, GoldenBytesWithOverflowingNameAndNoCut) {
    // The split into 27 and 3 characters below is built on this length, so the test stops here if
    // the name is ever changed to another length.
    ASSERT_EQ(kLongName.size(), 30);
    QByteArray want = RESET;
    want += pos(0) + align(1) + bold(true) + size(0x11) + FS + "Brevolan" + LF;
    want += pos(0) + bold(false) + size(0x00) + FS + "VELMOR Brevolan" + LF;
    want += pos(0) + FS + "14 Des 2026 08:30" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + FS + "No: S-001" + LF;
    want += pos(0) + FS + "Kasir: Budi" + LF;
    want += pos(0) + FS + dashes() + LF;
    // Name column (7, room 27) beside the subtotal (5, right); the last 3 letters follow below.
    want += pos(0) + FS + kLongName.left(27).toLatin1() + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    // The subtotal column has no text left on the continuation row but still sends its position
    // and alignment. Zero characters put it at 570 itself, and the row after it must switch back
    // to left.
    want += pos(0) + align(0) + FS + kLongName.mid(27).toLatin1() + pos(570) + align(2) + FS + LF;
    want += pos(0) + align(0) + FS + "  2 x Rp 12.500" + LF;
    want += pos(0) + FS + dashes() + LF;
    want += pos(0) + FS + "Subtotal" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    // Size 0x01 doubles the height only, so characters stay 12 dots wide and the amount still
    // starts at 462.
    want += pos(0) + align(0) + bold(true) + size(0x01) + FS + "TOTAL" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    // This empty row carries the return to normal weight and size, so the payment row below needs
    // no style commands.
    want += pos(0) + align(0) + bold(false) + size(0x00) + FS + LF;
    want += pos(0) + FS + "Bayar (Tunai)" + pos(462) + align(2) + FS + "Rp 30.000" + LF;
    want += pos(0) + align(0) + FS + "Kembalian" + pos(474) + align(2) + FS + "Rp 5.000" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    // A feed leaves the remembered styles alone: the next row sends just its change to centre.
    want += feed(1);
    want += pos(0) + align(1) + FS + "Terima kasih atas kunjungan Anda" + LF;
    want += pos(0) + FS + "-- Layanan VELMOR Brevolan --" + LF;
    want += feed(3);

    const QByteArray got = escpos_receipts::usbReceipt(cashSale());
    EXPECT_EQ(show(got), show(want));
    EXPECT_FALSE(got.contains(bytes({0x1D, 0x56})));   // GS V, the paper cut
}

// Differs from the USB layout in more than the date: a space before the colon in "No :", the item
// name on its own line, dashes in place of the blank row after the total, and no feed before the
// thanks.
TEST(EscPosBluetoothReceipt, GoldenBytesWithEnglishDateAndDoubleWidthTotal) {
    QByteArray want = RESET;
    want += pos(0) + align(1) + bold(true) + size(0x11) + FS + "Brevolan" + LF;
    want += pos(0) + bold(false) + size(0x00) + FS + "VELMOR Brevolan" + LF;
    want += pos(0) + FS + "14 Dec 2026 08:30" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + FS + "No : S-001" + LF;
    want += pos(0) + FS + "Kasir: Budi" + LF;
    want += pos(0) + FS + dashes() + LF;
    // The whole name on a bold line of its own, then quantity (7) and subtotal (5).
    want += pos(0) + bold(true) + FS + kLongName.toLatin1() + LF;
    // Bold was switched on for the name alone and goes off here, before the quantity. The subtotal
    // shares this row instead of standing beside the name.
    want += pos(0) + bold(false) + FS + "  2 x Rp 12.500" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + FS + "Subtotal" + pos(462) + align(2) + FS + "Rp 25.000" + LF;
    // Double width: 24 dots a character, so 9 characters end at 570 from 354.
    want += pos(0) + align(0) + bold(true) + size(0x11) + FS + "TOTAL" + pos(354) + align(2) + FS + "Rp 25.000" + LF;
    // With no blank row after the total, the dashes themselves bring back normal weight and size;
    // otherwise 48 dashes would print at double width.
    want += pos(0) + align(0) + bold(false) + size(0x00) + FS + dashes() + LF;
    want += pos(0) + FS + "Bayar (Tunai)" + pos(462) + align(2) + FS + "Rp 30.000" + LF;
    want += pos(0) + align(0) + FS + "Kembalian" + pos(474) + align(2) + FS + "Rp 5.000" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + align(1) + FS + "Terima kasih atas kunjungan Anda" + LF;
    want += pos(0) + FS + "-- Layanan VELMOR Brevolan --" + LF;
    want += feed(3);

    EXPECT_EQ(show(escpos_receipts::bluetoothReceipt(cashSale())), show(want));
}

// A wrapped amount is right-aligned piece by piece: 11 characters of 24 dots start at 570 - 264 =
// 306, and the single one left over starts at 570 - 24 = 546. The second row repeats the empty
// label column but not bold or size, which have not changed.
TEST(EscPosBluetoothReceipt, MillionRupiahTotalOverflowsTheDoubleWidthColumn) {
    const QByteArray got = escpos_receipts::bluetoothReceipt(cashSale(1234567));
    // "Rp 1.234.567" is 12 characters; the column holds 11 at double width.
    const QByteArray totalRow = pos(0) + align(0) + bold(true) + size(0x11) + FS + "TOTAL" + pos(306) + align(2) + FS +
                                "Rp 1.234.56" + LF + pos(0) + align(0) + FS + pos(546) + align(2) + FS + "7" + LF;
    EXPECT_TRUE(got.contains(totalRow)) << show(got);
}

// Both sales are paid exactly, so neither has change; they differ in the discount, 0 against 5000.
TEST(EscPosReceipts, DiscountAndChangeRowsOnlyWhenAboveZero) {
    const ReceiptData card(QStringLiteral("S-002"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("Ani"),
                           QStringLiteral("Tabungan RFID"), 20000, 0, 20000, 20000, 0,
                           {ReceiptItem(QStringLiteral("Teh"), 4, 5000, 20000)});
    const ReceiptData discounted(QStringLiteral("S-003"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("Ani"),
                                 QStringLiteral("Tunai"), 20000, 5000, 15000, 15000, 0,
                                 {ReceiptItem(QStringLiteral("Teh"), 4, 5000, 20000)});
    for (const QByteArray &b : {escpos_receipts::usbReceipt(card), escpos_receipts::bluetoothReceipt(card)}) {
        EXPECT_FALSE(b.contains("Diskon"));
        EXPECT_FALSE(b.contains("Kembalian"));
        EXPECT_TRUE(b.contains("Bayar (Tabungan RFID)"));
    }
    const QByteArray usb = escpos_receipts::usbReceipt(discounted);
    // The discount is stored as a positive 5000 and gets its minus when printed. Its 9 characters
    // start at 462, and the label needs a switch to left because the subtotal row ended
    // right-aligned.
    EXPECT_TRUE(usb.contains(pos(0) + align(0) + FS + "Diskon" + pos(462) + align(2) + FS + "-Rp 5.000" + LF)) << show(usb);
    EXPECT_TRUE(escpos_receipts::bluetoothReceipt(discounted).contains("-Rp 5.000"));
}

// The figures disagree on purpose: 3 x 5000 is 15000, but the item says 9000, and that is the
// amount to print.
TEST(EscPosReceipts, ItemSubtotalIsPrintedAsGivenNotRecomputed) {
    const ReceiptData d(QStringLiteral("S-4"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("Ani"),
                        QStringLiteral("Tunai"), 9000, 0, 9000, 9000, 0, {ReceiptItem(QStringLiteral("Roti"), 3, 5000, 9000)});
    EXPECT_TRUE(escpos_receipts::usbReceipt(d).contains("Rp 9.000"));
    EXPECT_FALSE(escpos_receipts::usbReceipt(d).contains("Rp 15.000"));
}

TEST(EscPosBuilder, TextOutsideLatin1IsReplacedNotFatal) {
    // The emoji takes two UTF-16 units in a QString but must give a single question mark.
    EXPECT_EQ(EscPosBuilder::encode(QStringLiteral("Kopi \U0001F375 enak")), QByteArray("Kopi ? enak"));
    EXPECT_EQ(EscPosBuilder::encode(QString::fromUtf8("it\u2019s \u00B4x\u00B4 \u00BBok\u00A0\u2022")), QByteArray("it's 'x' \"ok ."));
    // A letter followed by a combining accent is composed before conversion, so "e" plus U+0301
    // becomes the one byte E9 and not "e?".
    EXPECT_EQ(EscPosBuilder::encode(QString::fromUtf8("Cafe\u0301 \u00E9")), QByteArray("Caf\xE9 \xE9"));
    // Letters without a Latin-1 form become "?" and do not fall back to their base letter. The
    // literal is split after \xF3 because the "d" would otherwise be read as another hex digit.
    EXPECT_EQ(EscPosBuilder::encode(QString::fromUtf8("\u0141\u00F3d\u017A")), QByteArray("?\xF3" "d?"));
    // Printer commands hidden in a product name never reach the printer.
    EXPECT_EQ(EscPosBuilder::encode(QStringLiteral("A\x1B" "d\x1D" "V\x00" "B\nC")), QByteArray("A?d?V?B C", 9));

    const ReceiptData d(QStringLiteral("S-5"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("Ani"),
                        QStringLiteral("Tunai"), 5000, 0, 5000, 5000, 0,
                        {ReceiptItem(QStringLiteral("Es Teh \U0001F9CA"), 1, 5000, 5000)});
    EXPECT_TRUE(escpos_receipts::usbReceipt(d).contains("Es Teh ?"));
    EXPECT_TRUE(escpos_receipts::bluetoothReceipt(d).contains("Es Teh ?"));
}

// Texts from the server are cut to what a receipt prints when the receipt is made, before
// anything normalises or wraps them: the USB rows take the cut name 27 characters at a time,
// the Bluetooth line takes it whole, and a character outside the first plane is never split.
TEST(EscPosReceipts, TextsFromTheServerAreCutToWhatAReceiptPrints) {
    const QString marks = QStringLiteral("TRX-1") + QString(100000, QChar(0x0301));
    const QString longName = QString(1600000, QLatin1Char('z'));
    // The emoji's two units lie on either side of the limit, so a plain cut at the limit would
    // leave half a character. The whole emoji has to go, which makes the name one shorter than the
    // limit.
    const QString emojiAtTheCut = QString(kMaxReceiptNameChars - 1, QLatin1Char('a')) + QStringLiteral("\U0001F375");
    const ReceiptData d(marks, QDateTime(QDate(2026, 1, 2), QTime(9, 0)), longName, QStringLiteral("Tunai"), 5000, 0, 5000,
                        5000, 0, {ReceiptItem(longName, 1, 5000, 5000), ReceiptItem(emojiAtTheCut, 1, 0, 0)});
    EXPECT_EQ(d.saleCode, marks.left(kMaxReceiptFieldChars));
    EXPECT_EQ(d.cashierName.size(), kMaxReceiptFieldChars);
    EXPECT_EQ(d.items[0].name.size(), kMaxReceiptNameChars);
    EXPECT_EQ(d.items[1].name, emojiAtTheCut.left(kMaxReceiptNameChars - 1));

    const QByteArray usb = escpos_receipts::usbReceipt(d);
    // The marks compose with nothing ("1" has no accented form): each prints as "?".
    EXPECT_TRUE(usb.contains(pos(0) + FS + "No: TRX-1" + QByteArray(kMaxReceiptFieldChars - 5, '?') + LF));
    // Nothing else on the receipt contains a "z", so the count shows that both texts were cut,
    // however their rows wrap.
    EXPECT_EQ(usb.count('z'), kMaxReceiptFieldChars + kMaxReceiptNameChars); // the cashier's line, the name's rows
    const QByteArray nameRows = pos(0) + FS + QByteArray(27, 'z') + pos(474) + align(2) + FS + "Rp 5.000" + LF;
    EXPECT_TRUE(usb.contains(nameRows));
    // The last row holds what remains after full rows of 27, which assumes that the name limit is
    // not a multiple of 27.
    EXPECT_TRUE(usb.contains(pos(0) + align(0) + FS + QByteArray(kMaxReceiptNameChars % 27, 'z') + pos(570) + align(2) + FS + LF));
    const QByteArray bluetooth = escpos_receipts::bluetoothReceipt(d);
    // The name is expected unbroken between FS and the line feed, which holds only while the name
    // limit fits a row of 47.
    EXPECT_TRUE(bluetooth.contains(FS + QByteArray(kMaxReceiptNameChars, 'z') + LF));
    EXPECT_TRUE(bluetooth.contains(FS + QByteArray(kMaxReceiptNameChars - 1, 'a') + LF));
}

TEST(EscPosBuilder, FullWidthRowLongerThan47ContinuesOnTheNextLine) {
    EscPosBuilder p;
    const QString text = QString(50, QLatin1Char('x'));
    const QByteArray got = p.row({{text, 12, {}}});
    EXPECT_EQ(show(got), show(pos(0) + FS + QByteArray(47, 'x') + LF + pos(0) + FS + "xxx" + LF));
}

TEST(EscPosBuilder, CentredColumnAndStylesSentOnlyOnChange) {
    EscPosBuilder p;
    // Column 6..11 centred: start 287, end 575, (575 - 5 - 287) / 2 = 141.5, minus 2 characters x 6.
    const QByteArray got = p.row({{QStringLiteral("a"), 6, {}}, {QStringLiteral("bc"), 6, {PosAlign::Center}}});
    // 287 + 141.5 - 12 = 416.5, rounded up to 417. The first column sends no alignment because a
    // new builder starts out left-aligned.
    EXPECT_EQ(show(got), show(pos(0) + FS + "a" + pos(417) + align(1) + FS + "bc" + LF));
    EXPECT_EQ(show(p.text(QStringLiteral("x"), {PosAlign::Center})), show(pos(0) + FS + "x" + LF));
    // Room is the column's width in dots, less a gap of 5, divided by the character width and
    // rounded down: columns 0 to 6 end at 335, and (335 - 5) / 12 gives 27. At double width the
    // divisor is 24, so (570 - 287) / 24 gives 11.
    EXPECT_EQ(EscPosBuilder::columnRoom(0, 7, 1), 27);
    EXPECT_EQ(EscPosBuilder::columnRoom(7, 5, 1), 19);
    EXPECT_EQ(EscPosBuilder::columnRoom(0, 12, 1), 47);
    EXPECT_EQ(EscPosBuilder::columnRoom(8, 4, 1), 15);
    EXPECT_EQ(EscPosBuilder::columnRoom(6, 6, 2), 11);
    // The widths of a row must add up to 12; a lone column of 5 is rejected with an exception.
    EXPECT_THROW(p.row({{QStringLiteral("a"), 5, {}}}), std::invalid_argument);
}

TEST(EscPosBuilder, LogoIsACentredBitImageIn24DotBands) {
    QImage img(2, 3, QImage::Format_ARGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));        // top-left: prints
    img.setPixel(1, 2, qRgb(100, 100, 100));  // darker than mid-grey: prints
    img.setPixel(1, 1, qRgb(200, 200, 200));  // lighter: paper
    EscPosBuilder p;
    // Line spacing is set to zero so that bands meet without a gap, and ESC 2 restores the default
    // after the last one.
    QByteArray want = align(1) + FS + bytes({0x1B, 0x33, 0x00});
    // Each image column is sent as three bytes, top dot in the highest bit. Column 0 has its dot
    // in row 0, giving 0x80; column 1 has it in row 2, giving 0x20. The rows below the image's
    // third are padded with blanks.
    want += bytes({0x1B, 0x2A, 0x21, 2, 0}) + bytes({0x80, 0, 0}) + bytes({0x20, 0, 0}) + LF;
    want += bytes({0x1B, 0x32});
    EXPECT_EQ(show(p.image(img)), show(want));
    // Afterwards the remembered alignment is centre.
    EXPECT_EQ(show(p.text(QStringLiteral("x"), {PosAlign::Center})), show(pos(0) + FS + "x" + LF));

    QImage band(1, 24, QImage::Format_ARGB32);
    band.fill(Qt::black);
    const QByteArray twoBands = EscPosBuilder().image(band);
    EXPECT_EQ(twoBands.count(bytes({0x1B, 0x2A, 0x21, 1, 0})), 2);   // a full blank band is added
    EXPECT_TRUE(twoBands.contains(bytes({0x1B, 0x2A, 0x21, 1, 0, 0xFF, 0xFF, 0xFF, 0x0A, 0x1B, 0x2A, 0x21, 1, 0, 0, 0, 0, 0x0A})));

    const ReceiptData d(QStringLiteral("S-6"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("Ani"),
                        QStringLiteral("Tunai"), 1, 0, 1, 1, 0, {});
    // The logo comes right after the reset and before the shop name; without an image the receipt
    // starts with the header and no bit-image commands.
    EXPECT_TRUE(escpos_receipts::bluetoothReceipt(d, img).startsWith(RESET + align(1) + FS + bytes({0x1B, 0x33, 0x00})));
    EXPECT_TRUE(escpos_receipts::bluetoothReceipt(d).startsWith(RESET + pos(0) + align(1) + bold(true)));
}

TEST(EscPosTestPages, UsbAndBluetoothTexts) {
    const QDateTime now(QDate(2026, 12, 14), QTime(17, 5));
    QByteArray want = RESET;
    want += pos(0) + align(1) + bold(true) + size(0x11) + FS + "Brevolan" + LF;
    want += pos(0) + bold(false) + size(0x00) + FS + "Uji Cetak USB" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    want += pos(0) + align(1) + FS + "Printer USB berhasil terhubung!" + LF;
    want += pos(0) + FS + "14 Dec 2026 17:05" + LF;
    want += pos(0) + align(0) + FS + dashes() + LF;
    // The second line feed is a bare one, without the position and FS that a row of its own would
    // send.
    want += pos(0) + align(1) + FS + "Terima kasih" + LF + LF;
    want += feed(3);
    EXPECT_EQ(show(escpos_receipts::usbTestPage(now)), show(want));

    const QByteArray bt = escpos_receipts::bluetoothTestPage(now);
    EXPECT_TRUE(bt.contains("Uji Cetak Printer"));
    EXPECT_TRUE(bt.contains("Printer berhasil terhubung!"));
    EXPECT_TRUE(bt.contains("14 Dec 2026 17:05"));
}

} // namespace
