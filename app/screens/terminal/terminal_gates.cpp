/*
 * Builds the pages that stand in for the sale view while selling is not possible. Two of them are
 * static: a builder function lays out labels and one button, ties the button to the callback it
 * was given and returns the finished page. The pull card is a class, because its contents follow a
 * TerminalState that it reads but does not change. Its constructor leaves the texts empty, so the
 * owner has to call refresh() before the card is seen and again after each change of that state.
 * The helpers at the top supply the shared centring, button style and guide rows.
 */
#include "screens/terminal/terminal_gates.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"
#include "screens/terminal/terminal_state.h"

namespace terminal {

namespace {

const QColor kAccent(AppTheme::accent);
const QColor kRedAccent(0xFFFF5252);
const QColor kOrange(0xFFFF9800);
const QColor kGreen(0xFF4CAF50);
const QColor kGrey(0xFF9E9E9E);

// Puts `content` (at most `maxWidth` wide) in the middle of the scroll area.
void centre(QScrollArea *scroll, QWidget *content, int maxWidth) {
    // Without this the holder would stay at its own size hint instead of filling the viewport, and
    // the stretches below would have no free space to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget(scroll);
    auto *row = new QHBoxLayout(holder);
    row->addStretch();
    auto *col = new QVBoxLayout;
    col->addStretch();
    content->setMaximumWidth(maxWidth);
    // The cards come in without a parent. They get one when `col` joins `row` below, since that
    // layout belongs to `holder`, and setWidget() then hands the holder to the scroll area. The
    // scroll area therefore owns the whole tree.
    col->addWidget(content);
    col->addStretch();
    // The column has the only non-zero stretch factor in the row, so it takes the free width
    // first. Once it reaches `maxWidth`, the two stretches split what is left and keep it in the
    // middle.
    row->addLayout(col, 1);
    row->addStretch();
    scroll->setWidget(holder);
}

QFrame *cardFrame(const QString &objectName) { return ui::cardFrame(objectName, nullptr, 16); }

// Disabled (a pull running), the theme's disabled fill and label.
QString buttonCss(const QColor &background) {
    return QStringLiteral("QPushButton { font-weight: bold; border-radius: 8px; padding: 10px; }"
                          " QPushButton:enabled { background-color: %1; color: white; }")
        .arg(background.name());
}

// Makes one icon-and-text line of the guide. It has no parent until the caller adds it to the
// card's layout.
QWidget *buildShiftGuideItem(const QString &iconName, const QString &text) {
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 2, 0, 2);
    auto *icon = ui::iconLabel(iconName, 18, row, kAccent);
    // A fixed column wider than the 18 pixel icon makes the texts of all guide rows start at the
    // same x, whatever the icon's own width.
    icon->setFixedWidth(22);
    auto *label = new QLabel(text, row);
    label->setWordWrap(true);
    l->addWidget(icon);
    l->addWidget(label, 1);
    return row;
}

} // namespace

QLabel *makeLabel(const QString &objectName, const QString &text, const QString &css, QWidget *parent) {
    auto *l = new QLabel(ui::shownText(text), parent); // the server's messages among them
    l->setObjectName(objectName);
    if (!css.isEmpty()) l->setStyleSheet(css);
    return l;
}

QWidget *buildDeniedView(QWidget *parent, std::function<void()> onBack) {
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("deniedView"));
    auto *col = new QVBoxLayout(page);
    col->addStretch();
    auto *icon = ui::iconLabel(QStringLiteral("block"), 64, page, QColor(0xFFF44336));
    icon->setObjectName(QStringLiteral("deniedIcon"));
    col->addWidget(icon);
    auto *title = makeLabel(QStringLiteral("deniedTitle"), QStringLiteral("Akses Ditolak"),
                            QStringLiteral("font-size: 20px; font-weight: bold;"), page);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = makeLabel(QStringLiteral("deniedText"),
                           QStringLiteral("Anda tidak memiliki izin untuk mengakses Terminal Kasir."),
                           QStringLiteral("color: #9E9E9E;"), page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *back = new QPushButton(QStringLiteral("Kembali"), page);
    back->setObjectName(QStringLiteral("deniedBackButton"));
    col->addWidget(back, 0, Qt::AlignHCenter);
    col->addStretch();
    // `page` is the context object, so the connection ends with the page. `onBack` has to hold a
    // function, because calling an empty std::function throws.
    QObject::connect(back, &QPushButton::clicked, page, std::move(onBack));
    return page;
}

// Fills the card first and wraps it in its scroll area last, so a low window scrolls the guide
// instead of cutting off the button.
QWidget *buildShiftClosedView(QWidget *parent, std::function<void()> onOpenShift) {
    auto *card = cardFrame(QStringLiteral("shiftClosedCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    auto *icon = ui::iconLabel(QStringLiteral("schedule"), 32, card, QColor(0xFFFFB300));
    icon->setObjectName(QStringLiteral("shiftIcon"));
    icon->setStyleSheet(QStringLiteral("color: #FFB300; background-color: %1; border-radius: 12px; padding: 12px;")
                            .arg(AppTheme::css(AppTheme::tint(card, QColor(0xFFFFF8E1), QColor(0xFFFFB300)))));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = makeLabel(QStringLiteral("shiftClosedTitle"), QStringLiteral("Shift Belum Dibuka"),
                            QStringLiteral("font-size: 20px; font-weight: bold;"), card);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *text = makeLabel(
        QStringLiteral("shiftClosedText"),
        QStringLiteral("Anda perlu membuka shift terlebih dahulu sebelum dapat menggunakan terminal kasir."), QString(),
        card);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    col->addWidget(text);
    auto *line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    col->addWidget(buildShiftGuideItem(ui::iconName("account_balance_wallet"),
                                       QStringLiteral("Buka shift dengan saldo awal kasir")));
    col->addWidget(buildShiftGuideItem(ui::iconName("receipt_long"),
                                       QStringLiteral("Transaksi penjualan akan tercatat ke shift aktif")));
    col->addWidget(buildShiftGuideItem(ui::iconName("lock"), QStringLiteral("Tutup shift di akhir sesi untuk rekap")));
    auto *open = new QPushButton(QStringLiteral("Buka Shift Sekarang"), card);
    open->setObjectName(QStringLiteral("openShiftButton"));
    open->setStyleSheet(buttonCss(kAccent));
    col->addWidget(open);
    QObject::connect(open, &QPushButton::clicked, card, std::move(onOpenShift));
    auto *page = new QScrollArea(parent);
    centre(page, card, 460);
    page->setObjectName(QStringLiteral("shiftClosedView"));
    return page;
}

// ------------------------------------------------------------------ morning pull card

SyncRequiredView::SyncRequiredView(const TerminalState *state, std::function<void()> onSync, QWidget *parent)
    : QScrollArea(parent), m_state(state) {
    // The state is borrowed: the card keeps the pointer for refresh() and never deletes it, so the
    // state has to be alive whenever refresh() runs.
    setObjectName(QStringLiteral("syncRequiredView"));
    auto *card = cardFrame(QStringLiteral("syncRequiredCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(28, 28, 28, 28);
    col->setSpacing(12);
    m_icon = ui::iconLabel(QStringLiteral("sync"), 48, card);
    m_icon->setObjectName(QStringLiteral("syncIcon"));
    col->addWidget(m_icon);
    m_title = makeLabel(QStringLiteral("syncTitle"), QString(), QStringLiteral("font-size: 20px; font-weight: bold;"), card);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    col->addWidget(m_title);
    m_text = makeLabel(QStringLiteral("syncText"), QString(), QString(), card);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    col->addWidget(m_text);

    // The bar, status line and chips share one box, so refresh() can show or hide them together
    // with a single call.
    m_progressBox = new QWidget(card);
    auto *progressCol = new QVBoxLayout(m_progressBox);
    progressCol->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_progressBox);
    m_bar->setObjectName(QStringLiteral("syncProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(8);
    progressCol->addWidget(m_bar);
    auto *statusRow = new QHBoxLayout;
    m_status = makeLabel(QStringLiteral("syncStatusLabel"), QString(), QStringLiteral("color: #757575;"), m_progressBox);
    // A label normally refuses to become narrower than its text. With a minimum of 1 a long status
    // cannot widen the card, and refresh() shortens the text to the width there is.
    m_status->setMinimumWidth(1);
    m_percent = makeLabel(QStringLiteral("syncPercent"), QString(), QStringLiteral("font-weight: bold;"), m_progressBox);
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_percent);
    progressCol->addLayout(statusRow);
    auto *chips = new QHBoxLayout;
    chips->addStretch();
    // The array order is the order of the pull's stages; refresh() ties its progress limits to
    // these indexes.
    m_chips[0] = buildStepChip(QStringLiteral("stepChip1"), QStringLiteral("1. Staf Kasir"));
    m_chips[1] = buildStepChip(QStringLiteral("stepChip2"), QStringLiteral("2. Santri & RFID"));
    m_chips[2] = buildStepChip(QStringLiteral("stepChip3"), QStringLiteral("3. Produk & Stok"));
    for (QWidget *chip : m_chips) {
        chip->setParent(m_progressBox);
        chips->addWidget(chip);
    }
    chips->addStretch();
    progressCol->addLayout(chips);
    col->addWidget(m_progressBox);

    m_button = new QPushButton(card);
    m_button->setObjectName(QStringLiteral("syncButton"));
    m_button->setMinimumHeight(44);
    col->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, std::move(onSync));

    centre(this, card, 480);
}

// Builds only the chip's structure, in the look of a step not yet reached. Colours and the state
// icon come from updateStepChip(), which finds the icon again by the name given here, so the two
// names must stay equal.
QWidget *SyncRequiredView::buildStepChip(const QString &objectName, const QString &label) {
    auto *chip = new QFrame;
    chip->setObjectName(objectName);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    auto *icon = ui::iconLabel(QStringLiteral("radio_button_unchecked"), 14, chip);
    icon->setObjectName(QStringLiteral("stepChipIcon"));
    row->addWidget(icon);
    auto *text = new QLabel(label, chip);
    text->setObjectName(QStringLiteral("stepChipText"));
    row->addWidget(text);
    return chip;
}

// Chooses one of three looks, with `active` tested first: a step that is both reached and active
// shows as running, and it turns to done only when `active` falls away.
void SyncRequiredView::updateStepChip(QWidget *chip, bool reached, bool active) {
    QString state;
    QColor color;
    // The search starts at this chip because all the chips use the same child names. The result is
    // used unchecked, so `chip` must come from buildStepChip().
    auto *icon = chip->findChild<ui::IconLabel *>(QStringLiteral("stepChipIcon"));
    if (active) {
        state = QStringLiteral("active");
        icon->setIcon(QStringLiteral("sync"));
        color = kAccent;
    } else if (reached) {
        state = QStringLiteral("done");
        icon->setIcon(QStringLiteral("check_circle"));
        color = kGreen;
    } else {
        state = QStringLiteral("pending");
        icon->setIcon(QStringLiteral("radio_button_unchecked"));
        color = kGrey;
    }
    chip->setProperty("chipState", state);
    QColor wash = color;
    // 26 of 255 is about 10 percent opacity, a faint wash of the same colour that the text and
    // border carry in full.
    wash.setAlpha(26);
    // The frame rule is bound to the chip's objectName because QLabel is itself a QFrame: a plain
    // QFrame rule would draw the border around the icon and the text as well.
    chip->setStyleSheet(QStringLiteral("QFrame#%3 { background-color: %2; border: 1px solid %1; border-radius: 12px; }"
                                       " QLabel { color: %1; font-size: 12px; border: none; background: transparent; }")
                            .arg(color.name(), wash.name(QColor::HexArgb), chip->objectName()));
    icon->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(color.name()));
}

// Rereads the whole state and sets every changing part of the card, so it can be called at any
// time and in any number without depending on what was shown before.
void SyncRequiredView::refresh() {
    const bool syncing = m_state->isSyncing();
    const QString status = m_state->syncStatus();
    const std::optional<QString> &success = m_state->syncSuccess();
    const std::optional<QString> &error = m_state->syncError();
    QString title, text, icon;
    QColor color;
    // The order is the priority: a success text beats an error, and either beats the running
    // state. The heading follows this choice, while the progress box and the button's enabled
    // state follow `syncing` alone.
    if (success) {
        title = QStringLiteral("Sinkronisasi Berhasil!");
        text = *success;
        icon = ui::iconName("check_circle");
        color = kGreen;
    } else if (error) {
        title = QStringLiteral("Sinkronisasi Terkendala");
        text = *error;
        icon = ui::iconName("warning");
        color = kRedAccent;
    } else if (syncing) {
        title = QStringLiteral("Menyinkronkan Data Kasir...");
        text = status;
        icon = ui::iconName("sync");
        color = kAccent;
    } else {
        title = QStringLiteral("Sinkronisasi Diperlukan");
        text = QStringLiteral("Data produk, santri RFID, dan staf kasir masih kosong di perangkat ini. Hubungkan "
                              "internet dan lakukan sinkronisasi data.");
        icon = ui::iconName("cloud_download");
        color = kOrange;
    }
    m_icon->setIcon(icon);
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_icon->setProperty("iconColor", color.name());
    m_title->setText(title);
    m_text->setText(text);

    m_progressBox->setVisible(syncing);
    const double p = m_state->syncProgress();
    // The bar counts in thousandths, so 0.35 becomes 350 of 1000. The range is set again on this
    // branch because an earlier call may have left it at 0 to 0.
    if (p > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(p * 1000));
    } else {
        m_bar->setRange(0, 0); // running without a value
    }
    m_status->setToolTip(status);
    // Shortened to the width the label has at this call, but never to less than 60 pixels, so a
    // label not yet laid out still gets some text. The tooltip and the `fullText` property keep
    // the complete status.
    m_status->setText(m_status->fontMetrics().elidedText(status, Qt::ElideRight, std::max(60, m_status->width())));
    m_status->setProperty("fullText", status);
    // The cast cuts off the fraction instead of rounding: 0.999 gives 99%, so 100% does not appear
    // before the progress is really 1.
    m_percent->setText(QString::number(qint64(p * 100)) + QStringLiteral("%"));
    // The stages change at 0.35 and 0.75. At 0.2 the first chip is active and the others pending;
    // at 0.5 the first is done, the second active and the third pending; at 1.0 all three are
    // done. The first chip is active from 0 on, before any progress is known.
    updateStepChip(m_chips[0], p >= 0.1, p < 0.35);
    updateStepChip(m_chips[1], p >= 0.35, p >= 0.35 && p < 0.75);
    updateStepChip(m_chips[2], p >= 0.75, p >= 0.75 && p < 1.0);

    if (syncing) {
        // A disabled button sends no clicks, so a second pull cannot be started from here while
        // one is running.
        m_button->setEnabled(false);
        m_button->setText(QStringLiteral("Sedang Menyinkronkan..."));
        ui::setButtonIcon(m_button, QStringLiteral("hourglass_top"), 18, QColor(Qt::white));
        m_button->setStyleSheet(buttonCss(kAccent));
    } else {
        m_button->setEnabled(true);
        ui::setButtonIcon(m_button, QStringLiteral("sync"), 18, QColor(Qt::white));
        // Both the label and the colour below depend on `error`, so after a failed pull the same
        // button reads as a retry. It calls the same `onSync` in either case.
        m_button->setText(error ? QStringLiteral("Coba Lagi") : QStringLiteral("Sync Sekarang"));
        m_button->setStyleSheet(buttonCss(error ? kRedAccent : kAccent));
    }
}

} // namespace terminal
