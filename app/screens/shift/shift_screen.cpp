/*
 * Shows the cashier's shift as one of three pages: loading, no shift with an opening card and
 * history, or an active shift with its figures and a closing card. rebuild() throws the page away
 * and builds it anew whenever the provider reports a change, while the cash field, the pulse
 * animation and the two busy flags belong to the screen and outlive it. The handlers parse the
 * cash field, set a busy flag, await the provider and report the outcome. refreshButtons() carries
 * the flags over to whichever button exists at that moment.
 */
#include "screens/shift/shift_screen.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/api_service.h"
#include "core/ui/icons.h"
#include "core/ui/screen_guard.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"
#include "core/ui/snack_bar.h"
#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "screens/finance/finance_ui.h"
#include "screens/shift/shift_close_dialog.h"

using namespace finance_ui;

namespace {

// The grey of the info strip and the history items: a slate tint over the card, light on the
// light theme's white and a shade above the dark theme's card.
const QString kPanelTint = QStringLiteral("rgba(148, 163, 184, 0.12)");

// The rule is tied to the object name so that frames and labels inside the card do not inherit its
// border. Two cards sharing a name would share the style as well. The callers pass no parent; the
// card gets one when its page's layout takes it in.
QFrame *card(const QString &objectName, QWidget *parent) {
    auto *c = new QFrame(parent);
    c->setObjectName(objectName);
    c->setAttribute(Qt::WA_StyledBackground, true);
    c->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border: 1px solid palette(mid); border-radius: 16px; }")
                         .arg(objectName));
    return c;
}

// Only the thickness is fixed; the layout stretches the other direction. The vertical form
// separates the cells of the stat row.
QFrame *thinLine(QWidget *parent, bool vertical = false) {
    auto *l = new QFrame(parent);
    if (vertical)
        l->setFixedWidth(1);
    else
        l->setFixedHeight(1);
    l->setStyleSheet(QStringLiteral("background: palette(mid); border: none;"));
    return l;
}

QString busyText() { return QStringLiteral("Memproses..."); }

// The column of a shift card (open or close), headed by a marker, a title and a line under it.
QVBoxLayout *shiftCardColumn(QFrame *c, const QString &iconName, const QColor &color, const QString &title,
                             const QString &subtitle) {
    // The layout is installed on the card straight away and returned, so callers append their own
    // content under the heading.
    auto *layout = new QVBoxLayout(c);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(marker(iconName, color, c, 44));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(asTitle(label(title, c, 17, true)));
    titles->addWidget(label(subtitle, c, 12, false, kGrey));
    head->addLayout(titles, 1);
    layout->addLayout(head);
    return layout;
}

// The cash field under its caption, moved into the card: "Rp" and the field in a row (returned,
// not yet in `layout`, for what stands beside the field).
QHBoxLayout *cashFieldRow(QFrame *c, QVBoxLayout *layout, QLabel *caption, QLineEdit *cash) {
    // The caption is built anew with each card while the field stays the same, so the link between
    // them has to be set again every time.
    caption->setBuddy(cash);
    layout->addWidget(caption);
    auto *field = new QHBoxLayout;
    field->setSpacing(8);
    field->addWidget(label(QStringLiteral("Rp"), c, 15, true, kMuted));
    // setParent() hides a widget in Qt, even one that was visible, so show() has to follow it and
    // not precede it.
    cash->setParent(c);
    cash->show();
    field->addWidget(cash, 1);
    return field;
}

} // namespace

// Copies the provider's values into a plain struct. Later changes in the provider do not reach a
// copy already taken, which lets the close confirmation keep steady figures.
ShiftFigures ShiftFigures::read(const AuthProvider &auth) {
    ShiftFigures f;
    const Json &shift = auth.activeShift();
    const Json &summary = auth.shiftSummary();
    f.openingCash = amounts::figureOf(shift, {"opening_cash", "starting_balance"});
    f.totalSales = amounts::figureOf(summary, "total_sales");
    // Two keys are offered, so a summary without a separate cash figure can still supply one from
    // its total sales.
    f.cashSales = amounts::figureOf(summary, {"cash_sales", "total_sales"});
    f.trxCount = auth.shiftTrxCount();
    f.shiftCode = textOr(shift, "shift_code");
    f.openedAt = textOr(shift, "opened_at", QString());
    return f;
}

// The comparison is exact and case sensitive, and accepts the Indonesian and the English word.
// Without a role the answer is false.
bool ShiftScreen::isCashier(const AuthProvider &auth) {
    const auto role = auth.role();
    return role && (*role == QLatin1String("kasir") || *role == QLatin1String("cashier"));
}

// Text that cannot be parsed as a date is shown as it came rather than dropped; empty text stays
// empty, which callers use to leave a time out.
QString ShiftScreen::timeText(const QString &text) {
    if (text.isEmpty()) return {};
    const QDateTime dt = json::parseDateTime(text);
    return dt.isValid() ? Formatters::dateTime(dt) : text;
}

ShiftScreen::ShiftScreen(AuthProvider *auth, QWidget *parent) : QWidget(parent), m_auth(auth) {
    setObjectName(QStringLiteral("shiftScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("shiftScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    host->setObjectName(QStringLiteral("shiftContent"));
    // Kept as a member because rebuild() empties and refills this one layout; the scroll area and
    // its host widget are built once.
    m_content = new QVBoxLayout(host);
    m_content->setContentsMargins(24, 16, 24, 24);
    m_content->setSpacing(16);
    scroll->setWidget(host);
    outer->addWidget(scroll);

    // Created outside any card and owned by the screen. cashFieldRow() lends it to the card on
    // show and rebuild() takes it back.
    m_cash = new QLineEdit(this);
    m_cash->setObjectName(QStringLiteral("shiftCash"));
    m_cash->setPlaceholderText(QStringLiteral("0"));
    m_cash->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_cash->setMinimumHeight(46);
    m_cash->setStyleSheet(QStringLiteral("QLineEdit { font-size: 16px; font-weight: bold; padding-left: 4px; }"));
    // Enter does what the visible button would do. Checking that the button exists and is enabled
    // makes the key obey the same busy state, and during loading, when neither button exists, it
    // does nothing.
    connect(m_cash, &QLineEdit::returnPressed, this, [this] {
        if (!m_auth) return;
        if (m_auth->hasActiveShift()) {
            if (m_closeButton && m_closeButton->isEnabled()) handleCloseShift();
        } else if (m_openButton && m_openButton->isEnabled()) {
            handleOpenShift();
        }
    });

    m_pulse = new QVariantAnimation(this);
    // Forward and back without end: 0 to 1 in 1500 ms, then 1 to 0 in 1500 ms.
    m_pulse->setStartValue(0.0);
    // The halfway key frame makes one loop rise and fall. Start and end values are equal, so the
    // endless repeat has no jump.
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.0);
    m_pulse->setDuration(3000);
    m_pulse->setLoopCount(-1);
    m_pulse->start();

    // A null provider is tolerated: nothing is connected and rebuild() stops after clearing the
    // page.
    if (m_auth) connect(m_auth, &AuthProvider::changed, this, &ShiftScreen::rebuild);
    rebuild();
    // After the first frame: refresh the active shift (not awaited).
    QTimer::singleShot(0, this, [this] {
        // The screen is the timer's context object, so this call is dropped if the screen is
        // destroyed before the event loop gets to it.
        if (m_auth) m_auth->checkActiveShift();
    });
}

void ShiftScreen::rebuild() {
    // The one cash field survives every rebuild with its text.
    m_cash->setParent(this);
    // The loading page has no place for the field; left visible, it would float over the screen
    // outside any layout. Moving it out must come before the clearing below, or it would go with
    // the card that holds it.
    m_cash->hide();
    clearLayout(m_content);
    // The old buttons went with the cleared page. Null pointers keep refreshButtons() and the
    // Enter handler away from them until a builder sets a new one.
    m_openButton = nullptr;
    m_closeButton = nullptr;
    if (!m_auth) return;
    // Loading is tested first, so it wins even when the provider already holds an active shift.
    if (m_auth->isShiftLoading())
        m_content->addWidget(buildLoadingState(), 1);
    else if (m_auth->hasActiveShift())
        m_content->addWidget(buildOpenShiftLayout());
    else
        m_content->addWidget(buildClosedShiftLayout());
    m_content->addStretch(1);
    // The new buttons start out enabled and with their idle texts. Applying the flags here keeps a
    // call that is still running visible after a rebuild.
    refreshButtons();
}

// Safe to call in any state: each button is tested for null, because a page holds at most one of
// them. The handlers call it after each change of a flag.
void ShiftScreen::refreshButtons() {
    if (m_openButton) {
        m_openButton->setEnabled(!m_isOpening);
        m_openButton->setText(m_isOpening ? busyText() : QStringLiteral("Buka Shift"));
        ui::setButtonIcon(m_openButton, m_isOpening ? QStringLiteral("hourglass_empty") : QStringLiteral("login"), 18,
                          Qt::white);
    }
    if (m_closeButton) {
        // Closing is also blocked while an opening runs, since the provider may already show the
        // new shift before the opening handler has finished.
        m_closeButton->setEnabled(!m_isOpening && !m_isClosing);
        m_closeButton->setText(m_isClosing ? busyText() : QStringLiteral("Tutup Shift"));
        ui::setButtonIcon(m_closeButton, m_isClosing ? QStringLiteral("hourglass_empty") : QStringLiteral("logout"), 18,
                          Qt::white);
    }
}

QWidget *ShiftScreen::buildLoadingState() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("shiftLoading"));
    page->setMinimumHeight(320);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *spinner = new QProgressBar(page);
    // Equal minimum and maximum put a QProgressBar into its endless mode.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(label(QStringLiteral("Memuat data shift..."), page, 14, false, kMuted), 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// ---- no shift: the open card and the history ----

QWidget *ShiftScreen::buildClosedShiftLayout() {
    // Built without a parent; rebuild() adds it to the content layout, which gives it one.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(buildBukaShiftCard());
    layout->addWidget(buildRiwayatSection());
    return page;
}

QWidget *ShiftScreen::buildBukaShiftCard() {
    QFrame *c = card(QStringLiteral("shiftOpenCard"), nullptr);
    QVBoxLayout *layout = shiftCardColumn(c, QStringLiteral("point_of_sale"), kAccent, QStringLiteral("Buka Shift Baru"),
                                          QStringLiteral("Masukkan saldo awal untuk memulai shift"));
    // cashFieldRow() adds the caption to `layout` while the argument is evaluated, before the
    // outer call adds the row, so the caption ends up above the field.
    layout->addLayout(cashFieldRow(c, layout, label(QStringLiteral("Saldo Awal (Rp)"), c, 12, true, kMuted), m_cash));

    auto *open = new QPushButton(QStringLiteral("Buka Shift"), c);
    open->setObjectName(QStringLiteral("shiftOpenButton"));
    open->setMinimumHeight(48);
    open->setCursor(Qt::PointingHandCursor);
    // Disabled while a shift opens: the theme's disabled fill and label.
    open->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; font-weight: bold; font-size: 14px; }"
                                       "QPushButton:enabled { background: %1; color: white; }")
                            .arg(kAccent.name()));
    // The returned task is not kept; the handler runs on by itself and guards its own resumption.
    connect(open, &QPushButton::clicked, this, [this] { handleOpenShift(); });
    layout->addWidget(open);
    m_openButton = open;
    return c;
}

QWidget *ShiftScreen::buildRiwayatSection() {
    QFrame *c = card(QStringLiteral("shiftHistory"), nullptr);
    auto *layout = new QVBoxLayout(c);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(ui::iconLabel(QStringLiteral("history"), 20, c, kAccent));
    head->addWidget(asTitle(label(QStringLiteral("Riwayat Shift"), c, 15, true)));
    head->addStretch(1);
    layout->addLayout(head);
    layout->addWidget(thinLine(c));

    const Json &history = m_auth->shiftHistory();
    // Anything but a filled array, a null value included, leads to the empty notice and an early
    // return.
    if (!history.is_array() || history.empty()) {
        auto *empty = new QWidget(c);
        empty->setObjectName(QStringLiteral("shiftHistoryEmpty"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(0, 24, 0, 24);
        e->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), 44, empty, kGrey), 0, Qt::AlignHCenter);
        e->addWidget(label(QStringLiteral("Belum ada riwayat shift."), empty, 14, true, kMuted), 0, Qt::AlignHCenter);
        e->addWidget(label(QStringLiteral("Buka shift baru untuk memulai."), empty, 12, false, kGrey), 0, Qt::AlignHCenter);
        layout->addWidget(empty);
        return c;
    }
    // The items keep the order of the provider's list; no sorting happens here.
    for (const Json &element : history) layout->addWidget(buildRiwayatItem(recordOf(element)));
    return c;
}

QWidget *ShiftScreen::buildRiwayatItem(const Json &record) {
    auto *item = new QFrame;
    item->setObjectName(QStringLiteral("shiftHistoryItem"));
    item->setAttribute(Qt::WA_StyledBackground, true);
    item->setStyleSheet(QStringLiteral("QFrame#shiftHistoryItem { background: %1; border-radius: 12px; }").arg(kPanelTint));
    auto *layout = new QVBoxLayout(item);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->addWidget(ui::iconLabel(QStringLiteral("schedule"), 16, item, kMuted));
    auto *code = asTitle(label(textOr(record, "shift_code"), item, 13, true));
    code->setObjectName(QStringLiteral("shiftHistoryCode"));
    top->addWidget(code);
    top->addStretch(1);
    auto *closed = label(timeText(textOr(record, "closed_at", QString())), item, 12, false, kGrey);
    closed->setObjectName(QStringLiteral("shiftHistoryClosed"));
    top->addWidget(closed);
    layout->addLayout(top);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(8);
    // Builds one figure with its icon and caption. The value's object name is the cell's name with
    // "Value" added, so "shiftHistorySales" holds "shiftHistorySalesValue".
    auto compact = [item](const QString &name, const QString &iconName, const QString &caption, const QString &value) {
        auto *cell = new QWidget(item);
        cell->setObjectName(name);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(ui::iconLabel(iconName, 16, cell, kGrey));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(label(caption, cell, 11, false, kGrey));
        auto *v = asTitle(label(value, cell, 13, true));
        v->setObjectName(name + QStringLiteral("Value"));
        texts->addWidget(v);
        row->addLayout(texts, 1);
        return cell;
    };
    // Looked up as a pointer so that a missing member and an explicit null can both be shown as 0.
    const Json *count = json::member(record, "total_transactions");
    stats->addWidget(compact(QStringLiteral("shiftHistorySales"), QStringLiteral("payments"), QStringLiteral("Penjualan"),
                             Formatters::currency(record, "total_sales")),
                     1);
    stats->addWidget(compact(QStringLiteral("shiftHistoryCount"), QStringLiteral("receipt"), QStringLiteral("Transaksi"),
                             count && !count->is_null() ? json::text(*count) : QStringLiteral("0")),
                     1);
    stats->addWidget(compact(QStringLiteral("shiftHistoryEnding"), QStringLiteral("account_balance_wallet"),
                             QStringLiteral("Saldo Akhir"), Formatters::currency(record, "ending_balance")),
                     1);
    layout->addLayout(stats);

    const QString opened = textOr(record, "opened_at", QString());
    // Without an opening time the whole line is left out, so no bare "Dibuka" remains.
    if (!opened.isEmpty()) {
        auto *o = label(QStringLiteral("Dibuka ") + timeText(opened), item, 11, false, kGrey);
        o->setObjectName(QStringLiteral("shiftHistoryOpened"));
        layout->addWidget(o);
    }
    return item;
}

// ---- open shift: the header card and the close card ----

QWidget *ShiftScreen::buildOpenShiftLayout() {
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(buildHeaderCard());
    layout->addWidget(buildCloseShiftCard());
    return page;
}

QWidget *ShiftScreen::buildHeaderCard() {
    // Read once for the whole card, so the stat row and the info strip are drawn from the same
    // snapshot.
    const ShiftFigures f = ShiftFigures::read(*m_auth);
    // Decides two things below: a cashier gets neither the total sales cell nor the system balance
    // in the strip.
    const bool cashier = isCashier(*m_auth);
    QFrame *c = card(QStringLiteral("shiftHeaderCard"), nullptr);
    auto *layout = new QVBoxLayout(c);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The accent band with the pulsing icon and badge.
    auto *band = new QFrame(c);
    band->setObjectName(QStringLiteral("shiftHeader"));
    band->setAttribute(Qt::WA_StyledBackground, true);
    // The card has no inner margins, so the band must round its upper corners by the card's own 16
    // pixels or it would stick out of them. The info strip does the same at the bottom.
    band->setStyleSheet(QStringLiteral("QFrame#shiftHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                       " stop:0 %1, stop:1 #059669); border-top-left-radius: 16px;"
                                       " border-top-right-radius: 16px; }")
                            .arg(kAccent.name()));
    auto *b = new QHBoxLayout(band);
    b->setContentsMargins(18, 16, 18, 16);
    b->setSpacing(12);
    auto *icon = ui::iconLabel(QStringLiteral("timer"), 22, band, Qt::white);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2); border-radius: 10px; color: white;"));
    // The effect belongs to the icon and dies with it, so each rebuilt header gets effects of its
    // own.
    auto *iconFx = new QGraphicsOpacityEffect(icon);
    icon->setGraphicsEffect(iconFx);
    b->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Shift Aktif"), band, 16, true, Qt::white));
    // Short of room the code gives way with "…" and the time it was opened stays whole: both
    // parts read beside the badge.
    // (Each part cut to what a line can show first, so that a long code leaves the time in the text.)
    const QString opened =
        f.openedAt.isEmpty() ? QString() : QStringLiteral(" · Dibuka ") + ui::shownText(timeText(f.openedAt), 60);
    auto *sub = elidedLabel(ui::shownText(f.shiftCode, 200) + opened, band, 12, false, QColor(255, 255, 255, 220));
    sub->setObjectName(QStringLiteral("shiftHeaderLine"));
    // The count covers the whole tail, separator included: " · Dibuka " is 10 characters, so a
    // time of 16 characters keeps the last 26. Without an opening time it is 0. The cast relies on
    // elidedLabel() creating a ui::ElidedLabel.
    static_cast<ui::ElidedLabel *>(sub)->setKeptEnd(int(opened.size()));
    sub->setMinimumWidth(0);
    // With its size hint ignored, a long code cannot widen the card; the line takes just the width
    // that the badge leaves over.
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(sub);
    b->addLayout(titles, 1);
    auto *badge = new QFrame(band);
    badge->setObjectName(QStringLiteral("shiftBadge"));
    badge->setStyleSheet(QStringLiteral("QFrame#shiftBadge { background: rgba(255,255,255,0.2); border-radius: 11px; }"));
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 4, 10, 4);
    badgeRow->setSpacing(6);
    auto *dot = new QLabel(badge);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: white; border-radius: 4px;"));
    auto *dotFx = new QGraphicsOpacityEffect(dot);
    dot->setGraphicsEffect(dotFx);
    badgeRow->addWidget(dot);
    badgeRow->addWidget(label(QStringLiteral("BERLANGSUNG"), badge, 10, true, Qt::white));
    b->addWidget(badge);
    auto pulse = [iconFx, dotFx](const QVariant &v) {
        const double x = v.toDouble();
        // The animated value runs between 0 and 1, so the icon stays between 0.7 and 1.0 and the
        // dot between 0.6 and 1.0. At 0.5 they stand at 0.85 and 0.8, and neither fades out
        // completely.
        iconFx->setOpacity(0.7 + 0.3 * x);
        dotFx->setOpacity(0.6 + 0.4 * x);
    };
    // Starts the new effects at the animation's present phase, so a rebuild does not flash at full
    // opacity until the next tick.
    pulse(m_pulse->currentValue());
    // The band is the context object: when a rebuild deletes it, the connection goes too, and the
    // long-lived animation does not call into deleted effects.
    connect(m_pulse, &QVariantAnimation::valueChanged, band, pulse);
    layout->addWidget(band);

    // The stat row.
    auto *stats = new QWidget(c);
    auto *s = new QHBoxLayout(stats);
    s->setContentsMargins(0, 14, 0, 14);
    s->setSpacing(0);
    // An invalid colour selects the title colour, as the opening cash and the count do; the sales
    // figure passes the accent colour.
    auto cell = [stats](const QString &name, const QString &caption, const QString &value, const QColor &color) {
        auto *w = new QWidget(stats);
        w->setObjectName(name);
        auto *v = new QVBoxLayout(w);
        v->setSpacing(4);
        v->addWidget(label(caption, w, 11, false, kGrey), 0, Qt::AlignHCenter);
        // Without a colour of its own, in the theme's title colour.
        auto *val = color.isValid() ? label(value, w, 16, true, color) : asTitle(label(value, w, 16, true));
        val->setObjectName(name + QStringLiteral("Value"));
        v->addWidget(val, 0, Qt::AlignHCenter);
        return w;
    };
    s->addWidget(cell(QStringLiteral("shiftStatOpening"), QStringLiteral("Saldo Awal"),
                      Formatters::currency(f.openingCash), QColor()),
                 1);
    if (!cashier) {
        // The divider is added together with the cell it precedes, so leaving out the sales cell
        // does not put two lines side by side.
        s->addWidget(thinLine(stats, true));
        s->addWidget(cell(QStringLiteral("shiftStatSales"), QStringLiteral("Total Penjualan"),
                          Formatters::currency(f.totalSales), kAccent),
                     1);
    }
    s->addWidget(thinLine(stats, true));
    s->addWidget(cell(QStringLiteral("shiftStatCount"), QStringLiteral("Transaksi"), QString::number(f.trxCount), QColor()), 1);
    layout->addWidget(thinLine(c));
    layout->addWidget(stats);

    // The info strip.
    auto *strip = new QFrame(c);
    strip->setObjectName(QStringLiteral("shiftInfoStrip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QStringLiteral("QFrame#shiftInfoStrip { background: %1; border-bottom-left-radius: 16px;"
                                        " border-bottom-right-radius: 16px; }")
                             .arg(kPanelTint));
    auto *i = new QHBoxLayout(strip);
    i->setContentsMargins(18, 10, 18, 10);
    i->setSpacing(8);
    i->addWidget(ui::iconLabel(QStringLiteral("person"), 16, strip, kMuted));
    const Json &user = m_auth->currentUser();
    // The first name that is not empty wins: full name, then name, then username, and a dash when
    // the user record has none of them.
    QString name = textOr(user, "full_name", QString());
    if (name.isEmpty()) name = textOr(user, "name", QString());
    if (name.isEmpty()) name = textOr(user, "username", QString());
    if (name.isEmpty()) name = QStringLiteral("-");
    auto *userName = label(name, strip, 12, true, kMuted);
    userName->setObjectName(QStringLiteral("shiftUserName"));
    i->addWidget(userName);
    i->addStretch(1);
    if (!cashier) {
        i->addWidget(ui::iconLabel(QStringLiteral("account_balance_wallet"), 16, strip, kMuted));
        auto *balance = label(QStringLiteral("Saldo Akhir (Sistem): ") + Formatters::currency(f.expectedCash()), strip, 12,
                              true, kMuted);
        balance->setObjectName(QStringLiteral("shiftSystemBalance"));
        i->addWidget(balance);
    }
    layout->addWidget(thinLine(c));
    layout->addWidget(strip);
    return c;
}

QWidget *ShiftScreen::buildCloseShiftCard() {
    QFrame *c = card(QStringLiteral("shiftCloseCard"), nullptr);
    QVBoxLayout *layout = shiftCardColumn(c, QStringLiteral("lock_clock"), kRed, QStringLiteral("Tutup Shift"),
                                          QStringLiteral("Masukkan saldo akhir aktual untuk menutup shift"));
    // The row comes back before it is in the card's layout, which leaves room to put the button
    // beside the field; it is added once the button is in.
    QHBoxLayout *field = cashFieldRow(c, layout, label(QStringLiteral("SALDO AKHIR AKTUAL"), c, 11, true, kMuted), m_cash);
    auto *close = new QPushButton(QStringLiteral("Tutup Shift"), c);
    close->setObjectName(QStringLiteral("shiftCloseButton"));
    close->setMinimumHeight(46);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; font-weight: bold; padding: 0 18px; }"
                                        "QPushButton:enabled { background: %1; color: white; }")
                             .arg(kRed.name()));
    connect(close, &QPushButton::clicked, this, [this] { handleCloseShift(); });
    field->addWidget(close);
    layout->addLayout(field);
    // From here refreshButtons() and the Enter handler can reach the button; rebuild() resets the
    // pointer when the page goes.
    m_closeButton = close;

    layout->addWidget(thinLine(c));
    layout->addWidget(asTitle(label(QStringLiteral("Panduan Operasional"), c, 13, true)));
    const QString guides[] = {
        QStringLiteral("Pastikan saldo akhir yang dimasukkan sesuai dengan jumlah uang fisik di laci kasir."),
        QStringLiteral("Setiap transaksi penjualan yang terjadi akan otomatis tercatat ke dalam Kode Shift aktif."),
        QStringLiteral("Saat sesi shift berakhir, hitung uang fisik laci secara teliti sebelum menekan tombol tutup."),
    };
    int n = 0;
    for (const QString &text : guides) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // The counter is raised before it is printed, so the guides are numbered 1 to 3 in the
        // order of the array.
        auto *number = label(QString::number(++n), c, 11, true, kAccent);
        number->setFixedSize(22, 22);
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px;")
                                  .arg(kAccent.name(), rgba(withAlpha(kAccent, 0.12))));
        row->addWidget(number, 0, Qt::AlignTop);
        auto *t = label(text, c, 12, false, kMuted);
        t->setWordWrap(true);
        t->setAlignment(Qt::AlignJustify);
        row->addWidget(t, 1);
        layout->addLayout(row);
    }
    return c;
}

// ---- actions ----

QCoro::Task<> ShiftScreen::handleOpenShift() {
    // Both the button and Enter lead here, so the flag is tested again in the handler and a second
    // opening cannot start while one is waiting.
    if (!m_auth || m_isOpening) co_return;
    const QString text = m_cash->text();
    if (text.isEmpty()) co_return; // an empty field does nothing
    const auto amount = amounts::parseRupiah(text);
    // Refused before any flag is set, so this early return has nothing to undo.
    if (!amount) {
        ui::showSnackBar(this, kInvalidAmount, ui::SnackKind::Warning);
        co_return;
    }
    // Taken before the wait and tested after it: the screen may be closed while the provider is
    // working, and then no member may be touched.
    ui::ScreenGuard self(this);
    m_isOpening = true;
    refreshButtons();
    QPointer<AuthProvider> auth = m_auth;
    const Json reply = co_await auth->openShift(*amount);
    if (!self) co_return;
    m_isOpening = false;
    // The page may have been rebuilt during the wait. The call therefore works on the current
    // button pointers, which can be null by now, and not on a button remembered from before.
    refreshButtons();
    // An opening is taken on `success` true alone (the provider keeps no shift otherwise).
    if (writes::verdictOf(reply, writes::Silence::Refused, &ApiService::flagTest).done()) {
        // The closing card uses the same field. Left in place, the opening amount would appear
        // there as if it were the counted cash. After a failure the text stays for another try.
        m_cash->clear();
        ui::showSnackBar(this, QStringLiteral("Shift berhasil dibuka! Selamat bertugas."), ui::SnackKind::Success);
    } else {
        // A message from the reply takes precedence; the fixed text stands in when it brings none.
        QString message = textOr(reply, "message", QString());
        if (message.isEmpty()) message = QStringLiteral("Gagal membuka shift");
        ui::showSnackBar(this, message, ui::SnackKind::Error);
    }
}

QCoro::Task<> ShiftScreen::handleCloseShift() {
    if (!m_auth || m_isClosing || m_isOpening) co_return;
    // An empty field is refused like any unreadable amount: a shift is never closed at 0 by
    // a forgotten count.
    const auto counted = amounts::parseRupiah(m_cash->text());
    // Checked before the dialog opens, so the confirmation is not shown for an amount that cannot
    // be read.
    if (!counted) {
        ui::showSnackBar(this, kInvalidAmount, ui::SnackKind::Warning);
        co_return;
    }
    ui::ScreenGuard self(this);
    // Taken before the dialog opens. A provider change may rebuild the screen behind it, but the
    // confirmation and the amount sent afterwards still rest on these copies and on `counted`.
    const ShiftFigures figures = ShiftFigures::read(*m_auth);
    const bool showSales = !isCashier(*m_auth);
    const bool yes = co_await shift_close::confirm(this, figures, *counted, showSales);
    // Two ways out: the user declined, or the screen went away while the dialog was open. Neither
    // has set a flag, so nothing needs resetting.
    if (!yes || !self) co_return;
    // Set only after the confirmation, so the button reads "Memproses..." during the provider call
    // and not while the user is still deciding.
    m_isClosing = true;
    refreshButtons();
    QPointer<AuthProvider> auth = m_auth;
    const Json reply = co_await auth->closeShift(*counted);
    if (!self) co_return;
    m_isClosing = false;
    m_cash->clear();
    refreshButtons();
    // Three outcomes are told apart. A result that is not known gets the provider's own wording
    // instead of being reported as a failed closing; only the last branch uses the message from
    // the reply.
    const writes::Verdict verdict = AuthProvider::closeVerdict(reply);
    if (verdict.done()) {
        ui::showSnackBar(this, QStringLiteral("Shift berhasil ditutup. Terima kasih atas kerja keras Anda!"),
                         ui::SnackKind::Success);
    } else if (verdict.unknown()) {
        ui::showSnackBar(this, AuthProvider::closeUnknownMessage(verdict), ui::SnackKind::Error);
    } else {
        QString message = textOr(reply, "message", QString());
        if (message.isEmpty()) message = QStringLiteral("Gagal menutup shift");
        ui::showSnackBar(this, message, ui::SnackKind::Error);
    }
}
