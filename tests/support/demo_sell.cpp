// Demo data of the selling road that the other demo areas lack: the spending-limit check of a
// student's card ("terminal/check-santri-limits"). Products, categories and the sale itself
// ("transactions") are served by the core demo, the customers and their cards by the
// synchronisation demo; the limits below follow those customers.
//
// A card sale that keeps within the day's limit is "ok"; one that goes beyond it asks for the
// student's spending PIN ("pin_required"); a blocked card cannot proceed.

#include <QString>
#include <map>
#include <memory>

#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_sell {
namespace {

struct Limits {
    double dailyLimit = 0;
    double spentToday = 0;
    bool blocked = false;
};

// Keyed by the customer id of the synchronisation demo.
std::map<qint64, Limits> seedLimits() {
    return {
        {101, {75000.0, 0.0, false}},  {102, {40000.0, 15000.0, false}}, {103, {50000.0, 0.0, false}},
        {104, {150000.0, 60000.0, false}}, {105, {30000.0, 0.0, true}},  {106, {60000.0, 0.0, false}},
        {107, {50000.0, 10000.0, false}}, {108, {75000.0, 0.0, false}},
    };
}

} // namespace
} // namespace demo_sell

void installDemoSell(FakeBackOffice &server, const DemoWorld &) {
    using namespace demo_sell;
    auto limits = std::make_shared<std::map<qint64, Limits>>(seedLimits());

    server.on("POST", "terminal/check-santri-limits", [limits](const RecordedRequest &r) {
        bool idOk = false;
        bool amountOk = false;
        const qint64 id = r.formValue(QStringLiteral("santri_id")).value_or(QString()).toLongLong(&idOk);
        const double amount = r.formValue(QStringLiteral("amount")).value_or(QString()).toDouble(&amountOk);
        if (!idOk || !amountOk || amount < 0)
            return FakeReply::json(Json{{"success", false}, {"message", "Data cek limit tidak valid"}}, 422);
        const auto it = limits->find(id);
        if (it == limits->end())
            return FakeReply::json(Json{{"success", false}, {"message", "Santri tidak ditemukan"}}, 404);
        const Limits &l = it->second;
        const double remaining = std::max(0.0, l.dailyLimit - l.spentToday);
        Json data = Json::object();
        if (l.blocked) {
            data["status"] = "pin_required";
            data["can_proceed"] = false;
            data["message"] = "Kartu diblokir, transaksi tidak dapat dilanjutkan.";
        } else if (amount > remaining) {
            data["status"] = "pin_required";
            data["can_proceed"] = true;
            data["message"] = "Melebihi limit harian, PIN santri diperlukan.";
        } else {
            data["status"] = "ok";
            data["can_proceed"] = true;
            data["message"] = "Dalam batas limit.";
        }
        data["daily_limit"] = l.dailyLimit;
        data["spent_today"] = l.spentToday;
        data["remaining"] = remaining;
        return FakeReply::json(Json{{"success", true}, {"data", data}});
    });
}
