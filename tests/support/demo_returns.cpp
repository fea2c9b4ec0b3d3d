// Demo data of the audits and the returns, over the demo world:
//
//   reports/customer-debt   the world's customers who owe the shops (40), with NIS and RFID
//   reports/shifts          the shifts of the period, closed ones short, exact and over, and
//                           the running shift as `active_shift`
//   returns, returns/{id}   15 seeded returns of sales and purchases in every status, newest
//                           first, plus every return processed while the demo runs
//   returns/search-sale     the world's sales by code, customer name or phone (`list`=1), or
//   returns/search-purchase one sale's or purchase's returnable items (`code` alone)
//   returns/process         checks the operator (bearer token, "bump_report.view"), the
//                           transaction and each quantity against what is still returnable,
//                           then records the return and lowers what is returnable
//
// A sales return puts the goods back on the shelf; a purchase return takes them off.

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"
#include "hostile_replies.h"

namespace demo_returns {
namespace {

using demo::ok;
using demo::stamp;

// The body reports the failure twice, as a boolean and as a status word. The HTTP code is not part
// of it: each caller passes that to FakeReply::json itself.
Json refused(const std::string &message) { return Json{{"success", false}, {"status", "error"}, {"message", message}}; }

double number(const Json &v) { return json::toDouble(v, 0.0); }

// One instance is shared by all the return and report handlers. There is no separate tally of
// returned goods: `returns` is the only record, and what is still returnable is worked out from it
// on each request.
struct DemoReturns {
    DemoWorld world;
    Json returns = Json::array(); // newest first
    // Seeding takes ids from here in table order before it sorts by date, so a higher id does not
    // mean a later seeded return. Processed returns carry on from the last seeded id.
    int nextReturnId = 1;
};

bool isSales(const QString &type) { return type == QLatin1String("sales"); }

// The sale or purchase with this id or code; nullptr when none.
Json *findReference(demo::World &w, bool sales, const QString &id, const QString &code) {
    // An empty `id` or `code` is skipped rather than compared, so callers fill one and leave the
    // other empty. Ids must match exactly, codes in either case. The result points into the
    // world's own list and is good only until that list grows or is reordered.
    Json &list = sales ? w.sales : w.purchases;
    for (Json &r : list) {
        if (!id.isEmpty() && json::textOf(r, sales ? "sale_id" : "purchase_id") == id) return &r;
        if (!code.isEmpty() && json::textOf(r, sales ? "sale_code" : "purchase_code").compare(code, Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

// The key joins a posted item, a line of the transaction and a line of an earlier return. A
// missing variant and variant 0 give the same key: product 12 without a variant is "12/0", with
// variant 3 it is "12/3".
QString lineKey(const Json &line) {
    return json::textOf(line, "product_id") + QLatin1Char('/') +
           (json::textOf(line, "variant_id").isEmpty() ? QStringLiteral("0") : json::textOf(line, "variant_id"));
}

// What has been returned of a reference, by product/variant (refused returns do not count).
std::map<QString, double> returned(const DemoReturns &demo, bool sales, const QString &referenceCode) {
    // The sums are rebuilt from the whole list on every call. A product that was never returned
    // has no entry, which callers read as 0.
    std::map<QString, double> out;
    for (const Json &r : demo.returns) {
        if (isSales(json::textOf(r, "return_type")) != sales) continue;
        if (json::textOf(r, "reference_code") != referenceCode) continue;
        // Every other status counts, so a pending return already holds back its quantity, as does
        // one with no status. Case is ignored because the stored statuses vary in it.
        if (json::textOf(r, "status").compare(QLatin1String("Ditolak"), Qt::CaseInsensitive) == 0) continue;
        for (const Json &item : r["items"]) out[lineKey(item)] += number(item.value("qty", Json(0)));
    }
    return out;
}

// `phone` must not be null, since both branches write to it. For a sale it is left empty, and an
// unknown or absent customer gives an empty name that the callers handle in their own ways.
QString partyOf(const demo::World &w, const Json &reference, bool sales, QString *phone) {
    if (!sales) {
        *phone = json::textOf(reference, "supplier_phone");
        return json::textOf(reference, "supplier_name");
    }
    phone->clear();
    const Json *c = w.customer(json::toInt(reference.value("customer_id", Json(nullptr))));
    return c ? json::textOf(*c, "name") : QString();
}

Json returnRecord(int id, const QDateTime &at, bool sales, const Json &reference, const std::string &operatorName,
                  const char *status, const std::string &reason, Json items) {
    // The refund is the sum of quantity times price, so 2 at 3000 and 1 at 5000 give 11000. It has
    // to be summed before `items` is moved into the record below.
    double refund = 0;
    for (const Json &i : items) refund += number(i["qty"]) * number(i["price"]);
    // The code joins the day and the id, padded to three digits: id 7 ends in "-007", while an id
    // above 999 keeps all its digits.
    Json r{{"return_id", id},
           {"return_code", QStringLiteral("RTR-%1-%2").arg(at.toString(QStringLiteral("yyyyMMdd"))).arg(id, 3, 10, QLatin1Char('0')).toStdString()},
           {"created_at", stamp(at)},
           {"return_type", sales ? "sales" : "purchase"},
           {"reference_code", reference[sales ? "sale_code" : "purchase_code"]},
           {"total_refund", refund},
           {"operator_name", operatorName},
           {"reason", reason},
           {"items", std::move(items)}};
    if (status) r["status"] = status; // an absent status reads as "Selesai"
    return r;
}

// The price is copied from the transaction's line, so a refund is based on what was charged then.
// Variant fields appear only when the line has a variant, which keeps lineKey equal for both
// lines.
Json returnLine(const Json &line, double qty) {
    Json out{{"product_id", line["product_id"]}, {"product_name", line["product_name"]}, {"qty", qty}, {"price", line["price"]}};
    if (line.contains("variant_id")) {
        out["variant_id"] = line["variant_id"];
        out["variant_name"] = line.value("variant_name", Json(""));
    }
    return out;
}

// Needs the world's sales and purchases to be in place, each with at least one item. The seeds are
// recorded as they stand: they are not tested against the quantity still returnable, and they do
// not move any stock.
void seedReturns(DemoReturns &demo) {
    demo::World &w = *demo.world;
    struct Seed {
        bool sales;
        int index;         // into the seeded sales TRX-DEMO-0990 to 0996 / the purchases
        int daysAgo;
        const char *status;
        const char *reason;
    };
    // The rows cover differing letter case, a missing status and a missing reason, so readers of
    // the list meet each form. A null status leaves the field out of the record, while a null
    // reason becomes an empty text.
    const Seed seeds[] = {
        {true, 0, 11, "Selesai", "Roti sudah kedaluwarsa"},
        {false, 0, 19, "Selesai", "Kemasan air penyok"},
        {true, 1, 8, "Disetujui", "Ukuran kaos tidak sesuai"},
        {true, 2, 6, "Pending", "Buku sobek"},
        {false, 1, 13, "Ditolak", "Pulpen tidak menulis"},
        {true, 3, 4, "Selesai", nullptr},
        {false, 2, 7, "Pending", "Jahitan peci lepas"},
        {true, 4, 3, "Ditolak", "Sarung salah motif"},
        {true, 5, 2, nullptr, "Pasta gigi bocor"},
        {false, 3, 2, "Disetujui", "Susu rusak saat pengiriman"},
        {true, 6, 1, "Pending", "Keripik melempem"},
        {true, 0, 10, "SELESAI", "Roti gosong"},
        {false, 0, 15, "Selesai", "Roti berjamur"},
        {true, 2, 5, "disetujui", "Pulpen macet"},
        {false, 2, 6, "Selesai", "Kaos cacat"},
    };
    const std::string operators[] = {w.operatorName(10, "Admin Demo"), w.operatorName(12, "Manajer Demo")};
    // Counts only the seeds that found their transaction. It picks the item, the time of day and
    // the operator, so a skipped seed shifts these for the ones after it.
    int n = 0;
    for (const Seed &s : seeds) {
        // Sales are looked up by id, so their position in the list does not matter. Purchases are
        // taken by position, and a seed past the end of that list is skipped.
        const Json *found = s.sales ? findReference(w, true, QString::number(990 + s.index), QString())
                                    : s.index < int(w.purchases.size()) ? &w.purchases[size_t(s.index)] : nullptr;
        if (!found) continue;
        const Json &reference = *found;
        const Json &first = reference["items"][n % reference["items"].size()];
        // A quarter of the line, rounded down but at least 1: a quantity of 10 gives 2, and a
        // quantity of 3 gives 1.
        const double qty = std::max(1.0, std::floor(number(first["qty"]) / 4));
        // Hours run from 9 to 16 and the minutes wrap at 60, so the time is always valid. For n =
        // 4 that is 13:08, as 4 * 17 is 68.
        const QDateTime at(QDate::currentDate().addDays(-s.daysAgo), QTime(9 + n % 8, (n * 17) % 60));
        demo.returns.push_back(returnRecord(demo.nextReturnId++, at, s.sales, reference, operators[n % 2], s.status,
                                            s.reason ? s.reason : "", Json::array({returnLine(first, qty)})));
        ++n;
    }
    // The stamps begin with the year and have fixed width, so comparing them as text orders them
    // by time. process() relies on this order when it puts a new return at the front.
    std::stable_sort(demo.returns.begin(), demo.returns.end(), [](const Json &a, const Json &b) {
        return json::textOf(a, "created_at") > json::textOf(b, "created_at");
    });
}

// The short form of a transaction for the list search. An unknown party or phone is left out
// instead of being sent empty.
Json match(const demo::World &w, const Json &reference, bool sales) {
    QString phone;
    const QString party = partyOf(w, reference, sales, &phone);
    Json m{{"code", reference[sales ? "sale_code" : "purchase_code"]}, {"total", reference["total"]}, {"date", reference["created_at"]}};
    if (!party.isEmpty()) m["entity"] = party.toStdString();
    if (!phone.isEmpty()) m["phone"] = phone.toStdString();
    return m;
}

FakeReply search(DemoReturns &demo, const RecordedRequest &r, bool sales) {
    const QString code = r.queryValue(QStringLiteral("code")).value_or(QString()).trimmed();
    const bool list = r.queryValue(QStringLiteral("list")).value_or(QString()) == QLatin1String("1");
    demo::World &w = *demo.world;
    // Checked ahead of both modes, because an empty text is contained in every code and name and
    // would match the whole list.
    if (code.isEmpty()) return FakeReply::json(refused("Kata kunci wajib diisi."), 422);
    if (list) {
        Json out = Json::array();
        const Json &all = sales ? w.sales : w.purchases;
        // Walks from the back, so the records placed last in the world's list come first and are
        // the ones kept when the limit of 20 cuts the result short.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            QString phone;
            const QString party = partyOf(w, *it, sales, &phone);
            const QString own = json::textOf(*it, sales ? "sale_code" : "purchase_code");
            if (own.contains(code, Qt::CaseInsensitive) || party.contains(code, Qt::CaseInsensitive) ||
                (!phone.isEmpty() && phone.contains(code)))
                out.push_back(match(w, *it, sales));
            if (out.size() >= 20) break;
        }
        return FakeReply::json(ok(out));
    }
    // A code the hostile long replies lengthened is still the sale's code.
    Json *reference = findReference(w, sales, QString(), hostile::unlengthened(code));
    // Unlike the list search, which replies with an empty array when nothing fits, an unknown code
    // here is an error.
    if (!reference) return FakeReply::json(refused("Transaksi tidak ditemukan."), 404);
    const QString referenceCode = json::textOf(*reference, sales ? "sale_code" : "purchase_code");
    const auto done = returned(demo, sales, referenceCode);
    Json items = Json::array();
    for (const Json &line : (*reference)["items"]) {
        const auto back = done.find(lineKey(line));
        // What was sold or bought less what earlier returns took: 10 less returns of 2 and 3
        // leaves 5. The result is held at 0 below, as recorded returns may exceed the line. A line
        // with nothing left is still listed.
        const double left = number(line["qty"]) - (back == done.end() ? 0.0 : back->second);
        Json item{{"product_id", line["product_id"]},
                  {"variant_id", line.value("variant_id", Json(nullptr))},
                  {"product_name", line["product_name"]},
                  {"product_name_snapshot", line["product_name"]},
                  {"available_qty", std::max(0.0, left)},
                  {"return_price", line["price"]}};
        if (line.contains("variant_name")) item["variant_name"] = line["variant_name"];
        items.push_back(std::move(item));
    }
    QString phone;
    const QString party = partyOf(w, *reference, sales, &phone);
    // Only the id and the code go out. The id is what returns/process expects back as
    // `reference_id`.
    Json ref = sales ? Json{{"sale_id", (*reference)["sale_id"]}, {"sale_code", (*reference)["sale_code"]}}
                     : Json{{"purchase_id", (*reference)["purchase_id"]}, {"purchase_code", (*reference)["purchase_code"]}};
    return FakeReply::json(ok(Json{{"reference", ref}, {"entity", party.isEmpty() ? "Umum" : party.toStdString()}, {"items", items}}));
}

// All checks run before the first change, so a refused request leaves stock, returns and ids as
// they were. Keep that order when adding a check: the item loop only collects, and the loop after
// it writes.
FakeReply process(DemoReturns &demo, const RecordedRequest &r) {
    demo::World &w = *demo.world;
    // The operator is the owner of the bearer token, whatever `user_id` the form names.
    demo::Account *account = w.accountByBearer(r.header("Authorization"));
    if (!account) return FakeReply::json(refused("Sesi tidak valid. Silakan login kembali."), 401);
    bool allowed = false;
    // The text test comes first because reading a permission of another type as a string would
    // throw.
    for (const Json &p : account->user.value("permissions", Json::array()))
        if (p.is_string() && p.get<std::string>() == "bump_report.view") allowed = true;
    if (!allowed) return FakeReply::json(refused("Anda tidak memiliki akses untuk memproses retur."), 403);

    const QString type = r.formValue(QStringLiteral("return_type")).value_or(QString());
    // isSales() takes any word but "sales" for a purchase, so other types have to be turned away
    // before it is called.
    if (type != QLatin1String("sales") && type != QLatin1String("purchase"))
        return FakeReply::json(refused("Jenis retur tidak dikenal."), 422);
    const bool sales = isSales(type);
    Json *reference = findReference(w, sales, r.formValue(QStringLiteral("reference_id")).value_or(QString()), QString());
    if (!reference || r.formValue(QStringLiteral("reference_id")).value_or(QString()).isEmpty())
        return FakeReply::json(refused("Transaksi tidak ditemukan."), 404);
    const QString referenceCode = json::textOf(*reference, sales ? "sale_code" : "purchase_code");

    // items[i][product_id], items[i][variant_id], items[i][qty] (the price is the server's own).
    static const QRegularExpression itemKey(QStringLiteral("^items\\[(\\d+)\\]\\[(\\w+)\\]$"));
    // Fields are grouped by their index: `items[0][qty]` = 2 becomes posted[0]["qty"] = "2". Gaps
    // in the numbering do no harm, keys of another shape are ignored, and the map handles the
    // items in index order.
    std::map<int, std::map<QString, QString>> posted;
    for (const auto &[key, value] : r.formItems()) {
        const auto m = itemKey.match(key);
        if (m.hasMatch()) posted[m.captured(1).toInt()][m.captured(2)] = value.value_or(QString());
    }
    if (posted.empty()) return FakeReply::json(refused("Pilih minimal satu item untuk diretur."), 422);

    // Holds what has been returned so far, not what remains. Accepted items are added to it, so
    // two entries for the same line are checked together: with 5 sold and 2 returned, entries of 2
    // and 2 pass the first and refuse the second, which finds only 1 available.
    auto left = returned(demo, sales, referenceCode);
    Json items = Json::array();
    for (const auto &[index, fields] : posted) {
        const QString key = fields.count(QStringLiteral("product_id")) ? fields.at(QStringLiteral("product_id")) : QString();
        const QString variant = fields.count(QStringLiteral("variant_id")) ? fields.at(QStringLiteral("variant_id")) : QString();
        // Hides the reply helper ok() inside this loop. It stays false when the quantity is
        // missing or is not a number, and the check below then refuses the item.
        bool ok = false;
        const double qty = fields.count(QStringLiteral("qty")) ? fields.at(QStringLiteral("qty")).toDouble(&ok) : 0;
        const Json *line = nullptr;
        // The posted pair is built into the same form as lineKey(), with an empty variant as "0".
        // If two lines share a key, the last one is used.
        for (const Json &l : (*reference)["items"])
            if (lineKey(l) == key + QLatin1Char('/') + (variant.isEmpty() ? QStringLiteral("0") : variant)) line = &l;
        if (!line) return FakeReply::json(refused("Item tidak ada pada transaksi ini."), 422);
        if (!ok || qty <= 0) return FakeReply::json(refused("Jumlah retur harus lebih dari 0."), 422);
        const double available = number((*line)["qty"]) - left[lineKey(*line)];
        // The small margin absorbs rounding in fractional quantities: 0.3 - 0.1 comes out just
        // under 0.2, and a return of 0.2 must still pass.
        if (qty > available + 1e-9)
            return FakeReply::json(refused(QStringLiteral("Jumlah retur %1 melebihi sisa yang dapat diretur (%2).")
                                               .arg(json::textOf(*line, "product_name"))
                                               .arg(available)
                                               .toStdString()),
                                   422);
        left[lineKey(*line)] += qty;
        items.push_back(returnLine(*line, qty));
    }
    // Stock moves only now that every item has passed. An item whose product the world does not
    // know is still recorded, but has no stock to change.
    for (const Json &item : items) {
        if (Json *p = w.product(json::toInt(item["product_id"]))) {
            const double change = sales ? number(item["qty"]) : -number(item["qty"]);
            (*p)["stock"] = std::max<qint64>(0, json::toInt((*p)["stock"]) + qint64(std::llround(change)));
        }
    }
    const std::string reason = r.formValue(QStringLiteral("reason")).value_or(QString()).trimmed().toStdString();
    // Stored with a status that returned() counts, so the next search or return already sees the
    // lower quantity. The name comes from the account behind the token.
    Json record = returnRecord(demo.nextReturnId++, QDateTime::currentDateTime(), sales, *reference,
                               json::textOf(account->user, "display_name").toStdString(), "Selesai", reason, items);
    // Read before the record is moved into the list, because the reply still needs it.
    const std::string code = record["return_code"].get<std::string>();
    demo.returns.insert(demo.returns.begin(), std::move(record));
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "Retur " + code + " berhasil diproses."}});
}

// The report's shift row of a closed shift.
Json closedRow(demo::World &w, qint64 userId, const Json &shift) {
    const double counted = number(shift.value("closing_cash", shift.value("ending_balance", Json(0))));
    const double expected = number(shift.value("expected_cash", Json(counted)));
    const Json *branch = w.branch(json::toInt(shift.value("branch_id", Json(1))));
    return Json{{"status", "closed"},
                {"shift_code", shift.value("shift_code", Json("-"))},
                {"operator_name", w.operatorName(userId)},
                {"branch_name", branch ? (*branch)["branch_name"] : Json("")},
                {"opened_at", shift.value("opened_at", Json(""))},
                {"closed_at", shift.value("closed_at", Json(""))},
                {"opening_cash", shift.value("opening_cash", Json(0))},
                {"expected_cash", expected},
                {"closing_cash", counted},
                {"difference_cash", counted - expected}};
}

// Has no expected, counted or difference figures, as these belong to a closed shift, but it does
// carry the shift's id. The name stored in the shift is handed over as the fallback for the
// operator's name.
Json openRow(demo::World &w, qint64 userId, const Json &shift) {
    const Json *branch = w.branch(json::toInt(shift.value("branch_id", Json(1))));
    Json row{{"status", "open"},
             {"shift_id", shift.value("shift_id", Json(nullptr))},
             {"shift_code", shift.value("shift_code", Json("-"))},
             {"operator_name", w.operatorName(userId, json::textOf(shift, "operator_name").toStdString())},
             {"branch_name", branch ? (*branch)["branch_name"] : Json("")},
             {"opened_at", shift.value("opened_at", Json(""))},
             {"opening_cash", shift.value("opening_cash", Json(0))}};
    return row;
}

} // namespace
} // namespace demo_returns

void installDemoReturns(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_returns;
    // Each handler captures this pointer, so the state lives as long as any of them, and a return
    // processed by one is seen by the others. Each call to the installer makes its own list of
    // returns.
    auto demo = std::make_shared<DemoReturns>();
    demo->world = world;
    seedReturns(*demo);

    server.on("GET", "reports/customer-debt", [demo](const RecordedRequest &) {
        Json items = Json::array();
        double total = 0;
        for (const Json &c : demo->world->customers) {
            // A customer without the field counts as having no debt. The total covers just the
            // customers that are listed.
            const double debt = number(c.value("outstanding_debt", Json(0)));
            if (debt <= 0) continue;
            total += debt;
            items.push_back(Json{{"customer_id", c["id"]},
                                 {"name", c["name"]},
                                 {"identity_number", c["identity_number"]},
                                 {"rfid_number", c["rfid_number"]},
                                 {"owner_type", c["owner_type"]},
                                 {"balance", c["balance"]},
                                 {"outstanding_debt", debt}});
        }
        // Largest debt first; customers with equal debts keep the order they have in the world.
        std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
            return number(a["outstanding_debt"]) > number(b["outstanding_debt"]);
        });
        return FakeReply::json(ok(Json{{"items", items}, {"total_outstanding", total}}));
    });

    server.on("GET", "reports/shifts", [demo](const RecordedRequest &r) {
        demo::World &w = *demo->world;
        // Days are compared as text. With no start date the empty text sorts before every day, and
        // the default end date lies after any four-digit year, so an omitted parameter leaves that
        // side open.
        const QString from = r.queryValue(QStringLiteral("start_date")).value_or(QString());
        const QString to = r.queryValue(QStringLiteral("end_date")).value_or(QStringLiteral("9999-12-31"));
        const auto inPeriod = [&](const Json &shift) {
            // Only the opening day decides, and both ends count. A shift that opens on the last
            // day is included even if it closes on the next.
            const QString day = json::textOf(shift, "opened_at").left(10);
            return day >= from && day <= to;
        };
        Json history = Json::array();
        int open = 0;
        int closed = 0;
        // Signed sum over the closed shifts, so short and over cancel out: -20 and +15 give -5.
        double difference = 0;
        for (auto &[userId, shift] : w.openShifts) {
            if (!inPeriod(shift)) continue;
            history.push_back(openRow(w, userId, shift));
            ++open;
        }
        for (auto &[userId, shifts] : w.shiftHistory) {
            for (const Json &shift : shifts) {
                if (!inPeriod(shift)) continue;
                Json row = closedRow(w, userId, shift);
                difference += number(row["difference_cash"]);
                history.push_back(std::move(row));
                ++closed;
            }
        }
        // Latest opening first. Open shifts were added first, so they stay ahead of a closed one
        // with the same opening time.
        std::stable_sort(history.begin(), history.end(), [](const Json &a, const Json &b) {
            return json::textOf(a, "opened_at") > json::textOf(b, "opened_at");
        });
        // The running shift: the caller's own, else any.
        Json active = nullptr;
        // The period does not limit this choice: a running shift opened before `start_date` is
        // still reported. Without a known token the id is 0. The field stays null when no shift is
        // open.
        const demo::Account *me = w.accountByBearer(r.header("Authorization"));
        const qint64 myId = me ? json::toInt(me->user.value("user_id", Json(0))) : 0;
        if (auto mine = w.openShifts.find(myId); mine != w.openShifts.end()) active = openRow(w, myId, mine->second);
        else if (!w.openShifts.empty()) active = openRow(w, w.openShifts.begin()->first, w.openShifts.begin()->second);
        return FakeReply::json(ok(Json{{"summary", Json{{"total_shifts", open + closed},
                                                        {"open_shifts", open},
                                                        {"closed_shifts", closed},
                                                        {"total_difference", difference}}},
                                       {"history", history},
                                       {"active_shift", active}}));
    });

    server.on("GET", "returns/search-sale", [demo](const RecordedRequest &r) { return search(*demo, r, true); });
    server.on("GET", "returns/search-purchase", [demo](const RecordedRequest &r) { return search(*demo, r, false); });
    server.on("POST", "returns/process", [demo](const RecordedRequest &r) { return process(*demo, r); });
    server.on("GET", "returns", [demo](const RecordedRequest &) {
        Json list = Json::array();
        for (const Json &r : demo->returns) {
            // A copy, so that dropping the items from the row leaves the stored return whole for
            // returns/{id} and for returned().
            Json row = r;
            row.erase("items");
            list.push_back(std::move(row));
        }
        return FakeReply::json(ok(list));
    });
    server.on("GET", "returns/*", [demo](const RecordedRequest &r) {
        // The rest of the path is compared as text, so something that is not a number simply finds
        // no return and gets the 404.
        const QString id = r.apiPath().mid(QStringLiteral("returns/").size());
        for (const Json &ret : demo->returns)
            if (json::textOf(ret, "return_id") == id) return FakeReply::json(ok(ret));
        return FakeReply::json(refused("Retur tidak ditemukan."), 404);
    });
}
