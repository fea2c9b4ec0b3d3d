// Demo data of the inventory over the demo world's one catalogue. The main shop (branch 1,
// Koperasi Pusat) holds the world's live stock, the stock the terminal sells from; the two
// canteens hold stock of their own, kept here.
//
//   POST stock/adjust              books a correction of the main shop's stock (and a movement)
//   GET  stock/history             movements of every type, newest first, with the booked sales
//   GET  stock/opname              counts: a draft of every product, a finalised one over 50
//                                  lines, an older completed one
//   GET  stock/opname/{id}         a count's header and lines
//   POST stock/opname/create       a new draft with the stock of this moment as system quantity
//   POST stock/opname/item         a line's physical quantity (draft counts only)
//   POST stock/opname/{id}/finalize  the counted lines become the main shop's stock
//   GET  transfers                 transfers in every status, 50 a page
//   GET  transfers/products        the main shop's products (and variants) with their stock
//   POST transfers/create          a shipped transfer out of the main shop (its stock leaves)
//   POST transfers/receive         a shipped transfer arrives at its target; a second receipt
//                                  is refused
//   GET  stock/branches            the stock of every branch with its condition

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_inventory {
namespace {

using demo::ok;
using demo::stamp;

// Answers stock and transfer requests from one DemoInventory, which installDemoInventory fills
// with seeds and then shares with each route it registers. Changes to the main shop go through
// changeMainStock into the world's product records, and addMovement books them beside it; the
// canteens' numbers stay in canteenStock. The writing routes check the form first and answer with
// refused before they change anything. The reading routes build their rows anew for each request,
// so they show the latest sales, counts and transfers.
constexpr qint64 kMainBranch = 1;

// The state behind the routes. An opname_id in counts is also a key in lines, and addCount writes
// both together. counts grows oldest first and the list route turns it round, while transfers is
// kept newest first, so a new transfer has to go in at the front.
struct DemoInventory {
    DemoWorld world;
    Json movements = Json::array();  // stock movements other than sales, any order
    Json counts = Json::array();     // stock counts (without their lines)
    std::map<qint64, Json> lines;    // count id -> its lines
    Json transfers = Json::array();  // newest first
    // Kept by product only: goods that arrive as a variant are added to the product's number. A
    // pair that was never stored reads as 0, because operator[] creates it with that value.
    std::map<std::pair<qint64, qint64>, qint64> canteenStock; // (branch, product) -> stock
    qint64 nextMovementId = 1;
    qint64 nextCountId = 1;
    // Line ids run on across all counts instead of starting again in each one. The item route
    // depends on this, since it gets only a detail_id and finds the count through the line.
    qint64 nextLineId = 5001;
    // The 62 seeded transfers take 301 to 362, so the first one created by a request is 363.
    qint64 nextTransferId = 301;
};

// ---- request values ----

QString field(const RecordedRequest &r, const char *key) { return r.formValue(QString::fromLatin1(key)).value_or(QString()); }

// Gives no value for a field that is missing, empty, not a whole number or too large, so a caller
// can tell these from a real 0. " 12 " gives 12 and "1.5" gives nothing.
std::optional<qint64> wholeField(const RecordedRequest &r, const char *key) {
    bool good = false;
    const qint64 v = field(r, key).trimmed().toLongLong(&good);
    return good ? std::optional<qint64>(v) : std::nullopt;
}

// Falls back when the parameter is missing or is not a number, but does not check the range: -3
// comes back as -3. The callers clamp the result before they use it.
int queryInt(const RecordedRequest &r, const char *key, int fallback) {
    bool good = false;
    const int value = r.queryValue(QString::fromLatin1(key)).value_or(QString()).toInt(&good);
    return good ? value : fallback;
}

// The data key is left out of the reply when no data is passed, instead of being sent as null.
FakeReply done(const char *message, Json data = nullptr) {
    Json body{{"success", true}, {"status", "success"}, {"message", message}};
    if (!data.is_null()) body["data"] = std::move(data);
    return FakeReply::json(body);
}

// The status is 422 unless the caller names another, such as 404 for a count or transfer id that
// is not known.
FakeReply refused(const QString &message, int status = 422) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message.toStdString()}}, status);
}

// Reads a value as text whatever its type: a missing key or null gives an empty string, and the
// number 12 gives "12". This lets the filters compare without checking types first.
QString textOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Gives 0 for a missing key, null, text or a fraction. The stock code relies on this for
// variant_id, where a null in a count line turns into 0 and so means the product itself.
qint64 intOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// ---- the world's people and stock ----

std::string operatorName(demo::World &w, const RecordedRequest &r) {
    // A request whose Authorization header matches no account is not refused; its movement is
    // booked under the fixed name below.
    if (demo::Account *a = w.accountByBearer(r.header("Authorization"))) return textOf(a->user, "full_name").toStdString();
    return "Admin Demo";
}

// For the places where the person is known by an id, from a sale or from the form, and not by the
// request's bearer header.
std::string userName(demo::World &w, qint64 userId) {
    if (demo::Account *a = w.accountByUserId(userId)) return textOf(a->user, "full_name").toStdString();
    return "Admin Demo";
}

// The pointer leads into the product's own record, so writing through it changes the catalogue. It
// is null when the product has no variants array or none of its variants has this id.
Json *variantOf(Json &product, qint64 variantId) {
    auto it = product.find("variants");
    if (it == product.end() || !it->is_array()) return nullptr;
    for (Json &v : *it)
        if (intOf(v, "variant_id") == variantId) return &v;
    return nullptr;
}

// An id outside the world's branches still gets a readable name, such as "Cabang 7", so callers
// need no check of their own.
std::string branchName(const demo::World &w, qint64 id) {
    for (const Json &b : w.branches)
        if (intOf(b, "branch_id") == id) return textOf(b, "branch_name").toStdString();
    return "Cabang " + std::to_string(id);
}

// The main shop's stock of a product or one of its variants.
qint64 mainStock(demo::World &w, qint64 productId, qint64 variantId) {
    Json *p = w.product(productId);
    if (!p) return 0;
    // An id of 0 or less means the product itself. An unknown variant counts as 0 and not as the
    // product's total, so a transfer of it fails the stock check in createTransfer.
    if (variantId > 0) {
        Json *v = variantOf(*p, variantId);
        return v ? intOf(*v, "stock") : 0;
    }
    return intOf(*p, "stock");
}

// Changes the main shop's stock; a variant's change moves its product's total too.
void changeMainStock(demo::World &w, qint64 productId, qint64 variantId, qint64 delta) {
    // With a variant at 5 in a product at 20, a delta of -3 leaves 2 and 17. Neither number goes
    // below 0, because the floor cuts off what is left of the delta. Callers that must not lose
    // part of a change therefore compare with the stock first.
    Json *p = w.product(productId);
    if (!p) return;
    if (variantId > 0) {
        if (Json *v = variantOf(*p, variantId)) (*v)["stock"] = std::max<qint64>(0, intOf(*v, "stock") + delta);
    }
    (*p)["stock"] = std::max<qint64>(0, intOf(*p, "stock") + delta);
}

// Only writes the record; the stock has to be changed separately. qty is signed, negative for
// goods that leave. The time must come in the same text form as the other stamps, since history
// sorts and filters by comparing that text.
void addMovement(DemoInventory &d, const char *type, qint64 productId, qint64 qty, const std::string &operatorName,
                 const std::string &notes, const std::string &at) {
    // A product that is not in the catalogue gets placeholder texts. One that is found must have
    // product_name and product_code, because operator[] on a const record may not be used with a
    // missing key.
    const Json *p = d.world->product(productId);
    d.movements.push_back(Json{{"movement_id", d.nextMovementId++},
                               {"type", type},
                               {"product_id", productId},
                               {"product_name", p ? (*p)["product_name"] : Json("Produk")},
                               {"product_code", p ? (*p)["product_code"] : Json("")},
                               {"qty", qty},
                               {"operator_name", operatorName},
                               {"created_at", at},
                               {"notes", notes}});
}

// ---- seeds ----

void seedMovements(DemoInventory &d) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    // Just after midnight on the first of a month hardly any time has passed. The floor of 60
    // seconds keeps the movements from all falling on one moment.
    const qint64 span = std::max<qint64>(60, monthStart.secsTo(now));
    // types, notes and quantities are read with the same index, so their entries must stay in
    // step: index 2 is "out", the note on damaged goods and -3. A new kind needs an entry in all
    // three and a larger divisor in the loop.
    static const char *const types[] = {"in", "restock", "out", "adjustment", "sale", "opname"};
    static const char *const notes[] = {"Barang masuk dari supplier", "Restok rak depan", "Barang rusak dikeluarkan",
                                        "Koreksi salah hitung", "Penjualan kasir", "Hasil pemeriksaan stok"};
    static const int quantities[] = {24, 12, -3, 2, -1, -2};
    static const char *const operators[] = {"Admin Demo", "Siti Aminah", "Rizki Ramadhan"};
    // Used as a divisor in the loop, so the catalogue must hold at least one product.
    const int products = int(d.world->products.size());
    // 62 this month (two pages at 50), 18 in the months before.
    for (int i = 0; i < 80; ++i) {
        const int kind = i % 6;
        // Steps of seven through the catalogue, wrapping at its end, so neighbouring movements
        // show different products. With 40 products the positions are 0, 7, 14, 21, 28, 35, 2 and
        // so on.
        const qint64 productId = intOf(d.world->products[size_t((i * 7) % products)], "product_id");
        // The first 62 lie between 1/63 and 62/63 of the time since the month began, so none falls
        // exactly on its start or on the present moment. The others are dated back from the first
        // of the month in steps of three days at nine in the morning: i = 62 is 3 days before it
        // and i = 79 is 54 days before it.
        const QDateTime at = i < 62 ? monthStart.addSecs(span * (i + 1) / 63) : monthStart.addDays(-(i - 61) * 3).addSecs(9 * 3600);
        qint64 qty = quantities[kind];
        // Turns every second adjustment negative, so both directions are shown: i = 3 gives 2 and
        // i = 9 gives -2.
        if (kind == 3 && i % 4 == 1) qty = -qty;
        addMovement(d, types[kind], productId, qty, operators[i % 3], notes[kind], stamp(at));
    }
}

// Keeps the stock of this moment as system_qty, and later sales do not change it. A null physical
// marks the line as not counted and leaves the difference null too. A system quantity of 12 with
// 11 found gives a difference of -1.
Json countLine(DemoInventory &d, const Json &product, const Json *variant, Json physical) {
    const qint64 system = variant ? intOf(*variant, "stock") : intOf(product, "stock");
    std::string name = textOf(product, "product_name").toStdString();
    if (variant) name += " - " + textOf(*variant, "variant_name").toStdString();
    Json line{{"opname_detail_id", d.nextLineId++},
              {"product_id", product["product_id"]},
              {"variant_id", variant ? (*variant)["variant_id"] : Json(nullptr)},
              {"product_name", name},
              {"product_code", product["product_code"]},
              {"system_qty", system},
              {"physical_qty", physical},
              {"difference_qty", physical.is_number_integer() ? Json(physical.get<qint64>() - system) : Json(nullptr)}};
    return line;
}

// A line for every product, a product with variants by its variants.
Json everyProduct(DemoInventory &d, const std::function<Json(qint64 system, int index)> &physical) {
    Json lines = Json::array();
    // Counts lines and not products, so each variant moves it on and a pattern built on it, as in
    // seedCounts, runs evenly through the whole list.
    int index = 0;
    for (const Json &p : d.world->products) {
        const auto variants = p.find("variants");
        // A product with variants gets no line of its own. changeMainStock already carries a
        // variant's change into the product's total, so a further line for the product would book
        // the same goods twice. An empty variants array counts as having none.
        if (variants != p.end() && variants->is_array() && !variants->empty()) {
            for (const Json &v : *variants) lines.push_back(countLine(d, p, &v, physical(intOf(v, "stock"), index++)));
        } else {
            lines.push_back(countLine(d, p, nullptr, physical(intOf(p, "stock"), index++)));
        }
    }
    return lines;
}

// Pads the id to at least three digits: 4 ends the code as 004, while 1000 stays whole.
std::string countCode(const QDateTime &at, qint64 id) {
    return QStringLiteral("OPN-%1-%2").arg(at.toString(QStringLiteral("yyyyMMdd"))).arg(id, 3, 10, QLatin1Char('0')).toStdString();
}

// Call it in order of age, oldest first, because the list route shows counts in the reverse of the
// order they were added. The lines must be complete by then, as this stores them under the new id
// in the same step.
qint64 addCount(DemoInventory &d, const QDateTime &at, const char *status, const std::string &creator, Json lines) {
    const qint64 id = d.nextCountId++;
    d.counts.push_back(Json{{"opname_id", id},
                            {"opname_code", countCode(at, id)},
                            {"status", status},
                            {"created_date", stamp(at)},
                            {"creator_name", creator}});
    d.lines[id] = std::move(lines);
    return id;
}

// The three counts get the ids 1 to 3 from oldest to newest. Their statuses are written directly,
// without finalizeCount, so seeding changes no stock and books no movements. Only the draft can
// still be edited or finalised; "completed" and "finalized" are both closed, as the routes accept
// nothing but "draft".
void seedCounts(DemoInventory &d) {
    const QDateTime now = QDateTime::currentDateTime();
    // An older, completed count of part of the catalogue.
    Json older = Json::array();
    // Ends at 30 lines or at the end of the catalogue, whichever comes first. Products with
    // variants are passed over, so i can run ahead of the number of lines.
    for (size_t i = 0; i < d.world->products.size() && older.size() < 30; i += 1) {
        const Json &p = d.world->products[i];
        if (p.contains("variants")) continue;
        const qint64 stock = intOf(p, "stock");
        older.push_back(countLine(d, p, nullptr, Json(stock + (i % 5 == 0 ? -1 : 0))));
    }
    addCount(d, now.addDays(-75).addSecs(-3600 * 5), "completed", "Admin Demo", older);
    // A finalised count over 50 lines: the catalogue and six products sold then.
    Json finalised = everyProduct(d, [](qint64 system, int index) { return Json(system + (index % 7 == 0 ? -1 : index % 11 == 0 ? 2 : 0)); });
    // These have no record in the catalogue, so their lines are written by hand with a null
    // product_id instead of through countLine, which needs a product. They still draw their ids
    // from nextLineId and so stay unique.
    static const char *const gone[] = {"Buku Tahunan 2023", "Kalender Meja", "Seragam Olahraga Lama", "Tas Kain Batik",
                                       "Kue Lebaran Toples", "Sirup Melon"};
    for (const char *name : gone)
        finalised.push_back(Json{{"opname_detail_id", d.nextLineId++}, {"product_id", nullptr}, {"product_name", name},
                                 {"product_code", ""}, {"system_qty", 2}, {"physical_qty", 0}, {"difference_qty", -2}});
    addCount(d, now.addDays(-40).addSecs(-3600 * 3), "finalized", "Admin Demo", finalised);
    // A draft of every product, not counted yet.
    addCount(d, now.addDays(-1).addSecs(-3600 * 2), "draft", "Admin Demo", everyProduct(d, [](qint64, int) { return Json(nullptr); }));
}

std::string transferCode(const QDateTime &at, qint64 id) {
    return QStringLiteral("TRF-%1-%2").arg(at.toString(QStringLiteral("yyyyMMdd"))).arg(id, 3, 10, QLatin1Char('0')).toStdString();
}

void seedTransfers(DemoInventory &d) {
    const QDateTime now = QDateTime::currentDateTime();
    // statuses and routes are both read with i % 6, so a status goes with a fixed route: the first
    // transfer is shipped from 1 to 2 and the fourth is cancelled from 3 to 1. Reordering one
    // table changes these pairs. No stock is moved for seeded transfers here.
    static const char *const statuses[] = {"shipped", "received", "draft", "cancelled", "received", "shipped"};
    static const std::pair<qint64, qint64> routes[] = {{1, 2}, {1, 3}, {2, 1}, {3, 1}, {2, 3}, {3, 2}};
    static const char *const creators[] = {"Admin Demo", "Siti Aminah", "Rizki Ramadhan"};
    const int products = int(d.world->products.size());
    Json list = Json::array();
    for (int i = 0; i < 62; ++i) {
        const qint64 id = d.nextTransferId++;
        // The first transfer is half an hour old and each further one is 31 hours older, which
        // takes the last back about 79 days. The list is therefore built newest first, the order
        // that transfers needs.
        const QDateTime at = now.addSecs(-qint64(i) * 31 * 3600 - 1800);
        const auto [from, to] = routes[i % 6];
        Json items = Json::array();
        // Tries one to three products, but those with variants are skipped, so a transfer can end
        // up with fewer items. For i = 4 it tries positions 20 and 31, wrapped to the catalogue's
        // size, with quantities 6 and 7.
        for (int k = 0; k <= i % 3; ++k) {
            const Json &p = d.world->products[size_t((i * 5 + k * 11) % products)];
            if (p.contains("variants")) continue;
            items.push_back(Json{{"product_id", p["product_id"]}, {"variant_id", 0}, {"product_name", p["product_name"]},
                                 {"qty", 2 + (i + k) % 6}});
        }
        list.push_back(Json{{"transfer_id", id},
                            {"transfer_code", transferCode(at, id)},
                            {"status", statuses[i % 6]},
                            {"from_branch_id", from},
                            {"from_branch_name", branchName(*d.world, from)},
                            {"to_branch_id", to},
                            {"to_branch_name", branchName(*d.world, to)},
                            {"created_by_name", creators[i % 3]},
                            {"created_at", stamp(at)},
                            {"notes", i % 4 == 0 ? "Isi ulang stok kantin" : i % 4 == 1 ? "Permintaan cabang" : ""},
                            {"items", items}});
    }
    d.transfers = list; // newest first
}

void seedCanteens(DemoInventory &d) {
    for (qint64 branch : {qint64(2), qint64(3)})
        for (const Json &p : d.world->products) {
            const qint64 id = intOf(p, "product_id");
            // A fixed formula instead of random numbers, so the stock is the same at each start.
            // Product 1 in branch 2 gives 7 + 10 = 17. Product 2 there gives 24, which leaves 1
            // after division by 23, and as this is under 3 the stock is 0.
            const qint64 n = (id * 7 + branch * 5) % 23;
            d.canteenStock[{branch, id}] = n < 3 ? 0 : n; // some empty, some at or under the minimum
        }
}

// ---- replies ----

Json page(const Json &rows, int pageNumber, int perPage) {
    const int total = int(rows.size());
    // Rounds up, so 62 rows at 50 a page make 111 / 50 = 2 pages. An empty list still has one
    // page. perPage must be at least 1, which the callers ensure by clamping.
    const int last = std::max(1, (total + perPage - 1) / perPage);
    Json items = Json::array();
    // Page 2 of 62 rows at 50 a page takes positions 50 to 61, twelve rows. A page past the end
    // gives an empty list and not an error.
    for (int i = (pageNumber - 1) * perPage; i >= 0 && i < total && int(items.size()) < perPage; ++i) items.push_back(rows[size_t(i)]);
    return Json{{"items", items}, {"current_page", pageNumber}, {"per_page", perPage}, {"total", total}, {"last_page", last}};
}

// Only the record's side is lowered here; the caller must pass the search text already in lower
// case, or capitals in it will find nothing.
bool contains(const Json &record, const char *key, const QString &folded) {
    return textOf(record, key).toLower().contains(folded);
}

Json history(DemoInventory &d, const RecordedRequest &r) {
    // A copy, because the sales are added to it below. Adding them to d.movements itself would
    // store them again with each request.
    Json all = d.movements;
    // The booked sales, as the terminal and the outbox push booked them. The seeded trading
    // history is in the stock the demo starts with; the seeded movements stand for it.
    for (const Json &sale : d.world->sales) {
        if (d.world->isSeededHistory(sale)) continue;
        const Json items = sale.value("items", Json::array());
        for (const Json &item : items) {
            // Looked up only for the code, since the name comes from the sale and stays right when
            // the product is gone. Each item of a sale becomes a row of its own, with its quantity
            // negated because the goods left.
            const Json *p = d.world->product(intOf(item, "product_id"));
            all.push_back(Json{{"type", "sale"},
                               {"product_id", item.value("product_id", Json(0))},
                               {"product_name", item.value("product_name", Json("-"))},
                               {"product_code", p ? (*p)["product_code"] : Json("")},
                               {"qty", -intOf(item, "qty")},
                               {"operator_name", userName(*d.world, intOf(sale, "user_id"))},
                               {"created_at", sale.value("created_at", Json(""))},
                               {"notes", "Penjualan " + textOf(sale, "sale_code").toStdString()}});
        }
    }
    // Compares the stamps as text, which matches the order in time only while they are written
    // from the largest unit down with leading zeros. The stable sort keeps rows of the same moment
    // in the order they were booked, such as the lines of one finalised count.
    std::stable_sort(all.begin(), all.end(), [](const Json &a, const Json &b) {
        return textOf(a, "created_at") > textOf(b, "created_at");
    });
    const QString search = r.queryValue(QStringLiteral("search")).value_or(QString()).trimmed().toLower();
    const QString from = r.queryValue(QStringLiteral("start_date")).value_or(QString());
    const QString to = r.queryValue(QStringLiteral("end_date")).value_or(QString());
    Json rows = Json::array();
    for (const Json &m : all) {
        const QString day = textOf(m, "created_at").left(10);
        // Both limits are inclusive and compare only the day, so the same start and end date gives
        // that whole day. An empty limit does not restrict anything.
        if (!from.isEmpty() && day < from) continue;
        if (!to.isEmpty() && day > to) continue;
        // A row stays when any of the three fields matches. The sale code is part of a sale's
        // note, so searching for the code finds the sale as well.
        if (!search.isEmpty() && !contains(m, "product_name", search) && !contains(m, "operator_name", search) &&
            !contains(m, "notes", search))
            continue;
        rows.push_back(m);
    }
    // The lower limit also protects page from dividing by zero: per_page=0 becomes 1, and 500
    // becomes 200.
    const int perPage = std::clamp(queryInt(r, "per_page", 50), 1, 200);
    return page(rows, std::max(1, queryInt(r, "page", 1)), perPage);
}

// The pointer leads into the counts array. Use it before the next addCount, which may move the
// array's elements.
Json *countById(DemoInventory &d, qint64 id) {
    for (Json &c : d.counts)
        if (intOf(c, "opname_id") == id) return &c;
    return nullptr;
}

FakeReply finalizeCount(DemoInventory &d, qint64 id, const RecordedRequest &r) {
    Json *count = countById(d, id);
    if (!count) return refused(QStringLiteral("Pemeriksaan tidak ditemukan"), 404);
    // Keeps a count from being booked twice. The status is changed only after the loop below, and
    // from then on finalising and editing lines are both refused.
    if (textOf(*count, "status") != QLatin1String("draft")) return refused(QStringLiteral("Pemeriksaan sudah difinalisasi"));
    const std::string who = operatorName(*d.world, r);
    // Taken once before the loop, so all movements of this count carry the same time as its
    // finalized_at.
    const std::string at = demo::nowText();
    const std::string note = "Pemeriksaan " + textOf(*count, "opname_code").toStdString();
    for (const Json &line : d.lines[id]) {
        if (!line["physical_qty"].is_number_integer()) continue; // not counted: the stock stays
        const qint64 productId = intOf(line, "product_id");
        const qint64 variantId = intOf(line, "variant_id");
        // Measured against the stock of now and not against system_qty. With 10 at the start of
        // the count, 2 sold since and 8 found, the delta is 8 - 8 = 0 and nothing is booked,
        // although the line shows a difference of -2. Using the stored difference would take off
        // the 2 sold pieces a second time.
        const qint64 delta = line["physical_qty"].get<qint64>() - mainStock(*d.world, productId, variantId);
        if (delta == 0) continue;
        changeMainStock(*d.world, productId, variantId, delta);
        addMovement(d, "opname", productId, delta, who, note, at);
    }
    (*count)["status"] = "finalized";
    (*count)["finalized_at"] = at;
    return done("Pemeriksaan berhasil difinalisasi");
}

Json transferProducts(DemoInventory &d, const QString &q) {
    Json rows = Json::array();
    const QString folded = q.trimmed().toLower();
    for (const Json &p : d.world->products) {
        const QString name = textOf(p, "product_name");
        // The filter looks at the product's own name and code, so a match brings in all of its
        // variants. An empty query lets the whole catalogue through.
        if (!folded.isEmpty() && !name.toLower().contains(folded) && !textOf(p, "product_code").toLower().contains(folded))
            continue;
        const auto variants = p.find("variants");
        if (variants != p.end() && variants->is_array() && !variants->empty()) {
            for (const Json &v : *variants)
                rows.push_back(Json{{"product_id", p["product_id"]},
                                    {"variant_id", v["variant_id"]},
                                    {"product_name", (name + QStringLiteral(" - ") + textOf(v, "variant_name")).toStdString()},
                                    {"branch_stock", v["stock"]}});
        } else {
            // Without variant_id, unlike the rows above; createTransfer reads a missing one as 0
            // and takes the product itself.
            rows.push_back(Json{{"product_id", p["product_id"]}, {"product_name", p["product_name"]}, {"branch_stock", p["stock"]}});
        }
    }
    return rows;
}

FakeReply createTransfer(DemoInventory &d, const RecordedRequest &r) {
    // Matches form keys such as items[0][product_id] and captures the line number and the field
    // name. Other keys of the form are ignored.
    static const QRegularExpression itemKey(QStringLiteral("^items\\[(\\d+)\\]\\[(\\w+)\\]$"));
    const std::optional<qint64> to = wholeField(r, "to_branch_id");
    if (!to || !d.world->branch(*to)) return refused(QStringLiteral("Cabang tujuan tidak ditemukan"));
    // Transfers created here always leave from the main shop, so it cannot be the target as well.
    if (*to == kMainBranch) return refused(QStringLiteral("Cabang tujuan tidak boleh sama dengan cabang asal"));
    // Gathers the fields by line number, since one line arrives as several form entries. The
    // numbers only group and order the lines and may have gaps.
    std::map<int, std::map<QString, qint64>> wanted;
    for (const auto &[key, value] : r.formItems()) {
        const auto m = itemKey.match(key);
        // Text that is not a number becomes 0, and the loop below then refuses it as a quantity.
        if (m.hasMatch()) wanted[m.captured(1).toInt()][m.captured(2)] = value.value_or(QString()).toLongLong();
    }
    if (wanted.empty()) return refused(QStringLiteral("Pilih minimal satu produk"));
    Json items = Json::array();
    // Checks all the lines and builds the items without touching any stock. A refusal on the third
    // line thus leaves nothing half done from the first two.
    for (auto &[index, line] : wanted) {
        const qint64 productId = line[QStringLiteral("product_id")];
        // A missing variant_id is created as 0 by operator[], which stands for the product itself.
        const qint64 variantId = line[QStringLiteral("variant_id")];
        const qint64 qty = line[QStringLiteral("qty")];
        Json *p = d.world->product(productId);
        if (!p) return refused(QStringLiteral("Produk tidak ditemukan"));
        if (qty <= 0) return refused(QStringLiteral("Jumlah transfer tidak valid"));
        // Compares with the variant's own stock when one is named. An unknown variant has a stock
        // of 0, so it is refused here too, because qty is already known to be above 0.
        if (qty > mainStock(*d.world, productId, variantId))
            return refused(QStringLiteral("Stok %1 tidak mencukupi").arg(textOf(*p, "product_name")));
        std::string name = textOf(*p, "product_name").toStdString();
        if (Json *v = variantId > 0 ? variantOf(*p, variantId) : nullptr) name += " - " + textOf(*v, "variant_name").toStdString();
        items.push_back(Json{{"product_id", productId}, {"variant_id", variantId}, {"product_name", name}, {"qty", qty}});
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Drawn only once the checks have passed, so a refused request uses up no id.
    const qint64 id = d.nextTransferId++;
    const std::string code = transferCode(now, id);
    const std::string who = operatorName(*d.world, r);
    for (const Json &item : items) {
        changeMainStock(*d.world, intOf(item, "product_id"), intOf(item, "variant_id"), -intOf(item, "qty"));
        addMovement(d, "out", intOf(item, "product_id"), -intOf(item, "qty"), who,
                    "Transfer " + code + " ke " + branchName(*d.world, *to), stamp(now));
    }
    // Goes in at the front because the transfers route pages through the list as it stands, newest
    // first.
    d.transfers.insert(d.transfers.begin(), Json{{"transfer_id", id},
                                                 {"transfer_code", code},
                                                 {"status", "shipped"},
                                                 {"from_branch_id", kMainBranch},
                                                 {"from_branch_name", branchName(*d.world, kMainBranch)},
                                                 {"to_branch_id", *to},
                                                 {"to_branch_name", branchName(*d.world, *to)},
                                                 {"created_by_name", who},
                                                 {"created_at", stamp(now)},
                                                 {"notes", field(r, "notes").toStdString()},
                                                 {"items", items}});
    return done("Transfer berhasil dibuat", Json{{"transfer_id", id}, {"transfer_code", code}});
}

FakeReply receiveTransfer(DemoInventory &d, const RecordedRequest &r) {
    const std::optional<qint64> id = wholeField(r, "transfer_id");
    Json *transfer = nullptr;
    // Without a valid transfer_id nothing matches, and the request ends in the same 404 as an
    // unknown id.
    for (Json &t : d.transfers)
        if (id && intOf(t, "transfer_id") == *id) transfer = &t;
    if (!transfer) return refused(QStringLiteral("Transfer tidak ditemukan"), 404);
    const QString status = textOf(*transfer, "status");
    // Has a message of its own, apart from the other statuses that cannot be received. As the
    // status is set to "received" at the end, this check keeps a repeated request from adding the
    // goods twice.
    if (status == QLatin1String("received")) return refused(QStringLiteral("Transfer sudah diterima sebelumnya"));
    if (status != QLatin1String("shipped"))
        return refused(QStringLiteral("Transfer berstatus %1 tidak dapat diterima").arg(status));
    const qint64 to = intOf(*transfer, "to_branch_id");
    const std::string who = operatorName(*d.world, r);
    const std::string at = demo::nowText();
    for (const Json &item : (*transfer)["items"]) {
        const qint64 productId = intOf(item, "product_id");
        const qint64 qty = intOf(item, "qty");
        // Only the main shop has movements and variant stock. For a canteen the quantity goes
        // straight to the product's number, so two variants of one product add up there.
        if (to == kMainBranch) {
            changeMainStock(*d.world, productId, intOf(item, "variant_id"), qty);
            addMovement(d, "in", productId, qty, who, "Terima transfer " + textOf(*transfer, "transfer_code").toStdString(), at);
        } else {
            d.canteenStock[{to, productId}] += qty;
        }
    }
    (*transfer)["status"] = "received";
    (*transfer)["received_at"] = at;
    return done("Transfer berhasil diterima");
}

Json branchStock(DemoInventory &d, const RecordedRequest &r) {
    // A missing or unreadable branch_id becomes 0, which selects all branches.
    const qint64 branch = r.queryValue(QStringLiteral("branch_id")).value_or(QString()).toLongLong();
    const QString q = r.queryValue(QStringLiteral("q")).value_or(QString()).trimmed().toLower();
    Json rows = Json::array();
    for (const Json &b : d.world->branches) {
        const qint64 id = intOf(b, "branch_id");
        if (branch > 0 && id != branch) continue;
        for (const Json &p : d.world->products) {
            if (!q.isEmpty() && !contains(p, "product_name", q) && !contains(p, "product_code", q)) continue;
            const qint64 productId = intOf(p, "product_id");
            // Reading through operator[] stores a 0 for a branch and product not seen before, so a
            // branch without seeded stock shows 0 and not an error.
            const qint64 stock = id == kMainBranch ? intOf(p, "stock") : d.canteenStock[{id, productId}];
            // With a minimum of 5, a stock of 0 is "habis", 1 to 5 is "restock" and 6 or more is
            // "cukup". A product without min_stock has a minimum of 0, so it goes straight from
            // "cukup" to "habis".
            const qint64 min = intOf(p, "min_stock");
            rows.push_back(Json{{"product_id", productId},
                                {"product_name", p["product_name"]},
                                {"product_code", p["product_code"]},
                                {"branch_id", id},
                                {"branch_name", b["branch_name"]},
                                {"stock", stock},
                                {"min_stock", min},
                                {"status", stock <= 0 ? "habis" : stock <= min ? "restock" : "cukup"}});
        }
    }
    const int limit = std::clamp(queryInt(r, "limit", 50), 1, 200);
    const Json shown = page(rows, std::max(1, queryInt(r, "page", 1)), limit);
    // total counts the rows of all pages after filtering. The branches are sent whole, even when
    // the request asks for one of them.
    return Json{{"stock", shown["items"]}, {"branches", d.world->branches}, {"total", rows.size()}};
}

} // namespace
} // namespace demo_inventory

void installDemoInventory(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_inventory;
    // Each route's lambda holds its own copy of this pointer, so the state lives on after this
    // function returns and changes made by one route are seen by the others.
    auto d = std::make_shared<DemoInventory>();
    // Must come before the seeds, which read the catalogue and the branch names through it.
    d->world = world;
    seedMovements(*d);
    seedCounts(*d);
    seedTransfers(*d);
    seedCanteens(*d);

    server.on("POST", "stock/adjust", [d](const RecordedRequest &r) {
        const std::optional<qint64> productId = wholeField(r, "product_id");
        const std::optional<qint64> delta = wholeField(r, "qty_delta");
        Json *p = productId ? d->world->product(*productId) : nullptr;
        if (!p) return refused(QStringLiteral("Produk tidak ditemukan"), 404);
        if (!delta || *delta == 0) return refused(QStringLiteral("Jumlah penyesuaian tidak valid"));
        if (field(r, "notes").trimmed().isEmpty()) return refused(QStringLiteral("Alasan penyesuaian wajib diisi"));
        if (!wholeField(r, "user_id")) return refused(QStringLiteral("User tidak valid"));
        // Refused here because changeMainStock would stop at 0 while the movement recorded the
        // full amount. With a stock of 3 and a change of -5 the sum is -2, and the message names 3
        // and 5.
        if (intOf(*p, "stock") + *delta < 0)
            return refused(QStringLiteral("Stok %1 hanya %2, tidak bisa dikurangi %3")
                               .arg(textOf(*p, "product_name"))
                               .arg(intOf(*p, "stock"))
                               .arg(-*delta));
        changeMainStock(*d->world, *productId, 0, *delta);
        addMovement(*d, "adjustment", *productId, *delta, operatorName(*d->world, r), field(r, "notes").trimmed().toStdString(),
                    demo::nowText());
        // p points at the catalogue's record, so this is the stock after the change.
        return done("Stok berhasil disesuaikan", Json{{"product_id", *productId}, {"stock", (*p)["stock"]}});
    });

    server.on("GET", "stock/history", [d](const RecordedRequest &r) { return FakeReply::json(ok(history(*d, r))); });

    server.on("GET", "stock/opname", [d](const RecordedRequest &) {
        // Reverses a copy. Reversing d->counts itself would flip the order with each request.
        Json list = d->counts;
        std::reverse(list.begin(), list.end()); // newest first
        return FakeReply::json(ok(list));
    });

    server.on("POST", "stock/opname/create", [d](const RecordedRequest &r) {
        const std::optional<qint64> user = wholeField(r, "user_id");
        if (!user) return refused(QStringLiteral("User tidak valid"));
        // The lines are built with a null quantity, so a product that nobody counts is left alone
        // when the count is finalised.
        const qint64 id = addCount(*d, QDateTime::currentDateTime(), "draft", userName(*d->world, *user),
                                   everyProduct(*d, [](qint64, int) { return Json(nullptr); }));
        return done("Sesi pemeriksaan berhasil dibuat", Json{{"opname_id", id}});
    });

    server.on("POST", "stock/opname/item", [d](const RecordedRequest &r) {
        const std::optional<qint64> lineId = wholeField(r, "detail_id");
        const std::optional<qint64> physical = wholeField(r, "physical_qty");
        // 0 is accepted, as an empty shelf is a valid result. It differs from a line not counted,
        // which stays null.
        if (!physical || *physical < 0) return refused(QStringLiteral("Jumlah fisik tidak valid"));
        for (auto &[countId, lines] : d->lines)
            for (Json &line : lines) {
                if (!lineId || intOf(line, "opname_detail_id") != *lineId) continue;
                const Json *count = countById(*d, countId);
                if (!count || textOf(*count, "status") != QLatin1String("draft"))
                    return refused(QStringLiteral("Pemeriksaan sudah difinalisasi"));
                line["physical_qty"] = *physical;
                // The difference is against the stock when the count began and is for display;
                // finalizeCount works out its own. Sending the line again replaces the earlier
                // quantity.
                line["difference_qty"] = *physical - intOf(line, "system_qty");
                return done("Item berhasil disimpan");
            }
        return refused(QStringLiteral("Item pemeriksaan tidak ditemukan"), 404);
    });

    // "stock/opname/{id}" and "stock/opname/{id}/finalize" (after the fixed paths above).
    server.on("GET", "stock/opname/*", [d](const RecordedRequest &r) {
        bool good = false;
        // Takes the third part of the path, so "stock/opname/7" gives 7. A part that is not a
        // number ends in the same 404 as an unknown count.
        const qint64 id = r.apiPath().section(QLatin1Char('/'), 2, 2).toLongLong(&good);
        const Json *count = good ? countById(*d, id) : nullptr;
        if (!count) return refused(QStringLiteral("Pemeriksaan tidak ditemukan"), 404);
        // The count is known to exist by now, so operator[] finds its lines and does not add an
        // empty entry for an unknown id.
        return FakeReply::json(ok(Json{{"header", *count}, {"details", d->lines[id]}}));
    });
    server.on("POST", "stock/opname/*", [d](const RecordedRequest &r) {
        const QStringList parts = r.apiPath().split(QLatin1Char('/'));
        bool good = false;
        // Only a path of four parts, such as "stock/opname/7/finalize", is read. With any other
        // length good stays false, and the check below refuses before it reaches parts[3].
        const qint64 id = parts.size() == 4 ? parts[2].toLongLong(&good) : 0;
        if (!good || parts[3] != QLatin1String("finalize")) return refused(QStringLiteral("Permintaan tidak dikenal"), 404);
        return finalizeCount(*d, id, r);
    });

    server.on("GET", "transfers", [d](const RecordedRequest &r) {
        const QString search = r.queryValue(QStringLiteral("search")).value_or(QString()).trimmed().toLower();
        const QString status = r.queryValue(QStringLiteral("status")).value_or(QString());
        Json rows = Json::array();
        for (const Json &t : d->transfers) {
            // The status must match exactly, while the search ignores case and looks in the code
            // and the notes. Paging comes after both filters, so the totals count only matching
            // transfers.
            if (!status.isEmpty() && textOf(t, "status") != status) continue;
            if (!search.isEmpty() && !contains(t, "transfer_code", search) && !contains(t, "notes", search)) continue;
            rows.push_back(t);
        }
        const int perPage = std::clamp(queryInt(r, "per_page", 50), 1, 200);
        return FakeReply::json(ok(page(rows, std::max(1, queryInt(r, "page", 1)), perPage)));
    });
    server.on("GET", "transfers/products", [d](const RecordedRequest &r) {
        return FakeReply::json(ok(transferProducts(*d, r.queryValue(QStringLiteral("q")).value_or(QString()))));
    });
    server.on("POST", "transfers/create", [d](const RecordedRequest &r) { return createTransfer(*d, r); });
    server.on("POST", "transfers/receive", [d](const RecordedRequest &r) { return receiveTransfer(*d, r); });

    server.on("GET", "stock/branches", [d](const RecordedRequest &r) { return FakeReply::json(ok(branchStock(*d, r))); });
}
