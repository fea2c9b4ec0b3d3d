// Demo data of the dashboard and the report summary: "reports/dashboard" computed for the
// asked period from the demo world's sales (demo_sales.h: the same sales and the same rules as
// every other report, so a sale at the terminal shows up at once).
//
//   GET reports/dashboard?start_date=yyyy-MM-dd&end_date=yyyy-MM-dd
//     daily_trends      one row per day with sales: date, revenue, trx, transactions, profit
//     summary           total_transactions, total_revenue, total_profit, total_discount
//     cash_flow         cash_sales, cashless_sales, unsettled_amount (card sales not yet
//                       settled) from the sales; expense_operational, expense_inventory
//                       seeded per day (the same figures for the same day on every run)
//     top_products      the 30 best-selling goods of the period, by revenue of their lines
//     top_categories    their categories, by revenue (trx_count: the sales holding one)
//     staff_performance the cashiers, by sales
//     low_stock_alerts  products at or below their minimum stock (live stock of the world)
//     stock_audit       12 latest stock movements of mixed types (the period's latest sales first)

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "demo_sales.h"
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
// A whole quantity as an integer, any other as a real.
Json quantity(double v) { return v == std::floor(v) && std::fabs(v) < 1e15 ? Json(qint64(v)) : Json(v); }

// What the shops spent in cash on a day, seeded: running costs now and then, and restocking.
struct Spending {
    double operational = 0, inventory = 0;
};

Spending seededSpending(QDate date) {
    const qint64 jd = date.toJulianDay();
    return {spread(jd, 6, 3) == 0 ? 150000.0 : 0.0, spread(jd, 7, 5) == 0 ? 600000.0 + spread(jd, 8, 6) * 50000.0 : 0.0};
}

Json failure(const char *message) { return Json{{"success", false}, {"status", "error"}, {"message", message}}; }

Json dashboard(demo::World &world, QDate start, QDate end) {
    const std::vector<demo::SaleFigures> sales = demo::salesBetween(world, start, end);
    const demo::SalesTotals sum = demo::totalsOf(sales);

    std::map<qint64, demo::SalesTotals> days;
    struct Sold {
        std::string name;
        qint64 categoryId = 0;
        double qty = 0, revenue = 0;
    };
    std::map<std::string, Sold> byProduct; // by product id, or by name for goods outside the catalogue
    std::map<qint64, demo::SalesTotals> byStaff;
    std::map<qint64, std::pair<std::set<qint64>, double>> byCategory; // sales holding it, revenue
    double unsettled = 0;
    for (const demo::SaleFigures &s : sales) {
        days[s.day.toJulianDay()].add(s);
        byStaff[s.userId].add(s);
        if (demo::awaitsSettlement(world, *s.sale)) unsettled += s.revenue;
        for (const Json &item : s.sale->value("items", Json::array())) {
            const qint64 id = json::toInt(item.value("product_id", Json(0)));
            const Json *product = world.product(id);
            const std::string key = id > 0 ? std::to_string(id) : "name:" + json::textOf(item, "product_name").toStdString();
            Sold &sold = byProduct[key];
            sold.name = json::textOf(item, "product_name").toStdString();
            sold.categoryId = product ? json::toInt(product->value("category_id", Json(0))) : 0;
            const double revenue = number(item.value("qty", Json(0))) * number(item.value("price", Json(0)));
            sold.qty += number(item.value("qty", Json(0)));
            sold.revenue += revenue;
            auto &category = byCategory[sold.categoryId];
            category.first.insert(json::toInt(s.sale->value("sale_id", Json(0))));
            category.second += revenue;
        }
    }

    Json trends = Json::array();
    for (const auto &[jd, day] : days)
        trends.push_back(Json{{"date", QDate::fromJulianDay(jd).toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
                              {"revenue", day.revenue},
                              {"trx", day.count},
                              {"transactions", day.count},
                              {"profit", day.profit()}});
    Spending spent;
    for (QDate d = start; d <= std::min(end, QDate::currentDate()); d = d.addDays(1)) {
        const Spending s = seededSpending(d);
        spent.operational += s.operational;
        spent.inventory += s.inventory;
    }

    std::vector<Sold> products;
    for (const auto &[key, sold] : byProduct) products.push_back(sold);
    std::stable_sort(products.begin(), products.end(), [](const Sold &a, const Sold &b) { return a.revenue > b.revenue; });
    Json topProducts = Json::array();
    for (const Sold &sold : products) {
        if (topProducts.size() >= 30) break;
        topProducts.push_back(Json{{"name", sold.name}, {"qty", quantity(sold.qty)}, {"revenue", sold.revenue}});
    }
    std::vector<std::pair<qint64, std::pair<std::set<qint64>, double>>> categories(byCategory.begin(), byCategory.end());
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto &a, const auto &b) { return a.second.second > b.second.second; });
    Json topCategories = Json::array();
    for (const auto &[id, figures] : categories) {
        std::string name = id == 0 ? "Konsinyasi" : "Lainnya";
        for (const Json &c : world.categories)
            if (json::toInt(c.value("category_id", Json(0))) == id) name = json::textOf(c, "category_name").toStdString();
        if (topCategories.size() < 10)
            topCategories.push_back(Json{{"category_name", name},
                                         {"trx_count", qint64(figures.first.size())},
                                         {"revenue", figures.second}});
    }

    std::vector<std::pair<qint64, demo::SalesTotals>> staffRows(byStaff.begin(), byStaff.end());
    std::stable_sort(staffRows.begin(), staffRows.end(),
                     [](const auto &a, const auto &b) { return a.second.revenue > b.second.revenue; });
    Json staff = Json::array();
    for (const auto &[userId, sold] : staffRows)
        staff.push_back(Json{{"staff_name", world.operatorName(userId, "Kasir")},
                             {"trx_count", sold.count},
                             {"total_sales", sold.revenue}});

    Json lowStock = Json::array();
    for (const Json &p : world.products) {
        const double stock = number(p.value("stock", Json(0)));
        const double min = number(p.value("min_stock", Json(0)));
        if (stock <= min)
            lowStock.push_back(Json{{"product_name", p.value("product_name", Json("-"))}, {"stock", p.value("stock", Json(0))},
                                    {"min_stock", p.value("min_stock", Json(0))}});
    }

    // The period's latest sale lines, then seeded movements of every kind the pages colour.
    Json audit = Json::array();
    for (auto it = sales.rbegin(); it != sales.rend() && audit.size() < 4; ++it)
        for (const Json &item : it->sale->value("items", Json::array()))
            if (audit.size() < 4)
                audit.push_back(Json{{"type", "sale"},
                                     {"product_name", item.value("product_name", Json("-"))},
                                     {"qty", quantity(number(item.value("qty", Json(0))))},
                                     {"created_by_name", world.operatorName(it->userId, "Kasir")},
                                     {"notes", json::textOf(*it->sale, "sale_code").toStdString()}});
    static const char *const kinds[] = {"in", "Restock", "out", "SALE", "adjust", "adjustment", "transfer", "opname"};
    static const char *const people[] = {"Admin Demo", "Siti Aminah", "Rizki Ramadhan"};
    for (int i = 0; audit.size() < 12 && !world.products.empty(); ++i) {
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
        {"summary", Json{{"total_transactions", sum.count},
                         {"total_revenue", sum.revenue},
                         {"total_profit", sum.profit()},
                         {"total_discount", sum.discount}}},
        {"daily_trends", trends},
        {"low_stock_alerts", lowStock},
        {"cash_flow", Json{{"cash_sales", sum.cash},
                           {"cashless_sales", sum.cashless},
                           {"expense_operational", spent.operational},
                           {"expense_inventory", spent.inventory},
                           {"unsettled_amount", unsettled}}},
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
