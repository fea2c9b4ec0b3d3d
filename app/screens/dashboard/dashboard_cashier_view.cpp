// The cashier view: a greeting and the own shift as the sign-in state holds it. Without an
// open shift a welcome card invites to open one; with one, the banner, the cash / non-cash
// split, the personal figures, up to five low-stock products and the last five sales.
// It sends no request: the sign-in state refreshes the shift (sign-in, shift page, closing).
//
// Objects: "cashierTitle", "cashierGreeting", "welcomeCard" ("openShiftButton"),
// "shiftBanner", "paymentBreakdown" (two "shareBar"s), "statTrxCount", "statAverage",
// "cashierLowStock" ("lowStockRow" rows or "lowStockEmpty"), "recentSales" ("recentSaleRow"
// rows with "recentSaleTitle", "recentSaleSubtitle", "recentSaleTotal", or "recentSalesEmpty").

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"
#include "screens/dashboard/dashboard_cards.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"

using namespace reports;
using dashboard::titledCard;
using dashboard::valueOf;

namespace {

// The first of the keys that is present (not null), else nullptr.
const Json *firstOf(const Json &map, std::initializer_list<const char *> keys) {
    return json::firstPresent(map, keys);
}

// `_cashierStat`: an icon beside a small grey label above the value in bold.
QWidget *cashierStat(const QString &objectName, const QString &label, const QString &value, const QString &icon,
                     const QColor &color, QWidget *parent) {
    // Like the admin view's stat card it may be built without a parent, as the caller passes
    // nullptr and places it in a CardRow. The icon keeps its size while the text column takes the
    // remaining width, and the value is held to one line.
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(ui::iconLabel(icon, 26, box, color));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = textLabel(label, box, 12, false, QColor::fromRgba(kMutedText));
    texts->addWidget(name);
    auto *shown = textLabel(value, box, 16, true, QColor(), true);
    shown->setObjectName(QStringLiteral("statValue"));
    texts->addWidget(shown);
    row->addLayout(texts, 1);
    markSummaryCard(box, name, shown);
    return box;
}

} // namespace

// Builds the page from top to bottom out of the sign-in state as it is at this moment. The header
// appears in either case; after it the method either adds the welcome card and returns, or goes on
// to the sections that need an open shift.
void DashboardScreen::addCashierSections(QVBoxLayout *column, QWidget *host) {
    const int gap = int(spacer(16));
    // The user record is kept in a local because `name` points into it and is read again for the
    // greeting. Without a sign-in state the record is null, no name is found, and the greeting
    // falls back to "Kasir".
    const Json user = m_auth ? m_auth->currentUser() : Json();
    const Json *name = firstOf(user, {"display_name", "name"});

    // Header.
    auto *title = textLabel(QStringLiteral("Dashboard Kasir"), host, 24, true);
    title->setObjectName(QStringLiteral("cashierTitle"));
    column->addWidget(title);
    auto *greeting = textLabel(QStringLiteral("Selamat Datang, ") + (name ? json::text(*name) : QStringLiteral("Kasir")),
                               host, 14, false, QColor::fromRgba(kMutedText), true);
    greeting->setObjectName(QStringLiteral("cashierGreeting"));
    column->addWidget(greeting);
    column->addSpacing(gap);

    // Taken from the palette, so the welcome icon and the sale badges follow the highlight colour
    // of the current theme.
    const QColor accent = palette().color(QPalette::Highlight);
    // The null test must come first, as the second half calls through the pointer. Since this
    // branch returns, the code after it uses m_auth without testing it again; moving a section
    // above this point would need its own test.
    if (!m_auth || !m_auth->hasActiveShift()) {
        QFrame *card = reportCard(QStringLiteral("welcomeCard"), host, 16);
        auto *body = new QVBoxLayout(card);
        const int inner = int(spacer(24));
        body->setContentsMargins(inner, inner, inner, inner);
        body->setSpacing(int(spacer(12)));
        body->addWidget(ui::iconLabel(QStringLiteral("point_of_sale"), 64, card, accent), 0, Qt::AlignHCenter);
        auto *heading = textLabel(QStringLiteral("Shift Belum Terbuka"), card, 18, true);
        heading->setAlignment(Qt::AlignCenter);
        body->addWidget(heading);
        auto *text = textLabel(QStringLiteral("Anda belum membuka shift hari ini. Silakan buka shift untuk memulai transaksi."),
                               card, 14, false, QColor::fromRgba(kMutedText));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        body->addWidget(text);
        auto *open = new QPushButton(QStringLiteral("BUKA SHIFT BARU"), card);
        open->setObjectName(QStringLiteral("openShiftButton"));
        open->setCursor(Qt::PointingHandCursor);
        // As the callback is tested only when the button is pressed, the card can be built before
        // one is set; a press without a callback does nothing.
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_onNavigate) m_onNavigate(2);
        });
        body->addWidget(open, 0, Qt::AlignHCenter);
        column->addWidget(card);
        return;
    }

    // Banner.
    column->addWidget(buildShiftBanner(QStringLiteral("Sesi Aktif"), QStringLiteral("Terminal"), host));
    column->addSpacing(gap);

    // Cash and non-cash split.
    const Json &summary = m_auth->shiftSummary();
    // Both amounts are read once and feed the bars as well as the average further down. Cash of
    // 300000 and non-cash of 100000 make a total of 400000, with shares of 75 and 25 percent.
    const double cash = amounts::figureOf(summary, "cash_sales");
    const double nonCash = amounts::figureOf(summary, "non_cash_sales");
    const double total = cash + nonCash;
    {
        QVBoxLayout *body = nullptr;
        QFrame *card = titledCard(QStringLiteral("paymentBreakdown"), QStringLiteral("Ringkasan Metode Bayar"), host, &body);
        // One style serves both bars so that they look alike: no text after the share, and the
        // amount left out of the bar's colour.
        ShareBar::Style style;
        style.barHeight = 8;
        style.shareSuffix.clear();
        style.amountInColor = false;
        auto *bars = new QVBoxLayout;
        bars->setSpacing(12);
        bars->addWidget(new ShareBar(QStringLiteral("Penjualan Tunai"), Formatters::currency(cash), sharePercent(cash, total),
                                     QColor::fromRgba(kGreen), style, card));
        bars->addWidget(new ShareBar(QStringLiteral("Penjualan Non-Tunai"), Formatters::currency(nonCash),
                                     sharePercent(nonCash, total), QColor::fromRgba(kBlue), style, card));
        body->addLayout(bars);
        column->addWidget(card);
        column->addSpacing(gap);
    }

    // Personal figures. The average is the shift's takings over its sales, cash and non-cash
    // alike, since the count covers every sale of the shift.
    {
        const int count = m_auth->shiftTrxCount();
        // The test for at least one sale avoids a division by zero, so a shift that has just been
        // opened shows an average of 0. The total is a double, which keeps the division from being
        // cut to whole numbers: 400000 over 8 sales gives 50000.
        const double average = count >= 1 ? total / count : 0.0;
        QVBoxLayout *body = nullptr;
        QFrame *card = titledCard(QStringLiteral("personalStats"), QStringLiteral("Statistik Penjualan Anda"), host, &body);
        // Side by side while their figures stand whole, else one above the other, on any window.
        auto *row = new CardRow({cashierStat(QStringLiteral("statTrxCount"), QStringLiteral("Transaksi"), QString::number(count),
                                             QStringLiteral("receipt_long"), QColor::fromRgba(kBlue), nullptr),
                                 cashierStat(QStringLiteral("statAverage"), QStringLiteral("Rata-rata"),
                                             Formatters::currency(average), QStringLiteral("insights"),
                                             QColor::fromRgba(kGreen), nullptr)},
                                card);
        row->setObjectName(QStringLiteral("personalStatRow"));
        row->setSpacing(16, 12);
        // No width lies below 0, so the narrow rule does not apply here and the pair is stacked
        // only when its figures do not fit. The admin summary passes a real width limit instead.
        row->setNarrowLayout(0, 1);
        body->addWidget(row);
        column->addWidget(card);
        column->addSpacing(gap);
    }

    // Low stock.
    {
        const QColor red = QColor::fromRgba(kRed);
        QVBoxLayout *body = nullptr;
        QFrame *card = titledCard(QStringLiteral("cashierLowStock"), QStringLiteral("Peringatan Stok Menipis"), host, &body,
                                   QStringLiteral("warning_amber"), red);
        // asEntries takes a pointer, as json::member returns one elsewhere, hence the address. The
        // result is held in a local, so the loop runs over a list that lasts for the whole
        // section.
        const Json items = asEntries(&m_auth->lowStockItems());
        // The card stays in place without low-stock items and says so, where the admin view drops
        // the section. The loop below then has nothing to add.
        if (items.empty()) {
            auto *fine = textLabel(QStringLiteral("Semua stok aman"), card, 13, false, QColor::fromRgba(kGrey));
            fine->setObjectName(QStringLiteral("lowStockEmpty"));
            body->addWidget(fine);
        }
        int shown = 0;
        for (const Json &item : items) {
            if (shown++ == 5) break;
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("lowStockRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->setSpacing(8);
            line->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), 18, row, red));
            // An entry may name the product under either key; "product_name" wins when both are
            // present, and "-" stands in when neither is. The stock figure below is likewise
            // looked up under two keys.
            const Json *itemName = firstOf(item, {"product_name", "name"});
            auto *label = textLabel(itemName ? json::text(*itemName) : QStringLiteral("-"), row, 13, false, QColor(), true);
            label->setObjectName(QStringLiteral("lowStockName"));
            line->addWidget(label, 1);
            const Json *stock = amounts::figureMember(item, {"stock", "current_stock"});
            auto *qty = textLabel(Formatters::quantity(stock) + QStringLiteral(" / ") + Formatters::quantity(item, "min_stock"),
                                  row, 13, true, red);
            qty->setObjectName(QStringLiteral("lowStockQty"));
            line->addWidget(qty);
            body->addWidget(row);
        }
        column->addWidget(card);
        column->addSpacing(gap);
    }

    // The last five sales.
    {
        QVBoxLayout *body = nullptr;
        QFrame *card = titledCard(QStringLiteral("recentSales"), QStringLiteral("Aktivitas Terbaru (5 Transaksi Terakhir)"),
                                   host, &body);
        // The rows keep the order of the list and the loop stops after five, so the card's promise
        // of the last five sales holds only if the sign-in state supplies the newest first.
        const Json sales = asEntries(&m_auth->recentSales());
        if (sales.empty()) {
            auto *none = textLabel(QStringLiteral("Belum ada transaksi hari ini"), card, 13, false, QColor::fromRgba(kGrey));
            none->setObjectName(QStringLiteral("recentSalesEmpty"));
            body->addWidget(none);
        }
        int shown = 0;
        for (const Json &sale : sales) {
            if (shown++ == 5) break;
            auto *row = new QWidget(card);
            row->setObjectName(QStringLiteral("recentSaleRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            auto *badge = new QFrame(row);
            badge->setObjectName(QStringLiteral("recentSaleBadge"));
            // The side of 36 and the corner radius of 18 belong together: half the side as radius
            // makes the badge a circle, so a change to one needs a change to the other.
            badge->setFixedSize(36, 36);
            // The object name in the selector keeps the round background off the icon label
            // inside, since QLabel derives from QFrame and would match a plain QFrame rule.
            badge->setStyleSheet(QStringLiteral("QFrame#recentSaleBadge { background-color: %1; border-radius: 18px; }")
                                     .arg(cssColor(accent, 0.12)));
            auto *badgeLayout = new QVBoxLayout(badge);
            // The default margins would take room from the 18-pixel icon inside a badge of only 36
            // pixels.
            badgeLayout->setContentsMargins(0, 0, 0, 0);
            badgeLayout->addWidget(ui::iconLabel(QStringLiteral("receipt"), 18, badge, accent), 0, Qt::AlignCenter);
            line->addWidget(badge);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            const Json &code = valueOf(sale, "sale_code");
            auto *title = textLabel(code.is_null() ? QStringLiteral("-") : json::text(code), row, 13, true, QColor(), true);
            title->setObjectName(QStringLiteral("recentSaleTitle"));
            texts->addWidget(title);
            const Json &method = valueOf(sale, "method_name");
            const Json &created = valueOf(sale, "created_date");
            const QString stamp = created.is_null() ? QString() : json::text(created);
            // In a stamp laid out as yyyy-MM-ddTHH:mm:ss the date fills positions 0 to 9, the
            // separator is at 10 and HH:mm at 11 to 15, hence the minimum length of 16. A shorter
            // stamp is shown whole, and an absent one leaves nothing after the dot. The hour is
            // cut out of the text, with no conversion between time zones.
            const QString time = stamp.size() >= 16 ? stamp.mid(11, 5) : stamp;
            // A sale without a method name counts as cash in the wording, so it reads for example
            // "Tunai • 14:30".
            auto *subtitle = textLabel((method.is_null() ? QStringLiteral("Tunai") : json::text(method)) +
                                           QStringLiteral(" • ") + time,
                                       row, 11, false, QColor::fromRgba(kGrey), true);
            subtitle->setObjectName(QStringLiteral("recentSaleSubtitle"));
            texts->addWidget(subtitle);
            line->addLayout(texts, 1);
            auto *amount = textLabel(Formatters::currency(sale, "grand_total"), row, 13, true);
            amount->setObjectName(QStringLiteral("recentSaleTotal"));
            line->addWidget(amount);
            body->addWidget(row);
        }
        // The last section adds no gap after itself, unlike those above, so a section placed after
        // it must bring its own spacing.
        column->addWidget(card);
    }
}
