/*
 * Turns a signed cash difference into a coloured verdict and asks for a final yes or no in a
 * dialog built by hand. confirm() works out the expected cash once, stacks caption and value rows
 * through modalRow(), passes counted minus expected to verdict() and paints the answer as the
 * banner. It then suspends on the dialog until one of the two buttons ends the wait with a dialog
 * result, which becomes the coroutine's bool. The figures are only displayed here; closing the
 * shift is left to the caller that awaits the answer.
 */
#include "screens/shift/shift_close_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/ui/dialogs.h"
#include "core/ui/icons.h"
#include "core/utils/formatters.h"
#include "screens/finance/finance_ui.h"

using namespace finance_ui;

namespace shift_close {

// The finite test has to come first. Comparisons with NaN are false, so a NaN would fall past both
// tests below and be reported as short, and a positive infinity would be reported as over.
Verdict verdict(double difference) {
    // An amount that overflowed (or came as no number) leaves the difference unknown: it is
    // neither balanced nor short nor over.
    if (!std::isfinite(difference))
        return {QStringLiteral("unknown"), kGrey, QStringLiteral("Selisih tidak dapat dihitung"),
                QStringLiteral("Saldo sistem tidak terbaca. Hitung ulang secara manual sebelum menutup shift.")};
    // The tolerance absorbs the rounding of binary fractions: 0.1 + 0.2 - 0.3 leaves about
    // 5.6e-17, which must count as balanced. The detail stays empty, and confirm() hides its label
    // for that.
    if (std::fabs(difference) < 0.01) return {QStringLiteral("balanced"), kGreen, QStringLiteral("Saldo sesuai. Siap untuk audit."), {}};
    if (difference >= 0.01)
        return {QStringLiteral("over"), kOrange, QStringLiteral("Selisih Lebih: ") + Formatters::currency(difference),
                QStringLiteral("Uang tunai lebih dari yang seharusnya. Pastikan tidak ada kesalahan.")};
    // Only differences of -0.01 or less get here. The title already says which way the cash is
    // off, so the amount is shown without its sign: -12500 is formatted as 12500.
    return {QStringLiteral("short"), kRed, QStringLiteral("Selisih Kurang: ") + Formatters::currency(std::fabs(difference)),
            QStringLiteral("Uang tunai kurang dari yang seharusnya. Periksa kembali sebelum menutup shift.")};
}

namespace {

QFrame *line(QWidget *parent) {
    auto *l = new QFrame(parent);
    l->setFixedHeight(1);
    l->setStyleSheet(QStringLiteral("background: palette(mid); border: none;"));
    return l;
}

// One row: the label at the left, the value at the right end; a bold row's value is heavier
// and takes its own colour. A text value (a code, a time as the server sent it) gives way to
// its caption with an ellipsis.
QWidget *modalRow(const QString &key, const QString &caption, const QString &value, const QColor &valueColor,
                  bool bold, QWidget *parent, bool textValue = false) {
    // `key` goes into the object names of both the row and its value, so it must be unique within
    // the dialog.
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("closeRow_") + key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->addWidget(label(caption, row, 13, bold, kMuted));
    layout->addStretch(1);
    // A bold row without a colour of its own takes the theme's title colour.
    const int size = bold ? 15 : 13;
    // `valueColor` counts for bold rows alone; a plain row is muted whatever colour the caller
    // passes.
    const QColor color = bold ? valueColor : kMuted;
    QLabel *v = textValue ? elidedLabel(value, row, size, bold, color) : label(value, row, size, bold, color);
    // An invalid QColor is how a caller asks for the title colour, as the expected cash row does
    // with QColor().
    if (bold && !valueColor.isValid()) asTitle(v);
    v->setObjectName(QStringLiteral("closeValue_") + key);
    layout->addWidget(v);
    return row;
}

} // namespace

QCoro::Task<bool> confirm(QWidget *parent, const ShiftFigures &figures, double countedCash, bool showSales) {
    // The dialog is a child of `parent` and can be destroyed with it while this coroutine is
    // suspended. The QPointer then turns null instead of dangling.
    QPointer<LockedDialog> dialog = new LockedDialog(parent);
    dialog->setObjectName(QStringLiteral("shiftCloseDialog"));
    dialog->setWindowTitle(QStringLiteral("Konfirmasi Tutup Shift"));
    dialog->setMaximumWidth(440);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *icon = ui::iconLabel(QStringLiteral("logout"), 22, dialog, kRed);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    // The radius is half of the fixed 44 pixel side, which makes the square a circle.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px; color: %2;")
                            .arg(rgba(withAlpha(kRed, 0.12)), kRed.name()));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = label(QStringLiteral("Konfirmasi Tutup Shift"), dialog, 17, true);
    title->setObjectName(QStringLiteral("closeTitle"));
    titles->addWidget(title);
    titles->addWidget(label(QStringLiteral("Pastikan saldo akhir sudah sesuai"), dialog, 12, false, kGrey));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addWidget(line(dialog));

    const QString opened = figures.openedAt.isEmpty() ? QStringLiteral("-") : ShiftScreen::timeText(figures.openedAt);
    // Computed once, so the row that shows the expected cash and the verdict on the difference
    // rest on the same number.
    const double expected = figures.expectedCash();
    layout->addWidget(modalRow(QStringLiteral("shift"), QStringLiteral("Shift"), figures.shiftCode, kMuted, false, dialog, true));
    layout->addWidget(modalRow(QStringLiteral("opened"), QStringLiteral("Dibuka"), opened, kMuted, false, dialog, true));
    layout->addWidget(modalRow(QStringLiteral("opening"), QStringLiteral("Saldo Awal"),
                               Formatters::currency(figures.openingCash), kMuted, false, dialog));
    if (showSales)
        layout->addWidget(modalRow(QStringLiteral("sales"), QStringLiteral("Total Penjualan"),
                                   Formatters::currency(figures.totalSales), kMuted, false, dialog));
    layout->addWidget(modalRow(QStringLiteral("count"), QStringLiteral("Jumlah Transaksi"),
                               QString::number(figures.trxCount), kMuted, false, dialog));
    layout->addWidget(modalRow(QStringLiteral("expected"), QStringLiteral("Saldo Akhir (Sistem)"),
                               Formatters::currency(expected), QColor(), true, dialog));
    layout->addWidget(line(dialog));
    layout->addWidget(modalRow(QStringLiteral("counted"), QStringLiteral("Saldo Akhir Aktual"),
                               Formatters::currency(countedCash), kAccent, true, dialog));

    // Counted minus expected, in that order: 500000 counted against 512500 expected gives -12500,
    // a shortage. Swapping the operands would exchange over and short.
    const Verdict v = verdict(countedCash - expected);
    auto *banner = new QFrame(dialog);
    banner->setObjectName(QStringLiteral("closeBanner"));
    banner->setProperty("tone", v.tone);
    banner->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the banner because QLabel derives from QFrame: a bare QFrame rule would
    // also draw the border and fill around the two labels inside.
    banner->setStyleSheet(QStringLiteral("QFrame#closeBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(rgba(withAlpha(v.color, 0.10)), rgba(withAlpha(v.color, 0.35))));
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(12, 10, 12, 10);
    bannerLayout->setSpacing(4);
    auto *bannerTitle = label(v.title, banner, 13, true, v.color);
    bannerTitle->setObjectName(QStringLiteral("closeBannerTitle"));
    bannerLayout->addWidget(bannerTitle);
    auto *bannerDetail = label(v.detail, banner, 12, false, v.color);
    bannerDetail->setObjectName(QStringLiteral("closeBannerDetail"));
    bannerDetail->setWordWrap(true);
    // A hidden label takes no room in the layout, so a balanced banner shrinks to its title.
    bannerDetail->setVisible(!v.detail.isEmpty());
    bannerLayout->addWidget(bannerDetail);
    layout->addWidget(banner);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), dialog);
    cancel->setObjectName(QStringLiteral("closeCancel"));
    cancel->setMinimumHeight(44);
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid palette(dark);"
                                         " border-radius: 10px; color: palette(text); font-weight: bold; }"));
    auto *yes = new QPushButton(QStringLiteral("Ya, Tutup Shift"), dialog);
    yes->setObjectName(QStringLiteral("closeConfirm"));
    yes->setMinimumHeight(44);
    ui::setButtonIcon(yes, QStringLiteral("logout"), 18, Qt::white);
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; color: white;"
                                      " font-weight: bold; }")
                           .arg(kRed.name()));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(yes, 1);
    layout->addLayout(buttons);
    // The dialog is also the connection's context object, so the raw pointer in the lambda is not
    // used after the dialog is gone.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [d = dialog.data()] { d->closeWith(QDialog::Rejected); });
    QObject::connect(yes, &QPushButton::clicked, dialog, [d = dialog.data()] { d->closeWith(QDialog::Accepted); });

    // Everything needed from `figures` and `parent` has been read by now; after the wait only
    // locals are used.
    const int result = co_await ui::awaitDialog(dialog);
    // The coroutine can resume from within one of the dialog's own handlers, so deletion is left
    // to the event loop.
    if (dialog) dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace shift_close
