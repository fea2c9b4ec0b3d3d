/*
 * Prints receipts without Bluetooth, either as a PDF in the system print dialog or on the USB
 * printer. printService() picks the output by the current USB state. For the PDF,
 * buildReceiptPdf() loads the fonts and logo, then runs one ReceiptLayout twice: the first pass
 * only measures, the page is cut to that height, and the second pass paints. Both passes must
 * advance through the same steps, or the content would no longer fit the page.
 */
#include "services/print/desktop_print_service.h"

#include "core/platform_access.h"
#include "services/print/escpos_receipts.h"
#include "services/print/print_assets.h"
#include "services/print/usb_print_service.h"

#include <platform/print_dialog.h>

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <exception>
#include <stdexcept>

namespace {

constexpr int kResolution = 720;            // device units per inch of the PDF writer
// 720 / 72 gives 10 device units to a point, so the 226.77 pt page is 2267.7 units wide.
constexpr double kUnitsPerPoint = kResolution / 72.0;
constexpr double kPageWidthPt = 226.77;     // 80 mm
constexpr double kMarginPt = 14.17;         // 5 mm

double pt(double points) { return points * kUnitsPerPoint; }

// Family name of a font file, registered once per file.
QString loadFontFamily(const QString &file) {
    // Keyed by file path. Failures are not stored, so a font that could not be loaded is tried
    // again on the next call.
    static QHash<QString, QString> loaded;
    const auto it = loaded.constFind(file);
    if (it != loaded.cend()) return it.value();
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) throw std::runtime_error("Cannot load the font " + file.toStdString());
    loaded.insert(file, families.first());
    return families.first();
}

// Regular and bold come from two different families, so choosing bold changes the family as well
// as the weight.
struct ReceiptFonts {
    QString regular;
    QString bold;

    QFont font(double points, bool isBold) const {
        QFont f(isBold ? bold : regular);
        f.setPointSizeF(points);
        f.setWeight(isBold ? QFont::Bold : QFont::Normal);
        f.setKerning(true);
        return f;
    }
};

// Lays the receipt out top to bottom; measures only while no painter is given.
class ReceiptLayout {
public:
    // Keeps references to the data, fonts and logo, which must outlive the layout. The usable
    // width is (226.77 - 2 * 14.17) * 10 = 1984.3 units; the margins themselves belong to the page
    // layout.
    ReceiptLayout(const ReceiptData &data, const ReceiptFonts &fonts, const QImage &logo, QPaintDevice *device)
        : m_data(data), m_fonts(fonts), m_logo(logo), m_device(device), m_width(pt(kPageWidthPt - 2 * kMarginPt)) {}

    // Returns the content height in device units. m_y starts at 0 again on each call, which lets
    // the same object measure first and paint afterwards.
    double run(QPainter *painter) {
        m_painter = painter;
        m_y = 0;
        const ReceiptData &d = m_data;
        if (!m_logo.isNull()) logo();
        gap(8);
        line(QStringLiteral("Brevolan"), 16, true, Qt::AlignHCenter);
        line(QStringLiteral("VELMOR Brevolan"), 10, false, Qt::AlignHCenter);
        gap(4);
        line(escpos_receipts::indonesianDate(d.dateTime), 9, false, Qt::AlignHCenter);
        rule();
        line(QStringLiteral("No: ") + d.saleCode, 9, false, Qt::AlignLeft);
        line(QStringLiteral("Kasir: ") + d.cashierName, 9, false, Qt::AlignLeft);
        rule();
        for (const ReceiptItem &item : d.items) {
            const QString detail = QString::number(item.quantity) + QStringLiteral(" x ") + receiptMoney(item.price);
            // The line break puts quantity and price below the name within one row, so the
            // subtotal stands beside the name at the top.
            row(item.name + QLatin1Char('\n') + detail, receiptMoney(item.subtotal), 9, false);
        }
        rule();
        row(QStringLiteral("Subtotal"), receiptMoney(d.subtotal), 9, false);
        if (d.discount > 0) row(QStringLiteral("Diskon"), QStringLiteral("-") + receiptMoney(d.discount), 9, false);
        row(QStringLiteral("TOTAL"), receiptMoney(d.total), 10, true);
        gap(4);
        row(QStringLiteral("Bayar (") + d.paymentLabel + QStringLiteral(")"), receiptMoney(d.amountPaid), 9, false);
        if (d.change > 0) row(QStringLiteral("Kembalian"), receiptMoney(d.change), 9, false);
        rule();
        gap(8);
        line(QStringLiteral("Terima kasih atas kunjungan Anda"), 9, false, Qt::AlignHCenter);
        line(QStringLiteral("-- Layanan VELMOR Brevolan --"), 8, false, Qt::AlignHCenter);
        return m_y;
    }

private:
    // Lets a long word without spaces break instead of running off the narrow paper. Measuring and
    // drawing share these flags, so both get the same line breaks.
    static constexpr int kWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;

    void gap(double points) { m_y += pt(points); }

    void logo() {
        // Fits the logo into a 60 pt square and keeps its proportions: an image of 200 x 100
        // pixels becomes 600 x 300 units. Smaller images are enlarged.
        const QSizeF size = QSizeF(m_logo.size()).scaled(QSizeF(pt(60), pt(60)), Qt::KeepAspectRatio);
        if (m_painter) m_painter->drawImage(QRectF((m_width - size.width()) / 2, m_y, size.width(), size.height()), m_logo);
        m_y += size.height();
    }

    void line(const QString &text, double points, bool bold, Qt::Alignment align) {
        const QFont f = m_fonts.font(points, bold);
        // Measured against the PDF writer, so the sizes are in the same units the painter uses
        // later.
        const QFontMetricsF fm(f, m_device);
        const int flags = static_cast<int>(align) | Qt::AlignTop | kWrap;
        // The box is far taller than a receipt, so only the width limits the text and the result
        // gives its wrapped height.
        const QRectF box = fm.boundingRect(QRectF(0, 0, m_width, 1e7), flags, text);
        // An empty text still takes up one line.
        const double height = std::max(box.height(), fm.height());
        if (m_painter) {
            m_painter->setFont(f);
            m_painter->drawText(QRectF(0, m_y, m_width, height), flags, text);
        }
        m_y += height;
    }

    void row(const QString &label, const QString &amount, double points, bool bold) {
        const QFont f = m_fonts.font(points, bold);
        const QFontMetricsF fm(f, m_device);
        // The amount gets the width it needs, but at most half the line; a longer one wraps. An
        // amount 300 units wide leaves the label 1984.3 - 300 - 40 = 1644.3 units, the 40 being
        // the gap between them.
        const double amountWidth = std::min(fm.horizontalAdvance(amount), m_width / 2);
        const double labelWidth = std::max(pt(20), m_width - amountWidth - pt(4));
        const int labelFlags = Qt::AlignLeft | Qt::AlignTop | kWrap;
        const int amountFlags = Qt::AlignRight | Qt::AlignTop | kWrap;
        const QRectF labelBox = fm.boundingRect(QRectF(0, 0, labelWidth, 1e7), labelFlags, label);
        // The extra unit keeps rounding from wrapping an amount that just fits; the drawing
        // rectangle below has the same extra unit.
        const QRectF amountBox = fm.boundingRect(QRectF(0, 0, amountWidth + 1, 1e7), amountFlags, amount);
        // The tallest part sets the row height, so a wrapped label pushes the next row down.
        const double height = std::max({labelBox.height(), amountBox.height(), fm.height()});
        if (m_painter) {
            m_painter->setFont(f);
            m_painter->drawText(QRectF(0, m_y, labelWidth, height), labelFlags, label);
            m_painter->drawText(QRectF(m_width - amountWidth - 1, m_y, amountWidth + 1, height), amountFlags, amount);
        }
        m_y += height;
    }

    // Moves on by 6.5 pt, or 65 units, whether or not a painter is there to draw the line.
    void rule() {
        m_y += pt(3);
        if (m_painter) {
            QPen pen(Qt::black);
            pen.setWidthF(pt(0.5));
            m_painter->setPen(pen);
            m_painter->drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
        }
        m_y += pt(3.5);
    }

    const ReceiptData &m_data;
    const ReceiptFonts &m_fonts;
    const QImage &m_logo;
    QPaintDevice *m_device;
    QPainter *m_painter = nullptr;
    double m_width;
    double m_y = 0;
};

} // namespace

QByteArray DesktopPrintService::buildReceiptPdf(const ReceiptData &data) {
    ReceiptFonts fonts;
    fonts.regular = loadFontFamily(print_assets::path(QStringLiteral("fonts/ABeeZee-Regular.ttf")));
    fonts.bold = loadFontFamily(print_assets::path(QStringLiteral("fonts/NotoSans-Bold.ttf")));
    const QImage logo = print_assets::loadImage(print_assets::path(QStringLiteral("img/logo.png")));

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setCreator(QStringLiteral("Brevolan"));
    writer.setTitle(QStringLiteral("Struk-") + data.saleCode);

    ReceiptLayout layout(data, fonts, logo, &writer);
    // The measuring pass has to come before the painter starts, because the page size depends on
    // its result. Dividing by 10 turns units into points.
    const double contentHeight = layout.run(nullptr) / kUnitsPerPoint;
    // Content 300 pt high gives a page of 300 + 28.34 = 328.34 pt. ExactMatch keeps Qt from
    // replacing this size with a similar standard one.
    const QPageSize page(QSizeF(kPageWidthPt, contentHeight + 2 * kMarginPt), QPageSize::Point,
                         QStringLiteral("Receipt 80 mm"), QPageSize::ExactMatch);
    // The margins move the painter's origin to the content area, so the layout can count from 0,
    // 0.
    writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait,
                                     QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) throw std::runtime_error("Cannot start the PDF receipt");
    painter.setPen(Qt::black);
    layout.run(&painter);
    // Ending the painter completes the PDF in the buffer, so it must happen before the bytes are
    // checked and returned.
    painter.end();
    buffer.close();
    if (pdf.isEmpty()) throw std::runtime_error("The PDF receipt is empty");
    return pdf;
}

QString DesktopPrintService::jobName(const QString &saleCode) {
    QString name = QStringLiteral("Struk-") + saleCode;
    // Replaces one character by one, so the length stays the same: sale code "A/12:3" gives
    // "Struk-A-12-3".
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c)) c = QLatin1Char('-');
    }
    return name;
}

QCoro::Task<bool> DesktopPrintService::printReceipt(ReceiptData data) {
    // Without a print dialog the call ends before any PDF is made.
    platform::PrintDialog *dialog = platform::services().printing;
    if (!dialog) co_return false;
    QByteArray pdf;
    try {
        pdf = buildReceiptPdf(data);
    } catch (const std::exception &) {
        co_return false;
    }
    try {
        co_return co_await dialog->printPdf(jobName(data.saleCode), std::move(pdf));
    } catch (const std::exception &) {
    }
    co_return false;
}

QCoro::Task<bool> DesktopThermalPrintService::printReceipt(ReceiptData data) {
    // Tested again here, since the printer may have gone since printService() chose this class.
    if (!UsbPrintService::instance().connected()) co_return false;
    co_return co_await UsbPrintService::instance().printReceipt(std::move(data));
}

std::unique_ptr<BasePrintService> printService() {
    if (UsbPrintService::instance().connected()) return std::make_unique<DesktopThermalPrintService>();
    return std::make_unique<DesktopPrintService>();
}
