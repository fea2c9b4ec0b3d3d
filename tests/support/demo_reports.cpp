// Demo data of the dashboard and the report summary: "reports/dashboard" computed for the
// asked period from a seeded daily history (the same figures for the same day on every run)
// plus the sales the demo world has booked (a sale at the terminal shows up at once).
//
//   GET reports/dashboard?start_date=yyyy-MM-dd&end_date=yyyy-MM-dd
//     daily_trends      one row per day: date, revenue, trx, transactions, profit
//     summary           total_transactions, total_revenue, total_profit, total_discount
//     cash_flow         cash_sales, cashless_sales, expense_operational, expense_inventory,
//                       unsettled_amount
//     top_products      the 30 best-selling products of the catalogue, by revenue
//     top_categories    the catalogue's categories, by revenue
//     staff_performance the cashiers, by sales
//     low_stock_alerts  products at or below their minimum stock (live stock of the world)
//     stock_audit       12 latest stock movements of mixed types (booked sales first)

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_reports {
namespace {

constexpr int kLongestRange = 731; // days

// A small deterministic spread per day and salt: 0 <= result < modulo.
quint32 spread(qint64 day, quint32 salt, quint32 modulo) {
    quint64 x = quint64(day) * 2654435761u + salt * 40503u + 0x9E3779B9u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return quint32(x % modulo);
}

double number(const Json &v) { return json::toDouble(v, 0.0); }

struct Day {
    double revenue = 0, profit = 0, discount = 0, cash = 0, cashless = 0, operational = 0, inventory = 0;
    int trx = 0;
};

// The seeded history of one day: quieter on Fridays (the weekly holiday of the school).
Day seededDay(QDate date) {
    const qint64 jd = date.toJulianDay();
    Day d;
    d.trx = (date.dayOfWeek() == 5 ? 8 : 22) + int(spread(jd, 1, 14));
    const double ticket = 14000 + spread(jd, 2, 9) * 1000;
    d.revenue = d.trx * ticket;
    d.profit = std::round(d.revenue * (0.22 + spread(jd, 3, 8) / 100.0));
    d.discount = double(spread(jd, 4, 6)) * 2500;
    d.cash = std::round(d.revenue * (0.55 + spread(jd, 5, 20) / 100.0));
    d.cashless = d.revenue - d.cash;
    d.operational = spread(jd, 6, 3) == 0 ? 150000 : 0;
    d.inventory = spread(jd, 7, 5) == 0 ? 600000 + spread(jd, 8, 6) * 50000 : 0;
    return d;
}

Json failure(const char *message) { return Json{{"success", false}, {"status", "error"}, {"message", message}}; }

Json dashboard(demo::World &world, QDate start, QDate end) {
    std::map<qint64, Day> days;
    for (QDate d = start; d <= end; d = d.addDays(1)) days[d.toJulianDay()] = seededDay(d);

    // Products and categories: the seeded history spreads its revenue over the catalogue
    // by a fixed weight per product; booked sales add what they sold.
    struct Sold {
        double qty = 0, revenue = 0;
    };
    std::map<qint64, Sold> byProduct;
    std::map<qint64, Sold> byStaff;
    double seededRevenue = 0;
    int seededTrx = 0;
    for (const auto &[jd, day] : days) {
        seededRevenue += day.revenue;
        seededTrx += day.trx;
    }
    double weights = 0;
    for (const Json &p : world.products) weights += 1 + spread(json::toInt(p.value("product_id", Json(0))), 9, 7);
    for (const Json &p : world.products) {
        const qint64 id = json::toInt(p.value("product_id", Json(0)));
        const double share = (1 + spread(id, 9, 7)) / std::max(1.0, weights);
        const double price = std::max(1.0, number(p.value("selling_price", Json(1))));
        Sold &s = byProduct[id];
        s.revenue += std::round(seededRevenue * share / price) * price;
        s.qty += std::round(seededRevenue * share / price);
    }
    byStaff[1] = {double(seededTrx * 6 / 10), seededRevenue * 0.6};
    byStaff[2] = {double(seededTrx - seededTrx * 6 / 10), seededRevenue * 0.4};

    Json audit = Json::array();
    for (auto it = world.sales.rbegin(); it != world.sales.rend(); ++it) {
        const Json &sale = *it;
        const QDate date = QDate::fromString(json::textOf(sale, "created_at").left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || date < start || date > end) continue;
        Day &day = days[date.toJulianDay()];
        const double total = number(sale.value("total", Json(0)));
        day.trx += 1;
        day.revenue += total;
        (json::textOf(sale, "payment_method") == QLatin1String("cash") ? day.cash : day.cashless) += total;
        double cost = 0;
        const Json items = sale.value("items", Json::array());
        for (const Json &item : items) {
            const qint64 id = json::toInt(item.value("product_id", Json(0)));
            const double qty = number(item.value("qty", Json(0)));
            const double price = number(item.value("price", Json(0)));
            const Json *product = world.product(id);
            cost += qty * (product ? number(product->value("purchase_price", Json(0))) : price * 0.75);
            byProduct[id].qty += qty;
            byProduct[id].revenue += qty * price;
            if (audit.size() < 12)
                audit.push_back(Json{{"type", "sale"},
                                     {"product_name", item.value("product_name", Json("-"))},
                                     {"qty", qty},
                                     {"created_by_name", "Kasir"},
                                     {"notes", json::textOf(sale, "sale_code").toStdString()}});
        }
        day.profit += total - cost;
        Sold &staff = byStaff[json::toInt(sale.value("user_id", Json(0)))];
        staff.qty += 1;
        staff.revenue += total;
    }

    Json trends = Json::array();
    Day sum;
    for (const auto &[jd, day] : days) {
        trends.push_back(Json{{"date", QDate::fromJulianDay(jd).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                              {"revenue", day.revenue},
                              {"trx", day.trx},
                              {"transactions", day.trx},
                              {"profit", day.profit}});
        sum.revenue += day.revenue;
        sum.profit += day.profit;
        sum.discount += day.discount;
        sum.cash += day.cash;
        sum.cashless += day.cashless;
        sum.operational += day.operational;
        sum.inventory += day.inventory;
        sum.trx += day.trx;
    }

    std::vector<std::pair<qint64, Sold>> products(byProduct.begin(), byProduct.end());
    std::stable_sort(products.begin(), products.end(),
                     [](const auto &a, const auto &b) { return a.second.revenue > b.second.revenue; });
    Json topProducts = Json::array();
    std::map<qint64, std::pair<int, double>> byCategory; // count, revenue
    for (const auto &[id, sold] : products) {
        const Json *p = world.product(id);
        if (!p) continue;
        if (topProducts.size() < 30)
            topProducts.push_back(Json{{"name", p->value("product_name", Json("-"))},
                                       {"qty", qint64(sold.qty)},
                                       {"revenue", sold.revenue}});
        auto &c = byCategory[json::toInt(p->value("category_id", Json(0)))];
        c.first += int(sold.qty);
        c.second += sold.revenue;
    }
    std::vector<std::pair<qint64, std::pair<int, double>>> categories(byCategory.begin(), byCategory.end());
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto &a, const auto &b) { return a.second.second > b.second.second; });
    Json topCategories = Json::array();
    for (const auto &[id, figures] : categories) {
        std::string name = "Lainnya";
        for (const Json &c : world.categories)
            if (json::toInt(c.value("category_id", Json(0))) == id) name = c.value("category_name", Json("Lainnya")).get<std::string>();
        if (topCategories.size() < 10)
            topCategories.push_back(Json{{"category_name", name},
                                         {"trx_count", qint64(std::lround(figures.first / 1.6))}, // a sale holds more than one
                                         {"revenue", figures.second}});
    }

    Json staff = Json::array();
    for (const auto &[userId, sold] : byStaff) {
        const demo::Account *account = world.accountByUserId(userId);
        if (!account) continue;
        staff.push_back(Json{{"staff_name", account->user.value("display_name", Json("-"))},
                             {"trx_count", qint64(sold.qty)},
                             {"total_sales", std::round(sold.revenue)}});
    }

    Json lowStock = Json::array();
    for (const Json &p : world.products) {
        const double stock = number(p.value("stock", Json(0)));
        const double min = number(p.value("min_stock", Json(0)));
        if (stock <= min)
            lowStock.push_back(Json{{"product_name", p.value("product_name", Json("-"))}, {"stock", p.value("stock", Json(0))},
                                    {"min_stock", p.value("min_stock", Json(0))}});
    }

    // Seeded movements after the booked sales, up to 12, of every kind the pages colour.
    static const char *const kinds[] = {"in", "Restock", "out", "SALE", "adjust", "adjustment", "transfer", "opname"};
    static const char *const people[] = {"Admin Demo", "Siti Aminah", "Rizki Ramadhan"};
    for (int i = 0; audit.size() < 12; ++i) {
        const Json &p = world.products[size_t(i * 5 % int(world.products.size()))];
        const char *kind = kinds[i % 8];
        const bool incoming = i % 8 == 0 || i % 8 == 1;
        audit.push_back(Json{{"type", kind},
                             {"product_name", p.value("product_name", Json("-"))},
                             {"qty", incoming ? 24 - i : 2 + i % 4},
                             {"created_by_name", people[i % 3]},
                             {"notes", i % 3 == 0 ? "" : (incoming ? "Pembelian dari suplier" : "Catatan gudang")}});
    }

    return Json{
        {"summary", Json{{"total_transactions", sum.trx},
                         {"total_revenue", sum.revenue},
                         {"total_profit", sum.profit},
                         {"total_discount", sum.discount}}},
        {"daily_trends", trends},
        {"low_stock_alerts", lowStock},
        {"cash_flow", Json{{"cash_sales", sum.cash},
                           {"cashless_sales", sum.cashless},
                           {"expense_operational", sum.operational},
                           {"expense_inventory", sum.inventory},
                           {"unsettled_amount", std::round(sum.cashless * 0.4)}}},
        {"top_products", topProducts},
        {"top_categories", topCategories},
        {"staff_performance", staff},
        {"stock_audit", audit},
    };
}

} // namespace
} // namespace demo_reports

void installDemoReports(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_reports;
    server.on("GET", "reports/dashboard", [world](const RecordedRequest &r) {
        QDate start = QDate::fromString(r.queryValue(QStringLiteral("start_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
        QDate end = QDate::fromString(r.queryValue(QStringLiteral("end_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
        if (!start.isValid() || !end.isValid())
            return FakeReply::json(failure("Parameter start_date dan end_date wajib (yyyy-MM-dd)."), 422);
        if (start > end) std::swap(start, end);
        if (start.daysTo(end) >= kLongestRange)
            return FakeReply::json(failure("Rentang tanggal terlalu panjang (maksimal 2 tahun)."), 422);
        return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "OK"},
                                    {"data", dashboard(*world, start, end)}});
    });
}
