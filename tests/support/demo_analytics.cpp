// Demo data of the analytics and stock reports, computed for the asked period from seeded
// figures per day and branch (the same figures for the same day on every run):
//
//   GET reports/branches     the world's three branches, best first; one runs at a loss
//   GET reports/traffic      visits per day, per visitor type (santri, ustadz, umum), per
//                            branch and per hour (07:00 to 21:00)
//   GET reports/inventory    stock held per branch at buying and selling price (the main shop
//                            holds the world's live stock)
//   GET reports/in-transit   five transfers between branches, 0 to 4 days on the way, those
//                            on the way at some time of the period
//   GET reports/consignment  30 sold consignment lines spread over the period, one at a loss
//
// Each takes `start_date` and `end_date` ("yyyy-MM-dd") and refuses a missing or reversed
// range longer than two years with 422, as the dashboard does.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <optional>
#include <utility>

#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_analytics {
namespace {

constexpr int kLongestRange = 731; // days

quint32 spread(qint64 day, quint32 salt, quint32 modulo) {
    quint64 x = quint64(day) * 2246822519u + salt * 3266489917u + 0x27D4EB2Fu;
    x ^= x >> 15;
    x *= 0x85EBCA77u;
    x ^= x >> 13;
    return quint32(x % modulo);
}

std::string text(const QString &s) { return s.toStdString(); }
std::string day(QDate d) { return text(d.toString(QStringLiteral("yyyy-MM-dd"))); }
double round2(double v) { return std::round(v * 100.0) / 100.0; }

FakeReply failure(const char *message) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message}}, 422);
}

FakeReply success(Json data) {
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "OK"}, {"data", std::move(data)}});
}

// The asked period, or the reply that refuses it.
std::optional<std::pair<QDate, QDate>> period(const RecordedRequest &r, FakeReply *refusal) {
    QDate start = QDate::fromString(r.queryValue(QStringLiteral("start_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
    QDate end = QDate::fromString(r.queryValue(QStringLiteral("end_date")).value_or(QString()), QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid() || !end.isValid()) {
        *refusal = failure("Parameter start_date dan end_date wajib (yyyy-MM-dd).");
        return std::nullopt;
    }
    if (start > end) std::swap(start, end);
    if (start.daysTo(end) >= kLongestRange) {
        *refusal = failure("Rentang tanggal terlalu panjang (maksimal 2 tahun).");
        return std::nullopt;
    }
    return std::make_pair(start, end);
}

std::string branchName(const demo::World &w, size_t index) {
    if (index < w.branches.size()) return w.branches[index].value("branch_name", std::string("Cabang"));
    return "Cabang " + std::to_string(index + 1);
}

// One branch's day: visits, revenue and profit. The third branch sells below cost.
struct BranchDay {
    int trx = 0;
    double revenue = 0, profit = 0;
};

BranchDay branchDay(QDate date, int branch) {
    const qint64 jd = date.toJulianDay();
    BranchDay d;
    const int base = branch == 0 ? 18 : branch == 1 ? 11 : 7;
    d.trx = (date.dayOfWeek() == 5 ? base / 3 : base) + int(spread(jd, 10 + branch, 8));
    d.revenue = d.trx * (12000.0 + spread(jd, 20 + branch, 7) * 1000.0);
    const double margin = branch == 2 ? -0.06 - spread(jd, 30, 4) / 100.0 : 0.18 + spread(jd, 30 + branch, 8) / 100.0;
    d.profit = std::round(d.revenue * margin);
    return d;
}

Json branches(const demo::World &w, QDate start, QDate end) {
    struct Sum {
        int index = 0;
        qint64 trx = 0;
        double revenue = 0, profit = 0;
    };
    std::vector<Sum> sums(3);
    for (int b = 0; b < 3; ++b) sums[b].index = b;
    for (QDate d = start; d <= end; d = d.addDays(1))
        for (int b = 0; b < 3; ++b) {
            const BranchDay bd = branchDay(d, b);
            sums[b].trx += bd.trx;
            sums[b].revenue += bd.revenue;
            sums[b].profit += bd.profit;
        }
    std::stable_sort(sums.begin(), sums.end(), [](const Sum &a, const Sum &b) { return a.revenue > b.revenue; });
    Json rows = Json::array();
    Sum total;
    for (const Sum &s : sums) {
        rows.push_back(Json{{"branch_id", s.index + 1},
                            {"branch_name", branchName(w, size_t(s.index))},
                            {"transaction_count", s.trx},
                            {"total_revenue", s.revenue},
                            {"total_profit", s.profit},
                            {"profit_percent", s.revenue > 0 ? round2(s.profit / s.revenue * 100.0) : 0.0}});
        total.trx += s.trx;
        total.revenue += s.revenue;
        total.profit += s.profit;
    }
    return Json{{"summary", Json{{"total_transactions", total.trx},
                                 {"total_revenue", total.revenue},
                                 {"total_profit", total.profit},
                                 {"branch_count", 3}}},
                {"branches", rows}};
}

Json traffic(const demo::World &w, QDate start, QDate end) {
    Json daily = Json::array();
    qint64 visits = 0;
    double revenue = 0;
    std::vector<std::pair<qint64, double>> perBranch(3);
    for (QDate d = start; d <= end; d = d.addDays(1)) {
        qint64 dayTrx = 0;
        double dayRevenue = 0;
        for (int b = 0; b < 3; ++b) {
            const BranchDay bd = branchDay(d, b);
            dayTrx += bd.trx;
            dayRevenue += bd.revenue;
            perBranch[size_t(b)].first += bd.trx;
            perBranch[size_t(b)].second += bd.revenue;
        }
        daily.push_back(Json{{"date", day(d)}, {"trx", dayTrx}, {"revenue", dayRevenue}});
        visits += dayTrx;
        revenue += dayRevenue;
    }
    // Students make most visits, teachers spend more per visit, guests the rest.
    const struct {
        const char *type;
        double visitShare, revenueShare;
    } types[] = {{"santri", 0.72, 0.61}, {"ustadz", 0.18, 0.27}, {"umum", 0.10, 0.12}};
    Json byType = Json::array();
    qint64 typeVisitsLeft = visits;
    double typeRevenueLeft = revenue;
    for (size_t i = 0; i < 3; ++i) {
        const qint64 v = i == 2 ? typeVisitsLeft : qint64(std::llround(visits * types[i].visitShare));
        const double r = i == 2 ? typeRevenueLeft : std::round(revenue * types[i].revenueShare);
        typeVisitsLeft -= v;
        typeRevenueLeft -= r;
        byType.push_back(Json{{"customer_type", types[i].type}, {"trx", v}, {"revenue", r},
                              {"avg_spend", v > 0 ? std::round(r / double(v)) : 0.0}});
    }
    Json byBranch = Json::array();
    for (size_t b = 0; b < 3; ++b)
        byBranch.push_back(Json{{"branch_name", branchName(w, b)}, {"trx", perBranch[b].first}, {"revenue", perBranch[b].second}});
    // Busy at breakfast, the midday break and after the evening study.
    static const double hourWeights[] = {6, 9, 4, 3, 5, 11, 12, 6, 4, 5, 7, 5, 8, 10, 3}; // 07..21
    double weights = 0;
    for (double h : hourWeights) weights += h;
    Json byHour = Json::array();
    for (int h = 0; h < 15; ++h)
        byHour.push_back(Json{{"hour_of_day", 7 + h}, {"trx", qint64(std::llround(visits * hourWeights[h] / weights))}});
    const qint64 days = start.daysTo(end) + 1;
    return Json{{"summary", Json{{"total_trx", visits}, {"total_revenue", revenue},
                                 {"avg_per_day", round2(double(visits) / double(days))}}},
                {"daily_trends", daily},
                {"by_type", byType},
                {"by_branch", byBranch},
                {"by_hour", byHour}};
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
            const qint64 held = qint64(std::floor(json::toDouble(p.value("stock", Json(0)), 0) * share));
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
    const QDate today = QDate::currentDate();
    static const struct {
        int age;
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
        ++n;
        const QDate sent = today.addDays(-s.age);
        // On the way from the day it was sent until now: listed when that overlaps the period.
        if (sent > end || start > today) continue;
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
        if (s.age >= 1) ++overdue;
        oldest = std::max<qint64>(oldest, s.age);
    }
    return Json{{"summary", Json{{"total_transfers", qint64(rows.size())}, {"total_qty", qty},
                                 {"overdue_count", overdue}, {"oldest_days", oldest}}},
                {"transfers", rows}};
}

Json consignment(QDate start, QDate end) {
    static const struct {
        const char *product;
        const char *supplier;
        double price, cost;
    } goods[] = {{"Kue Lapis Bu Ani", "Bu Ani Catering", 3000, 2200},   {"Risoles Sayur", "Bu Ani Catering", 2500, 1800},
                 {"Keripik Tempe Pak Darto", "UD Darto Snack", 8000, 6000}, {"Peyek Kacang", "UD Darto Snack", 6000, 4500},
                 {"Jilbab Instan", "Konveksi Barokah", 35000, 28000},     {"Tasbih Kayu", "Kerajinan Santri Mandiri", 15000, 11000},
                 {"Madu Hutan 250ml", "Lebah Nusantara", 45000, 38000},    {"Es Lilin Kacang Hijau", "Bu Ani Catering", 2000, 1400}};
    const qint64 days = start.daysTo(end) + 1;
    Json rows = Json::array();
    double revenue = 0, cost = 0, margin = 0;
    for (int i = 0; i < 30; ++i) {
        const QDate on = start.addDays(qint64(i) * days / 30);
        const auto &g = goods[spread(on.toJulianDay(), 50 + i, 8)];
        const int qty = 1 + int(spread(on.toJulianDay(), 60 + i, 6));
        // One line sold below cost: a damaged batch cleared at a loss.
        const double unitCost = i == 17 ? g.price * 1.25 : g.cost;
        const double lineRevenue = qty * g.price;
        const double lineCost = qty * unitCost;
        rows.push_back(Json{{"sale_code", "TRX-" + day(on).substr(0, 4) + day(on).substr(5, 2) + day(on).substr(8, 2) + "-" +
                                              std::to_string(4100 + i)},
                            {"product_name_snapshot", g.product},
                            {"supplier_name", g.supplier},
                            {"qty", qty},
                            {"revenue", lineRevenue},
                            {"cost", lineCost},
                            {"margin", lineRevenue - lineCost},
                            {"sold_at", day(on)}});
        revenue += lineRevenue;
        cost += lineCost;
        margin += lineRevenue - lineCost;
    }
    return Json{{"total_revenue", revenue}, {"total_cost", cost}, {"total_margin", margin}, {"transactions", rows}};
}

// A handler that answers `make(start, end)` for a valid period.
template <typename Make> FakeHandler forPeriod(Make make) {
    return [make](const RecordedRequest &r) {
        FakeReply refusal;
        const auto range = period(r, &refusal);
        if (!range) return refusal;
        return success(make(range->first, range->second));
    };
}

} // namespace
} // namespace demo_analytics

void installDemoAnalytics(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_analytics;
    server.on("GET", "reports/branches", forPeriod([world](QDate s, QDate e) { return branches(*world, s, e); }));
    server.on("GET", "reports/traffic", forPeriod([world](QDate s, QDate e) { return traffic(*world, s, e); }));
    server.on("GET", "reports/inventory", forPeriod([world](QDate, QDate) { return inventory(*world); }));
    server.on("GET", "reports/in-transit", forPeriod([world](QDate s, QDate e) { return inTransit(*world, s, e); }));
    server.on("GET", "reports/consignment", forPeriod([](QDate s, QDate e) { return consignment(s, e); }));
}
