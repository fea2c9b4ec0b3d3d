// The PDF receipt read back with the poppler tools: its text, its fonts and its page.
#include "print_test_assets.h"

#include "services/print/desktop_print_service.h"
#include "services/print/print_assets.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds receipts with DesktopPrintService::buildReceiptPdf and judges the bytes from outside, by
// handing them to pdftotext, pdffonts and pdfinfo and matching what those print. SetUp skips the
// test when pdftotext or pdffonts is absent, then fills a temporary folder with fonts and points
// print_assets at it; TearDown resets that folder, so a test may switch it without touching the
// next one. cashReceipt supplies one two-item sale in which just the discount and the change vary,
// since these decide the optional rows. The logo and missing-font cases look at the raw bytes or
// the exception and run no tool.
class PdfReceiptTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
            GTEST_SKIP() << "poppler-utils are not installed";
        ASSERT_TRUE(print_test::fillAssets(assets));
        print_assets::setFolder(assets.path());
    }
    void TearDown() override { print_assets::setFolder(QString()); }

    // Runs a poppler tool on the document and gives its output.
    QString tool(const QString &program, const QByteArray &pdf, QStringList arguments) {
        const QString path = work.filePath(QStringLiteral("receipt.pdf"));
        QFile file(path);
        // A file that does not open and a short write both give an empty string, so the caller's
        // search for expected text fails.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
        // Closing flushes QFile's buffer; the tool is another process and could otherwise read a
        // truncated document.
        file.close();
        arguments << path;
        // pdftotext writes to a text file beside the PDF unless its second path is "-", which
        // sends the text to standard output.
        if (program == QStringLiteral("pdftotext")) arguments << QStringLiteral("-");
        QProcess p;
        p.start(program, arguments);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir assets;
    QTemporaryDir work;
};

// The total follows from the discount: 5000 off 25000 gives 20000. The change is not worked out
// from the 30000 paid, so a caller can pass 0 to get a receipt without that row.
ReceiptData cashReceipt(double discount, double change) {
    return ReceiptData(QStringLiteral("TRX/2026/001"), QDateTime(QDate(2026, 12, 14), QTime(8, 30)),
                       QStringLiteral("Budi Santoso"), QStringLiteral("Tunai"), 25000, discount, 25000 - discount,
                       30000, change,
                       {ReceiptItem(QStringLiteral("Nasi Goreng Spesial"), 2, 10000, 20000),
                        ReceiptItem(QStringLiteral("Air Mineral 600ml"), 1, 5000, 5000)});
}

TEST_F(PdfReceiptTest, TextOfEveryEntryReadsBack) {
    const QByteArray pdf = DesktopPrintService::buildReceiptPdf(cashReceipt(5000, 10000));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QString text = tool(QStringLiteral("pdftotext"), pdf, {QStringLiteral("-layout")});
    for (const char *expected : {"Brevolan", "VELMOR Brevolan", "14 Des 2026 08:30", "No: TRX/2026/001",
                                 "Kasir: Budi Santoso", "Nasi Goreng Spesial", "2 x Rp 10.000", "Rp 20.000", "Air Mineral 600ml",
                                 "1 x Rp 5.000", "Subtotal", "Rp 25.000", "Diskon", "-Rp 5.000", "TOTAL", "Rp 20.000",
                                 "Bayar (Tunai)", "Rp 30.000", "Kembalian", "Rp 10.000",
                                 "Terima kasih atas kunjungan Anda", "-- Layanan VELMOR Brevolan --"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
    // Entries come in their order.
    EXPECT_LT(text.indexOf(QStringLiteral("VELMOR Brevolan")), text.indexOf(QStringLiteral("No: ")));
    // indexOf is case-sensitive, so "TOTAL" cannot match inside "Subtotal".
    EXPECT_LT(text.indexOf(QStringLiteral("Subtotal")), text.indexOf(QStringLiteral("TOTAL")));
    EXPECT_LT(text.indexOf(QStringLiteral("Kembalian")), text.indexOf(QStringLiteral("Terima kasih")));
}

TEST_F(PdfReceiptTest, CardSaleHasNoDiscountOrChangeRow) {
    const QString text = tool(QStringLiteral("pdftotext"), DesktopPrintService::buildReceiptPdf(cashReceipt(0, 0)), {});
    // Guards the two absences below: an empty tool output would satisfy them but fails here.
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL")));
    EXPECT_FALSE(text.contains(QStringLiteral("Diskon")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kembalian")));
}

TEST_F(PdfReceiptTest, BothFontsAreEmbeddedAndThePageIs80mmWide) {
    const QByteArray pdf = DesktopPrintService::buildReceiptPdf(cashReceipt(0, 5000));
    const QStringList lines = tool(QStringLiteral("pdffonts"), pdf, {}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();   // header, rule, two fonts
    for (const QString &line : lines.mid(2)) {
        // Columns: name type encoding emb sub uni object ID
        const QStringList cols = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 7);
        // Counted from the end because a type such as "CID TrueType" splits into two fields. The
        // last five are emb, sub, uni and the two numbers of the object ID, so size - 5 is emb.
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << line.toStdString();
    }

    const QString info = tool(QStringLiteral("pdfinfo"), pdf, {});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // 80 mm / 25.4 * 72 = 226.77 points.
    EXPECT_NEAR(size.captured(1).toDouble(), 226.77, 0.5);
    EXPECT_GT(size.captured(2).toDouble(), 200.0);   // as tall as the content
    // The newline after the 1 keeps a count such as 10 from matching.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch()) << info.toStdString();
}

TEST_F(PdfReceiptTest, LogoIsOptional) {
    // Built before the folder is switched, so it still uses the fixture's assets, which hold no
    // logo.
    const QByteArray without = DesktopPrintService::buildReceiptPdf(cashReceipt(0, 0));
    QTemporaryDir withLogo;
    ASSERT_TRUE(print_test::fillAssets(withLogo, true));
    print_assets::setFolder(withLogo.path());
    const QByteArray with = DesktopPrintService::buildReceiptPdf(cashReceipt(0, 0));
    EXPECT_TRUE(with.contains("/Subtype /Image"));
    EXPECT_FALSE(without.contains("/Subtype /Image"));
}

TEST_F(PdfReceiptTest, MissingFontIsAnError) {
    QTemporaryDir empty;
    print_assets::setFolder(empty.path());
    // The folder exists but has no fonts in it, and the builder throws instead of giving a PDF in
    // some other font.
    EXPECT_THROW(DesktopPrintService::buildReceiptPdf(cashReceipt(0, 0)), std::runtime_error);
}

} // namespace
