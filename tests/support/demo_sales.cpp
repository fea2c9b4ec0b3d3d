/*
 * Fills the demo world with a repeatable run of sales from the first of last month up to now, and
 * turns sales into figures for reports. seedTradingHistory adds the counters' sales and the
 * consigned goods to the world's list and sorts it. It then files the sales under shifts and books
 * the card settlements, two steps that read the finished list. On the reading side, figuresOf
 * reduces one sale to its figures, salesBetween selects by day and branch, and totalsOf adds them
 * up. Seeding uses the same figures for its shift totals.
 */
#include "demo_sales.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <map>

#include "demo_world.h"

namespace demo {

namespace {

// Generated sales are numbered from here without gaps, the counters' sales first and the consigned
// goods after them.
constexpr qint64 kHistoryFirstId = 20001;

// A small deterministic spread per day and salt: 0 <= result < modulo (the same history for
// the same day on every run).
quint32 spread(qint64 day, quint32 salt, quint32 modulo) {
    // The arithmetic is unsigned, so overflow wraps in a defined way and gives the same result
    // everywhere. `modulo` must not be 0.
    quint64 x = quint64(day) * 2654435761u + quint64(salt) * 40503u + 0x9E3779B9u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return quint32(x % modulo);
}

// Cuts off anything after the seconds. A text of another form gives an invalid time.
QDateTime stampOf(const Json &value) {
    return QDateTime::fromString(json::text(value).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// One counter of the school: its branch, its cashier and how busy it is on a weekday.
struct Counter {
    qint64 branch;
    qint64 user;
    int base;
};
// The first entry also takes the consignment sales, so its place in the list matters.
const Counter kCounters[] = {{1, 1, 4}, {2, 2, 3}, {3, 4, 2}};

// The goods a counter sells, weighted: food and drinks most, clothes least. Products with
// variants are sold at the terminal only.
struct Shelf {
    // These point into the world's products, so that list must not change while the shelf is in
    // use.
    std::vector<const Json *> goods;
    std::vector<int> upTo; // cumulative weights
    int total = 0;
};

Shelf shelfOf(const World &w) {
    Shelf s;
    for (const Json &p : w.products) {
        if (p.contains("variants")) continue;
        static const int weights[] = {1, 5, 5, 3, 1, 2};
        const qint64 category = json::intOf(p, "category_id");
        // The category id is the index into the weights. An id outside 0 to 5 gets the weight at
        // index 0, which is 1.
        s.total += weights[category >= 0 && category < 6 ? category : 0];
        s.goods.push_back(&p);
        s.upTo.push_back(s.total);
    }
    return s;
}

const Json *pick(const Shelf &s, quint32 roll) {
    if (s.total <= 0) return nullptr;
    const int at = int(roll % quint32(s.total));
    // Finds the first running sum above the roll. Weights 5, 3, 1 give sums 5, 8, 9: rolls 0 to 4
    // pick the first product, 5 to 7 the second and 8 the third.
    const auto it = std::upper_bound(s.upTo.begin(), s.upTo.end(), at);
    return s.goods[size_t(it - s.upTo.begin())];
}

// The buying price per unit is stored with the line, so lineCost() does not depend on later
// changes to the product.
Json saleLine(const Json &product, qint64 qty) {
    return Json{{"product_id", product["product_id"]},
                {"product_name", product["product_name"]},
                {"qty", qty},
                {"price", json::doubleOf(product, "selling_price")},
                {"cost", json::doubleOf(product, "purchase_price")}};
}

// `total` is what was paid, after the discount. `shift_id` stays null until fileUnderShifts()
// finds a shift for the sale. A sale without a customer gets the type "umum".
Json saleRecord(qint64 id, const std::string &code, const QDateTime &at, const Counter &counter, Json items, bool cash,
                const Json *customer, double discount) {
    double subtotal = 0;
    for (const Json &l : items) subtotal += json::doubleOf(l, "qty") * json::doubleOf(l, "price");
    return Json{{"sale_id", id},
                {"sale_code", code},
                {"total", subtotal - discount},
                {"discount", discount},
                {"payment_method", cash ? "cash" : "rfid"},
                {"created_at", stamp(at)},
                {"items", std::move(items)},
                {"shift_id", nullptr},
                {"user_id", counter.user},
                {"customer_id", customer ? (*customer)["id"] : Json(nullptr)},
                {"customer_type", customer ? (*customer)["owner_type"] : Json("umum")},
                {"branch_id", counter.branch},
                {"uuid", nullptr}};
}

// The sales of one counter on one day, up to `now`.
void sellDay(World &w, const Shelf &shelf, const std::vector<const Json *> &cardholders, QDate day, const Counter &c,
             const QDateTime &now, qint64 &nextId, int &number) {
    const qint64 jd = day.toJulianDay();
    // Fridays (day 5) run at half the base, rounded down, and each day adds 0 to 2. The first
    // counter thus makes 4 to 6 sales on other days and 2 to 4 on a Friday. With the present bases
    // the count is at least 1, which the division by it below needs.
    const int count = (day.dayOfWeek() == 5 ? c.base / 2 : c.base) + int(spread(jd, 10 + quint32(c.branch), 3));
    for (int i = 0; i < count; ++i) {
        const quint32 salt = quint32(c.branch * 100 + i * 7);
        // Spread over the opening hours, 07:00 to 21:00.
        const int slot = 14 * 60 / count;
        const int minute = 7 * 60 + i * slot + int(spread(jd, salt + 1, quint32(slot)));
        const QDateTime at(day, QTime(minute / 60, minute % 60, int(spread(jd, salt + 2, 60))));
        // Skipped before a number or id is taken, so today's sales stop at the present moment
        // without leaving gaps.
        if (at > now) continue;
        Json items = Json::array();
        const int lines = 1 + int(spread(jd, salt + 3, 3));
        for (int l = 0; l < lines; ++l) {
            const Json *product = pick(shelf, spread(jd, salt + 10 + quint32(l), 1000003));
            if (!product) continue;
            bool twice = false;
            // A product drawn twice is dropped rather than merged, so a sale may have fewer lines
            // than were drawn.
            for (const Json &item : items) twice = twice || item["product_id"] == (*product)["product_id"];
            if (twice) continue;
            const double price = json::doubleOf(*product, "selling_price");
            // Cheap goods sell in ones to threes, goods up to 15000 in ones or twos, dearer ones
            // singly.
            const qint64 qty = price <= 5000 ? 1 + spread(jd, salt + 20 + quint32(l), 3) : price <= 15000 ? 1 + spread(jd, salt + 20, 2) : 1;
            items.push_back(saleLine(*product, qty));
        }
        if (items.empty()) continue;
        // About 45 in 100 sales are cash. With no cardholders all are, which also keeps the next
        // line from drawing out of an empty list.
        const bool cash = cardholders.empty() || spread(jd, salt + 4, 100) < 45;
        const Json *customer = cash ? nullptr : cardholders[spread(jd, salt + 5, quint32(cardholders.size()))];
        double subtotal = 0;
        for (const Json &l : items) subtotal += json::doubleOf(l, "qty") * json::doubleOf(l, "price");
        // A promo now and then on a larger basket.
        const double discount = subtotal >= 20000 && spread(jd, salt + 6, 7) == 0 ? 1000.0 * (1 + spread(jd, salt + 7, 3)) : 0.0;
        const std::string code = "TRX-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" +
                                 QStringLiteral("%1").arg(++number, 4, 10, QLatin1Char('0')).toStdString();
        w.sales.push_back(saleRecord(nextId++, code, at, c, std::move(items), cash, customer, discount));
    }
}

// A day of this month `daysAgo` before today (never before the first of the month).
QDate thisMonth(int daysAgo) {
    const QDate today = QDate::currentDate();
    // On the 3rd, five days ago becomes the 1st, so early in a month several sales can share a
    // day.
    return std::max(QDate(today.year(), today.month(), 1), today.addDays(-daysAgo));
}

// Goods that consignors leave in the main shop, sold this month: each line is the sale item
// that the consignor is paid for (`sale_item_id`, `consignor_id`). One batch of ice lollies
// was cleared below cost.
void sellConsignments(World &w, const QDateTime &now, qint64 &nextId) {
    struct Sold {
        qint64 saleItemId, supplier;
        const char *product;
        double qty, price, cost;
        int daysAgo;
    };
    // Each row becomes a sale of its own. The third is the loss: 10 sold at 1000 with a cost of
    // 1400 bring in 10000 against 14000.
    const Sold sold[] = {
        {11, 5, "Kue Lapis Bu Ani", 4, 3000.0, 2200.0, 5},         {12, 5, "Risoles Sayur", 6, 2500.0, 1800.0, 4},
        {13, 5, "Es Lilin Kacang Hijau", 10, 1000.0, 1400.0, 2},   {14, 6, "Keripik Tempe Pak Darto", 3, 8000.0, 6000.0, 3},
        {15, 6, "Kacang Bawang Curah (kg)", 2.5, 34000.0, 28000.0, 2}, {16, 6, "Peyek Kacang", 2, 6000.0, 4500.0, 1},
        {17, 7, "Jilbab Instan", 2, 35000.0, 28000.0, 3},          {18, 7, "Mukena Katun", 1, 120000.0, 95000.0, 0},
        {19, 8, "Madu Hutan 250ml", 3, 45000.0, 38000.0, 6},       {20, 5, "Kue Lapis Bu Ani", 5, 3000.0, 2200.0, 6},
    };
    // Far above the counters' daily numbers, which reach 15 at most, so the codes cannot clash on
    // a shared day. It runs on across days.
    int number = 4100;
    for (const Sold &s : sold) {
        const QDate day = thisMonth(s.daysAgo);
        // Never later than now: a sale of today seeded before 10:10 is stamped with the current
        // time.
        const QDateTime at = std::min(now, QDateTime(day, QTime(10, 10 + s.daysAgo)));
        // There is no product to look up, so the line has to carry its own cost.
        const Json line{{"product_id", nullptr}, {"product_name", s.product}, {"qty", s.qty},         {"price", s.price},
                        {"cost", s.cost},        {"sale_item_id", s.saleItemId}, {"consignor_id", s.supplier}};
        const std::string code = "TRX-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" + std::to_string(++number);
        w.sales.push_back(saleRecord(nextId++, code, at, kCounters[0], Json::array({line}), true, nullptr, 0.0));
    }
}

// Puts every sale of a cashier inside the opening hours of one of the seeded shifts under
// that shift, and gives the closed shifts the figures of their sales: total, count, the cash
// expected in the drawer (opening cash plus cash sales) and what was counted (expected plus
// the seeded `difference_cash`).
void fileUnderShifts(World &w, const QDateTime &now) {
    struct Window {
        qint64 user;
        Json *shift;
        QDateTime from, to;
    };
    // The windows point at the shifts inside the world's maps, so no shift may be added or removed
    // while they are in use.
    std::vector<Window> windows;
    for (auto &[user, shifts] : w.shiftHistory)
        for (Json &s : shifts) windows.push_back({user, &s, stampOf(s["opened_at"]), stampOf(s["closed_at"])});
    for (auto &[user, shift] : w.openShifts) windows.push_back({user, &shift, stampOf(shift["opened_at"]), now});
    for (Json &sale : w.sales) {
        const QDateTime at = stampOf(sale["created_at"]);
        // Both ends of a window count. The loop does not stop at a match, so where windows overlap
        // the last one wins, and open shifts come after closed ones. A sale that fits none keeps
        // the shift it had.
        for (const Window &win : windows)
            if (json::toInt(sale.value("user_id", Json(0))) == win.user && at >= win.from && at <= win.to &&
                (*win.shift).contains("shift_id"))
                sale["shift_id"] = (*win.shift)["shift_id"];
    }
    for (auto &[user, shifts] : w.shiftHistory)
        for (Json &s : shifts) {
            SalesTotals t;
            // Sales are matched by shift id, not by time, so one that already carried this id is
            // counted too. A shift without an id gets totals of zero.
            for (const Json &sale : w.sales)
                if (!json::textOf(s, "shift_id").isEmpty() && json::textOf(sale, "shift_id") == json::textOf(s, "shift_id"))
                    t.add(figuresOf(w, sale));
            const double opening = json::doubleOf(s, "opening_cash");
            // Card sales are in the shift's total but not in its drawer. Opening cash of 200000
            // and cash sales of 150000 make 350000 expected, and a seeded difference of -5000
            // makes 345000 counted.
            const double expected = opening + t.cash;
            const double counted = expected + json::doubleOf(s, "difference_cash");
            s["total_sales"] = t.revenue;
            s["total_transactions"] = t.count;
            s["expected_cash"] = expected;
            s["closing_cash"] = counted;
            s["difference_cash"] = counted - expected;
            s["ending_balance"] = counted;
        }
}

// Settlement runs every seven days, the latest two days ago at 16:00: each pays out the card
// sales booked since the run before, one history row per customer type.
void settleCards(World &w, QDate first, const QDateTime &now) {
    std::vector<QDateTime> runs;
    // The days are found going backwards and put in at the front, so the runs end up oldest first,
    // as the loop below needs.
    for (QDate d = now.date().addDays(-2); d >= first; d = d.addDays(-7)) runs.insert(runs.begin(), QDateTime(d, QTime(16, 0)));
    QDateTime previous;
    for (const QDateTime &run : runs) {
        std::map<std::string, std::pair<qint64, double>> byType;
        for (const Json &sale : w.sales) {
            if (isCashSale(sale)) continue;
            const QDateTime at = stampOf(sale["created_at"]);
            // A run takes the sales after the previous run up to and including its own time, so
            // none is paid out twice. The first run takes everything before it. A run without card
            // sales adds no row.
            if (at > run || (previous.isValid() && at <= previous)) continue;
            auto &row = byType[figuresOf(w, sale).visitorType];
            ++row.first;
            row.second += json::doubleOf(sale, "total");
        }
        for (const auto &[type, figures] : byType)
            w.cashlessSettlements.push_back(Json{{"settled_at", stamp(run)},
                                                 {"customer_type", type},
                                                 {"trx_count", figures.first},
                                                 {"total_amount", figures.second}});
        previous = run;
    }
    // Marks the end of the settled period for awaitsSettlement(). When left empty, every dated
    // card sale is still waiting.
    w.settledThrough = previous.isValid() ? stamp(previous) : std::string();
}

} // namespace

// Each sale goes to exactly one of cash and cashless, so the two always add up to the revenue.
void SalesTotals::add(const SaleFigures &s) {
    ++count;
    revenue += s.revenue;
    cost += s.cost;
    discount += s.discount;
    (s.cash ? cash : cashless) += s.revenue;
}

// A sale with no method counts as cash, and any word other than these two counts as a card sale.
bool isCashSale(const Json &sale) {
    const QString method = json::textOf(sale, "payment_method").toLower();
    return method.isEmpty() || method == QLatin1String("cash") || method == QLatin1String("tunai");
}

double lineCost(const World &w, const Json &line) {
    const double qty = json::doubleOf(line, "qty");
    // The stored cost is per unit and wins over the product's current price. A null is treated as
    // missing; an unknown product then costs 0.
    if (const Json *cost = json::member(line, "cost"); cost && !cost->is_null()) return qty * json::toDouble(*cost);
    const Json *product = w.product(json::toInt(line.value("product_id", Json(0))));
    return product ? qty * json::doubleOf(*product, "purchase_price") : 0.0;
}

SaleFigures figuresOf(const World &w, const Json &sale) {
    SaleFigures f;
    // Points at the sale passed in, so the figures must not outlive it. For sales of the world,
    // adding to or sorting the list makes the pointer stale.
    f.sale = &sale;
    const QString at = json::textOf(sale, "created_at");
    // Day and hour are cut from fixed places in the stamp, the hour from the two characters after
    // the date and its separator.
    f.day = QDate::fromString(at.left(10), QStringLiteral("yyyy-MM-dd"));
    f.hour = at.mid(11, 2).toInt();
    f.branchId = json::toInt(sale.value("branch_id", Json(1)), 1);
    f.userId = json::toInt(sale.value("user_id", Json(0)));
    f.cash = isCashSale(sale);
    f.revenue = json::doubleOf(sale, "total");
    f.discount = json::doubleOf(sale, "discount");
    for (const Json &line : sale.value("items", Json::array())) f.cost += lineCost(w, line);
    std::string type = json::textOf(sale, "customer_type").toLower().toStdString();
    // The type stored with the sale comes first, then that of its customer, then "umum".
    if (type.empty()) {
        const Json *customer = w.customer(json::toInt(sale.value("customer_id", Json(0))));
        type = customer ? json::textOf(*customer, "owner_type").toStdString() : "umum";
    }
    f.visitorType = type;
    return f;
}

// Both days are included, and a branch of 0 or less means all branches. Sales without a readable
// day are left out.
std::vector<SaleFigures> salesBetween(const World &w, QDate first, QDate last, qint64 branchId) {
    std::vector<SaleFigures> out;
    for (const Json &sale : w.sales) {
        SaleFigures f = figuresOf(w, sale);
        if (!f.day.isValid() || f.day < first || f.day > last) continue;
        if (branchId > 0 && f.branchId != branchId) continue;
        out.push_back(std::move(f));
    }
    return out;
}

SalesTotals totalsOf(const std::vector<SaleFigures> &sales) {
    SalesTotals t;
    for (const SaleFigures &s : sales) t.add(s);
    return t;
}

bool awaitsSettlement(const World &w, const Json &sale) {
    // Strictly later, because a sale stamped at the very time of the run was paid out by it.
    // Comparing as text works since both come in the same stamp format.
    return !isCashSale(sale) && json::textOf(sale, "created_at").toStdString() > w.settledThrough;
}

void seedTradingHistory(World &w) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    const Shelf shelf = shelfOf(w);
    std::vector<const Json *> cardholders;
    for (const Json &c : w.customers)
        if (!json::boolOf(c, "is_blocked")) cardholders.push_back(&c);

    // The earlier seeded sales keep the buying price of their goods as it is now.
    for (Json &sale : w.sales)
        for (Json &line : sale["items"])
            if (!line.contains("cost")) line["cost"] = lineCost(w, line) / std::max(1.0, json::doubleOf(line, "qty"));

    qint64 nextId = kHistoryFirstId;
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        // Restarts each day and is shared by the counters, so a code is unique within its day,
        // while `nextId` runs on through the whole history.
        int number = 0;
        for (const Counter &c : kCounters) sellDay(w, shelf, cardholders, day, c, now, nextId, number);
    }
    sellConsignments(w, now, nextId);
    w.historyFirstId = kHistoryFirstId;
    // One past the last generated id, so the range is half open.
    w.historyEndId = nextId;
    // Mixes the new sales with those seeded earlier, oldest first. Positions change here, so a
    // sale has to be found again by its id or code.
    std::stable_sort(w.sales.begin(), w.sales.end(), [](const Json &a, const Json &b) {
        return json::textOf(a, "created_at") < json::textOf(b, "created_at");
    });
    fileUnderShifts(w, now);
    settleCards(w, first, now);
}

} // namespace demo
