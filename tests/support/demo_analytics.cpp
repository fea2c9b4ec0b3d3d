// Demo data of the analytics and stock reports for the asked period. The sales figures are
// the demo world's sales (demo_sales.h), counted as every other report counts them:
//
//   GET reports/branches     the world's branches, best first, with their sales and profit
//   GET reports/traffic      visits (sales) per day with sales, per visitor type (santri,
//                            asatidz, umum), per branch and per hour (07:00 to 21:00, and any
//                            other hour with sales)
//   GET reports/inventory    stock held per branch at buying and selling price (the main shop
//                            holds the world's live stock)
//   GET reports/in-transit   five transfers between branches, 0 to 4 days on the way, those
//                            on the way at some time of the period
//   GET reports/consignment  the sold lines of consignment goods, with their revenue, cost and
//                            margin (one batch was cleared at a loss)
//
// Each takes `start_date` and `end_date` ("yyyy-MM-dd") and refuses a missing or reversed
// range longer than two years with 422, as the dashboard does.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "demo_sales.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_analytics {
namespace {

// The limit counts days apart, not days covered: 730 apart (731 counted with both ends) still
// passes. 2024-01-01 to 2025-12-31 is 730 apart and is answered; one day more is refused. Two
// calendar years with a leap day therefore fit.
constexpr int kLongestRange = 731; // days

std::string text(const QString &s) { return s.toStdString(); }
std::string day(QDate d) { return text(d.toString(QStringLiteral("yyyy-MM-dd"))); }
// Rounds to two decimals, halves away from zero: 66.6667 becomes 6666.67, then 6667, then 66.67.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// A refusal has the same envelope as success() but no data field, and goes out with HTTP status
// 422.
FakeReply failure(const char *message) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message}}, 422);
}

FakeReply success(Json data) {
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "OK"}, {"data", std::move(data)}});
}

// The asked period, or the reply that refuses it.
std::optional<std::pair<QDate, QDate>> period(const RecordedRequest &r, FakeReply *refusal) {
    // A parameter that is absent becomes an empty string, which parses to an invalid date just as
    // "16-12-2026" or "2026-02-30" does, so one check below covers missing and malformed input
    // alike.
    QDate start = QDate::fromString(r.queryValue(QStringLiteral("start_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
    QDate end = QDate::fromString(r.queryValue(QStringLiteral("end_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid() || !end.isValid()) {
        *refusal = failure("Parameter start_date dan end_date wajib (yyyy-MM-dd).");
        return std::nullopt;
    }
    // The swap has to come before the length check. With the dates still reversed daysTo() would
    // be negative, and a range of any length would pass.
    if (start > end) std::swap(start, end);
    if (start.daysTo(end) >= kLongestRange) {
        *refusal = failure("Rentang tanggal terlalu panjang (maksimal 2 tahun).");
        return std::nullopt;
    }
    // Callers can rely on start <= end; traffic() divides by the number of days on that strength.
    return std::make_pair(start, end);
}

// The index is a position in the world's branch list, not a branch_id. Past the end of the list a
// numbered name stands in: index 2 in a world of two branches gives "Cabang 3".
std::string branchName(const demo::World &w, size_t index) {
    if (index < w.branches.size()) return w.branches[index].value("branch_name", std::string("Cabang"));
    return "Cabang " + std::to_string(index + 1);
}

Json branches(const demo::World &w, QDate start, QDate end) {
    struct Row {
        qint64 id = 0;
        std::string name;
        demo::SalesTotals sold;
    };
    std::vector<Row> rows;
    // Rows are laid out from the world before any sale is counted, so a branch that sold nothing
    // in the period is still reported, with zeros.
    for (const Json &b : w.branches) rows.push_back({json::toInt(b.value("branch_id", Json(0))), json::textOf(b, "branch_name").toStdString(), {}});
    demo::SalesTotals total;
    for (const demo::SaleFigures &s : demo::salesBetween(w, start, end)) {
        auto row = std::find_if(rows.begin(), rows.end(), [&s](const Row &r) { return r.id == s.branchId; });
        // A sale of a branch the world does not list gets a row of its own, so the rows still add
        // up to the summary. insert() may reallocate the vector, which is why the iterator it
        // returns replaces the old one.
        if (row == rows.end()) row = rows.insert(rows.end(), Row{s.branchId, "Cabang " + std::to_string(s.branchId), {}});
        row->sold.add(s);
        total.add(s);
    }
    // Stable, so branches with equal revenue, such as several at zero, keep the world's order and
    // the reply does not vary between runs.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.sold.revenue > b.sold.revenue; });
    Json out = Json::array();
    // The percentage is profit over revenue: 1000 on 3000 gives 33.33. Zero revenue reports 0.0
    // rather than dividing by zero.
    for (const Row &r : rows)
        out.push_back(Json{{"branch_id", r.id},
                           {"branch_name", r.name},
                           {"transaction_count", r.sold.count},
                           {"total_revenue", r.sold.revenue},
                           {"total_profit", r.sold.profit()},
                           {"profit_percent", r.sold.revenue > 0 ? round2(r.sold.profit() / r.sold.revenue * 100.0) : 0.0}});
    return Json{{"summary", Json{{"total_transactions", total.count},
                                 {"total_revenue", total.revenue},
                                 {"total_profit", total.profit()},
                                 {"branch_count", qint64(rows.size())}}},
                {"branches", out}};
}

Json traffic(const demo::World &w, QDate start, QDate end) {
    // Keyed by Julian day number, so iterating the map gives the days in calendar order. A day
    // without sales has no entry and is left out of daily_trends.
    std::map<qint64, demo::SalesTotals> byDay;
    // The three known types are present from the start, so each is reported even when nobody of
    // that type bought anything.
    std::map<std::string, demo::SalesTotals> byType{{"santri", {}}, {"asatidz", {}}, {"umum", {}}};
    std::map<qint64, demo::SalesTotals> byBranch;
    std::map<int, qint64> byHour;
    // Fills the fifteen opening hours with zero so that quiet hours still appear. A sale at 05:00
    // adds its own entry, which the map puts before 07:00.
    for (int h = 7; h <= 21; ++h) byHour[h] = 0;
    demo::SalesTotals total;
    for (const demo::SaleFigures &s : demo::salesBetween(w, start, end)) {
        byDay[s.day.toJulianDay()].add(s);
        byType[s.visitorType].add(s);
        byBranch[s.branchId].add(s);
        ++byHour[s.hour];
        total.add(s);
    }
    Json daily = Json::array();
    for (const auto &[jd, sold] : byDay)
        daily.push_back(Json{{"date", day(QDate::fromJulianDay(jd))}, {"trx", sold.count}, {"revenue", sold.revenue}});
    // Students first, then teachers, guests and any other type.
    Json types = Json::array();
    // The map would yield asatidz before santri, so the fixed order is spelled out here. The
    // average per sale is rounded to a whole amount, and is 0 for a type with no sales.
    for (const char *first : {"santri", "asatidz", "umum"}) {
        const demo::SalesTotals &sold = byType[first];
        types.push_back(Json{{"customer_type", first}, {"trx", sold.count}, {"revenue", sold.revenue},
                             {"avg_spend", sold.count > 0 ? std::round(sold.revenue / double(sold.count)) : 0.0}});
    }
    // Types outside the fixed three follow in the map's alphabetical order; the condition keeps
    // the three from being listed twice.
    for (const auto &[type, sold] : byType)
        if (type != "santri" && type != "asatidz" && type != "umum")
            types.push_back(Json{{"customer_type", type}, {"trx", sold.count}, {"revenue", sold.revenue},
                                 {"avg_spend", sold.count > 0 ? std::round(sold.revenue / double(sold.count)) : 0.0}});
    Json branchRows = Json::array();
    for (const Json &b : w.branches) {
        // Indexing the map creates a zero total for a branch without sales, so that branch still
        // gets a row. Rows keep the world's order here, not the order by revenue that branches()
        // uses.
        const demo::SalesTotals &sold = byBranch[json::toInt(b.value("branch_id", Json(0)))];
        branchRows.push_back(Json{{"branch_name", b.value("branch_name", Json("-"))}, {"trx", sold.count}, {"revenue", sold.revenue}});
    }
    Json hours = Json::array();
    for (const auto &[hour, count] : byHour) hours.push_back(Json{{"hour_of_day", hour}, {"trx", count}});
    // Both ends count, so a single day gives 1 and the division below never meets zero. Days
    // without sales count too: 10 sales over three days average 3.33.
    const qint64 days = start.daysTo(end) + 1;
    return Json{{"summary", Json{{"total_trx", total.count}, {"total_revenue", total.revenue},
                                 {"avg_per_day", round2(double(total.count) / double(days))}}},
                {"daily_trends", daily},
                {"by_type", types},
                {"by_branch", branchRows},
                {"by_hour", hours}};
}

Json inventory(const demo::World &w) {
    Json rows = Json::array();
    double cost = 0, sale = 0;
    qint64 stock = 0;
    for (size_t b = 0; b < 3; ++b) {
        // The main shop holds the live stock; the two canteens a part of it.
        const double share = b == 0 ? 1.0 : b == 1 ? 0.35 : 0.2;
        qint64 units = 0;
        double atCost = 0, atSale = 0;
        for (const Json &p : w.products) {
            // Rounded down per product, so a branch holds whole units only: a stock of 7 gives 7,
            // 2 (from 2.45) and 1 (from 1.4). The canteens' parts come on top of the main shop's
            // stock, not out of it, so the total here is 10.
            const qint64 held = qint64(std::floor(json::toDouble(p.value("stock", Json(0)), 0) * share));
            // Products with no stock, negative stock, or a share below one unit add neither units
            // nor value.
            if (held <= 0) continue;
            units += held;
            atCost += held * json::toDouble(p.value("purchase_price", Json(0)), 0);
            atSale += held * json::toDouble(p.value("selling_price", Json(0)), 0);
        }
        rows.push_back(Json{{"branch_id", b + 1}, {"branch_name", branchName(w, b)}, {"total_stock", units},
                            {"total_cost", atCost}, {"total_sale_value", atSale}});
        stock += units;
        cost += atCost;
        sale += atSale;
    }
    return Json{{"summary", Json{{"total_cost", cost}, {"total_sale_value", sale}, {"total_stock", stock}}},
                {"branches", rows}};
}

Json inTransit(const demo::World &w, QDate start, QDate end) {
    // Ages count back from the real current date, so the transfers move along with the calendar
    // and a test with fixed dates may find none. Reading the date once keeps all rows on the same
    // day.
    const QDate today = QDate::currentDate();
    static const struct {
        int age;
        // Positions for branchName(), not branch ids: 0 is the first branch of the world.
        int from, to;
        int qty, items;
        const char *sender;
        const char *status;
    } seeds[] = {{0, 0, 1, 24, 3, "Admin Demo", "Dikirim"},
                 {1, 0, 2, 12, 2, "Siti Aminah", "Dikirim"},
                 {2, 1, 2, 6, 1, "Rizki Ramadhan", "Terkirim"},
                 {3, 0, 2, 40, 5, "Admin Demo", "Dikirim"},
                 {4, 2, 0, 9, 2, "Siti Aminah", "Terkirim"}};
    Json rows = Json::array();
    qint64 qty = 0, overdue = 0, oldest = 0;
    int n = 0;
    for (const auto &s : seeds) {
        // Counted before the period check, so a transfer keeps its id and code whichever period is
        // asked: the seed of age 2 is 903 even when earlier seeds are skipped.
        ++n;
        const QDate sent = today.addDays(-s.age);
        // On the way from the day it was sent until now: listed when that overlaps the period.
        if (sent > end || start > today) continue;
        // Gives each transfer its own time of day: 08:15 for age 0, 16:43 for age 4. The formula
        // holds up to age 6; at 7 the minutes would reach 64 and the time would be invalid.
        const QDateTime at(sent, QTime(8 + s.age * 2, 15 + s.age * 7));
        rows.push_back(Json{{"transfer_id", 900 + n},
                            {"transfer_code", "TRF-" + day(sent).substr(0, 4) + day(sent).substr(5, 2) + day(sent).substr(8, 2) +
                                                  "-" + std::to_string(100 + n)},
                            {"from_branch", branchName(w, size_t(s.from))},
                            {"to_branch", branchName(w, size_t(s.to))},
                            {"days_in_transit", s.age},
                            {"created_at", demo::stamp(at)},
                            {"total_qty", s.qty},
                            {"item_count", s.items},
                            {"sender_name", s.sender},
                            {"status", s.status}});
        qty += s.qty;
        // Anything not sent today counts as overdue, whatever its status. With all five listed
        // that makes 4, and the oldest is 4 days.
        if (s.age >= 1) ++overdue;
        oldest = std::max<qint64>(oldest, s.age);
    }
    return Json{{"summary", Json{{"total_transfers", qint64(rows.size())}, {"total_qty", qty},
                                 {"overdue_count", overdue}, {"oldest_days", oldest}}},
                {"transfers", rows}};
}

Json consignment(const demo::World &w, QDate start, QDate end) {
    Json rows = Json::array();
    double revenue = 0, cost = 0;
    for (const demo::SaleFigures &s : demo::salesBetween(w, start, end)) {
        for (const Json &line : s.sale->value("items", Json::array())) {
            // The presence of the key is what marks a line as consignment goods; other lines of
            // the same sale are passed over and stay out of the totals.
            if (!line.contains("consignor_id")) continue;
            const double qty = json::doubleOf(line, "qty");
            const double lineRevenue = qty * json::doubleOf(line, "price");
            const double lineCost = demo::lineCost(w, line);
            // Stays null when no supplier has the line's consignor_id, and the row then shows "-"
            // as the name. Otherwise it points into the world's list, so nothing is copied during
            // the search.
            const Json *supplier = nullptr;
            for (const Json &candidate : w.suppliers)
                if (json::toInt(candidate.value("supplier_id", Json(0))) == json::intOf(line, "consignor_id")) supplier = &candidate;
            // A whole quantity is sent as an integer (2.0 as 2) and a fractional one as it is
            // (1.5). The margin is not clamped, so goods sold below cost show a negative one.
            rows.push_back(Json{{"sale_code", s.sale->value("sale_code", Json(""))},
                                {"product_name_snapshot", line.value("product_name", Json("-"))},
                                {"supplier_name", supplier ? (*supplier)["supplier_name"] : Json("-")},
                                {"qty", qty == std::floor(qty) ? Json(qint64(qty)) : Json(qty)},
                                {"revenue", lineRevenue},
                                {"cost", lineCost},
                                {"margin", lineRevenue - lineCost},
                                {"sold_at", day(s.day)}});
            revenue += lineRevenue;
            cost += lineCost;
        }
    }
    return Json{{"total_revenue", revenue}, {"total_cost", cost}, {"total_margin", revenue - cost}, {"transactions", rows}};
}

// A handler that answers `make(start, end)` for a valid period.
template <typename Make> FakeHandler forPeriod(Make make) {
    // The maker is captured by value because the handler is kept by the server and runs after this
    // function has returned. It is called only for a valid period; otherwise the reply that
    // period() filled in goes out.
    return [make](const RecordedRequest &r) {
        FakeReply refusal;
        const auto range = period(r, &refusal);
        if (!range) return refusal;
        return success(make(range->first, range->second));
    };
}

} // namespace
} // namespace demo_analytics

// Each report is computed from the world when its request arrives; nothing is calculated or cached
// at installation.
void installDemoAnalytics(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_analytics;
    server.on("GET", "reports/branches", forPeriod([world](QDate s, QDate e) { return branches(*world, s, e); }));
    server.on("GET", "reports/traffic", forPeriod([world](QDate s, QDate e) { return traffic(*world, s, e); }));
    // Stock is reported as it stands, so the dates do not affect the figures, yet a missing or
    // overlong period is still refused with 422 like the others.
    server.on("GET", "reports/inventory", forPeriod([world](QDate, QDate) { return inventory(*world); }));
    server.on("GET", "reports/in-transit", forPeriod([world](QDate s, QDate e) { return inTransit(*world, s, e); }));
    server.on("GET", "reports/consignment", forPeriod([world](QDate s, QDate e) { return consignment(*world, s, e); }));
}
