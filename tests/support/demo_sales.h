#pragma once
// The demo world's sales as every report of the demo counts them. The dashboard, the report
// summary, sales and profit, product performance, branch performance, visitor analysis, the
// consignment report, the shifts, the cash book and the cashless settlements all read the
// world's one list of sales through these, so that the same period gives the same figures on
// every page:
//   - a sale counts on the day of its `created_at`, once, with its `total` (what was paid,
//     after its discount) as revenue;
//   - its cost of goods is the sum of its lines' qty x cost (the buying price when sold);
//   - profit is revenue minus cost of goods;
//   - a sale paid "cash" (or "tunai", or without a method) is a cash sale, any other a card sale.
// Returns are kept apart (the returns history) and change no sales figure.

#include <QDate>
#include <string>
#include <vector>

#include "core/json.h"

namespace demo {

struct World;

// What the reports count of one sale.
struct SaleFigures {
    const Json *sale = nullptr;
    QDate day;
    int hour = 0;
    qint64 branchId = 1;
    qint64 userId = 0;
    bool cash = true;
    std::string visitorType; // "santri", "asatidz" or "umum"
    double revenue = 0;
    double cost = 0;
    double discount = 0;
    double profit() const { return revenue - cost; }
};

// Sums over a list of sales.
struct SalesTotals {
    qint64 count = 0;
    double revenue = 0, cost = 0, discount = 0, cash = 0, cashless = 0;
    double profit() const { return revenue - cost; }
    void add(const SaleFigures &s);
};

bool isCashSale(const Json &sale);
// The cost of goods of one sale line: qty x its `cost`, else x the product's buying price.
double lineCost(const World &w, const Json &line);
SaleFigures figuresOf(const World &w, const Json &sale);
// The sales booked on the days `first` to `last` (inclusive), oldest first; only those of
// one branch when `branchId` is above 0.
std::vector<SaleFigures> salesBetween(const World &w, QDate first, QDate last, qint64 branchId = 0);
SalesTotals totalsOf(const std::vector<SaleFigures> &sales);
// Whether a card sale still waits for its cashless settlement.
bool awaitsSettlement(const World &w, const Json &sale);

// Seeds the trading history into a world that holds its catalogue, customers, earlier sales
// and shifts: the sales of every day from the first of the previous month up to now at the
// three branches, the consignment goods sold this month, each sale put under the seeded shift
// it falls in (whose figures then follow from its sales), and the cashless settlement runs.
void seedTradingHistory(World &w);

} // namespace demo
