/*
 * Turns the visitor report's JSON into display figures and builds the tab bar and the hourly card.
 * `totals` chooses between the server's summary and the daily rows; the text and colour helpers
 * keep no state. The bar holds its active key in one member, from which `restyle` sets the look of
 * the buttons, and a click also emits `selected` so that the owner can switch the content. The
 * hourly card reads its rows twice, first for the peak and then for the tiles, and is complete
 * once constructed.
 */
#include "screens/reports/visitor_analysis_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_theme.h"
#include "core/ui/fira_code.h"
#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

namespace reports::visitor {

namespace {

// The leading FF is the alpha byte, which `QColor::fromRgba` reads; without it these colours would
// be fully transparent.
constexpr QRgb kSantriBlue = 0xFF0284C7;
constexpr QRgb kTeacherPurple = 0xFF9333EA;
constexpr QRgb kTabGrey = 0xFF64748B;

// Stays a double so that `totals` cuts only the finished sum: days of 1.5 and 1.5 give 3, not 2.
// The daily table reads the same two keys in the same order, so change both together.
double dayVisits(const Json &row) { return parseNum(json::firstPresent(row, {"trx", "transaction_count"})); }

} // namespace

// Visits are settled first because the average may divide by them. With an empty summary and days
// of 10, 15 and 20 visits, the sum gives 45 visits and the average is 45 / 3 = 15.
Totals totals(const Json &summary, const Json &dailyRows) {
    Totals t;
    const qint64 visits = parseInt(json::member(summary, "total_trx"));
    if (visits >= 1) {
        t.visits = visits;
    } else {
        double sum = 0;
        for (const Json &row : dailyRows) sum += dayVisits(row);
        t.visits = wholeNumber(sum);
    }
    // The days' sum stands in for a total of 0, never for one that could not be read.
    const double revenue = amounts::figureOf(summary, "total_revenue");
    // NaN fails `> 0`, so the second test is what keeps an unreadable total. A known negative
    // total is replaced by the days' sum, just as 0 is.
    t.revenue = revenue > 0 || !amounts::known(revenue) ? revenue : amounts::sumOf(dailyRows, "revenue");
    const double average = parseNum(json::member(summary, "avg_per_day"));
    // The fallback divides by the rows received, not by calendar days: 90 visits over 30 rows give
    // 3. Without rows the division is skipped and the average stays 0.
    if (average > 0) t.averagePerDay = average;
    else if (!dailyRows.empty()) t.averagePerDay = double(t.visits) / double(dailyRows.size());
    return t;
}

// Relies on the money text starting with exactly "Rp " and a plain space; a changed prefix would
// stay in the count.
QString groupedCount(qint64 count) { return Formatters::currency(double(count)).remove(QStringLiteral("Rp ")); }

// Matches parts of the text in either case, so "Wali Santri" is blue too. Santri is tested first
// and wins when a text holds both words.
QColor typeColor(const QString &customerType) {
    const QString lower = customerType.toLower();
    if (lower.contains(QLatin1String("santri"))) return QColor::fromRgba(kSantriBlue);
    if (lower.contains(QLatin1String("asatidz")) || lower.contains(QLatin1String("ustadz")))
        return QColor::fromRgba(kTeacherPurple);
    return {};
}

// Pads the hour to two digits, so 8 and 14 give labels of equal length. The range isn't checked:
// 24 gives "24:00".
QString hourLabel(const Json *hourOfDay) {
    return QStringLiteral("%1:00").arg(parseInt(hourOfDay), 2, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------

TabBar::TabBar(const QList<Tab> &tabs, const QString &active, QWidget *parent) : QWidget(parent), m_active(active) {
    setObjectName(QStringLiteral("visitorTabs"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto &fira = ui::FiraCode::instance();
    for (const Tab &tab : tabs) {
        Entry e;
        e.key = tab.key;
        e.button = new QPushButton(this);
        // Only the first letter of the key is raised, the rest is kept: "daily" gives "tabDaily".
        e.button->setObjectName(QStringLiteral("tab") + tab.key.left(1).toUpper() + tab.key.mid(1));
        // The button has no text of its own, since the caption is a child label, so a screen
        // reader needs the name set here.
        e.button->setAccessibleName(tab.label);
        e.button->setCursor(Qt::PointingHandCursor);
        e.button->setMinimumHeight(44);
        e.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *inside = new QHBoxLayout(e.button);
        inside->setContentsMargins(14, 6, 14, 6);
        inside->setSpacing(8);
        inside->addStretch(1);
        QLabel *icon = ui::iconLabel(tab.icon, 18, e.button);
        // Keeps the icon's first style sheet. `restyle` starts from it each time, so colours don't
        // pile up with every tab change.
        icon->setProperty("baseSheet", icon->styleSheet());
        QLabel *label = textLabel(tab.label, e.button, 13, false);
        label->setObjectName(QStringLiteral("tabLabel"));
        e.pill = new ui::Pill(QString::number(tab.count), ui::PillStyle{QColor::fromRgba(kTabGrey), 0.12, 0}, QString(),
                              e.button);
        fira.applyTo(e.pill->label(), QFont::Bold);
        // The mouse passes through the icon, label and pill to the button beneath them, so the
        // whole tab reacts as one.
        for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(label), static_cast<QWidget *>(e.pill)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        inside->addWidget(icon);
        inside->addWidget(label);
        inside->addWidget(e.pill);
        inside->addStretch(1);
        // The pill is left out because it takes its colours through its own style.
        e.inks = {icon, label};
        // The key is captured by value, as `tab` ends with the loop. The state changes before the
        // signal, so a slot that calls `active()` reads the new key. Clicking the active tab emits
        // again.
        connect(e.button, &QPushButton::clicked, this, [this, key = tab.key] {
            setActive(key);
            emit selected(key);
        });
        m_entries.append(e);
        row->addWidget(e.button, 1);
    }
    restyle();
}

// Emits nothing: a caller that changes the tab in code must switch the content itself. A key that
// no tab has leaves every button inactive.
void TabBar::setActive(const QString &key) {
    m_active = key;
    restyle();
}

// Null for a key that no tab has, so callers must check.
QPushButton *TabBar::button(const QString &key) const {
    for (const Entry &e : m_entries)
        if (e.key == key) return e.button;
    return nullptr;
}

ui::Pill *TabBar::countPill(const QString &key) const {
    for (const Entry &e : m_entries)
        if (e.key == key) return e.pill;
    return nullptr;
}

// Sets every entry, not just the two that changed, so it needs no record of the previous tab. The
// theme is read anew at each call.
void TabBar::restyle() {
    const QColor accent = QColor::fromRgba(kGreen);
    const bool dark = isDarkTheme(this);
    for (Entry &e : m_entries) {
        const bool on = e.key == m_active;
        e.button->setProperty("active", on);
        e.button->setStyleSheet(
            on ? QStringLiteral("QPushButton { background-color: %1; border: none; border-bottom: 3px solid %2;"
                                " border-radius: 12px; padding: 0; }")
                     .arg(accent.name(), accent.darker(130).name())
               : QStringLiteral("QPushButton { background-color: transparent; border: 1px solid %1; border-radius: 12px;"
                                " padding: 0; } QPushButton:hover { background-color: %2; }")
                     .arg(dark ? QStringLiteral("rgba(255, 255, 255, 0.10)") : QStringLiteral("#E2E8F0"),
                          dark ? QStringLiteral("rgba(255, 255, 255, 0.05)") : QStringLiteral("#F1F5F9")));
        const QColor ink = on ? QColor(Qt::white) : QColor::fromRgba(kTabGrey);
        for (QWidget *w : e.inks) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, ink);
            w->setPalette(p);
            // The icon is a QLabel as well, so the object name is what tells the caption from it.
            // Only the caption turns bold.
            if (auto *l = qobject_cast<QLabel *>(w); l && l->objectName() == QLatin1String("tabLabel")) {
                QFont f = l->font();
                f.setBold(on);
                l->setFont(f);
            } else {
                // The colour comes last, so it wins over one in the base sheet. This needs a base
                // sheet of bare declarations, without selector blocks.
                w->setStyleSheet(w->property("baseSheet").toString() + QStringLiteral(" color: %1;").arg(ink.name()));
            }
        }
        e.pill->setStyle(ui::PillStyle{on ? QColor(Qt::white) : QColor::fromRgba(kTabGrey), on ? 0.25 : 0.12, 0});
    }
}

// ---------------------------------------------------------------------------------------------

HourlyDistribution::HourlyDistribution(const Json &hourRows, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("hourlyDistribution"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The object name in the selector keeps the border and background off the labels inside, which
    // are QFrames too.
    setStyleSheet(QStringLiteral("QFrame#hourlyDistribution { background-color: palette(base); border: 1px solid rgba(15, 23, 42, 0.08);"
                                 " border-bottom: 2px solid rgba(15, 23, 42, 0.10); border-radius: 16px; }"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);
    auto *title = textLabel(QStringLiteral("DISTRIBUSI JAM KUNJUNGAN"), this, 11, true, QColor::fromRgba(kMutedText));
    title->setObjectName(QStringLiteral("hourlyTitle"));
    column->addWidget(title);

    double peak = 0;
    // `peak` goes first because `std::max` returns its first argument when the comparison fails,
    // as it does with NaN. Starting at 0 keeps negative counts from becoming the peak.
    for (const Json &row : hourRows) peak = std::max(peak, parseNum(json::member(row, "trx")));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("hourScroll"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea#hourScroll, QWidget#hourStrip { background: transparent; }"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("hourStrip"));
    strip->setAutoFillBackground(false);
    auto *tiles = new QHBoxLayout(strip);
    tiles->setContentsMargins(0, 0, 0, 0);
    // The tiles touch and keep their gap inside: 58 a tile is all the row asks for, so fifteen
    // hours fit beside the side menu of the smallest window.
    tiles->setSpacing(0);
    auto &fira = ui::FiraCode::instance();
    const QColor accent = QColor::fromRgba(kGreen);
    const QString track = cssColor(AppTheme::of(this).track);
    for (const Json &row : hourRows) {
        const qint64 count = parseInt(json::member(row, "trx"));
        // The share as a percentage clamped to 0..100: a count above the peak (a text the peak
        // could not read) fills the bar, a negative one leaves it empty.
        const double percent = peak > 0 ? qBound(0.0, double(count) / peak * 100.0, 100.0) : 0.0;
        auto *tile = new QWidget(strip);
        tile->setObjectName(QStringLiteral("hourTile"));
        tile->setFixedWidth(58);
        // The share as 0 to 1: a count of 10 under a peak of 40 gives 25 percent, a fraction of
        // 0.25 and a bar value of 250.
        tile->setProperty("fraction", percent / 100.0);
        auto *cell = new QVBoxLayout(tile);
        // Three on each side leaves 52 of the 58 for the content and a gap of 6 between
        // neighbouring bars.
        cell->setContentsMargins(3, 0, 3, 0);
        cell->setSpacing(6);
        auto *hour = textLabel(hourLabel(json::member(row, "hour_of_day")), tile, 12, true);
        hour->setObjectName(QStringLiteral("hourLabel"));
        hour->setAlignment(Qt::AlignCenter);
        fira.applyTo(hour, QFont::Bold);
        cell->addWidget(hour);
        auto *bar = new QProgressBar(tile);
        bar->setObjectName(QStringLiteral("hourBar"));
        bar->setTextVisible(false);
        // A thousand steps let the bar show tenths of a percent: a third of the peak becomes 333.
        bar->setRange(0, 1000);
        bar->setValue(int(std::lround(percent * 10)));
        bar->setFixedHeight(3);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: %2; border: none; border-radius: 1px; }"
                                          "QProgressBar::chunk { background-color: %1; border-radius: 1px; }")
                               .arg(accent.name(), track));
        cell->addWidget(bar);
        // A count wider than its tile ends in "…" (whole as tooltip), never cut at both ends.
        auto *figure = textLabel(QString::number(count), tile, 12, false, QColor::fromRgba(kMutedText), true);
        figure->setObjectName(QStringLiteral("hourCount"));
        figure->setAlignment(Qt::AlignCenter);
        fira.applyTo(figure, QFont::DemiBold);
        cell->addWidget(figure);
        tiles->addWidget(tile);
    }
    // The strip is stretched to the width of the scroll area; this takes up the rest, so a few
    // tiles stay together at the left.
    tiles->addStretch(1);
    scroll->setWidget(strip);
    scroll->viewport()->setAutoFillBackground(false);
    // Measured after the tiles are in, as the height comes from their content. The 14 extra leave
    // room for the horizontal scroll bar, since the area can't scroll vertically to reach covered
    // counts.
    scroll->setFixedHeight(strip->sizeHint().height() + 14);
    column->addWidget(scroll);
}

} // namespace reports::visitor
