// Demo data of purchasing and consignment over the demo world:
//   GET  purchases/suppliers                      regular suppliers and consignors (world.suppliers)
//   POST purchases/suppliers/save                 create, change, `action` "delete"
//   GET  purchases                                the purchases of a period (world.purchases), by type
//   GET  purchases/detail/{id}                    header, items, payments
//   POST purchases/create                         adds a purchase and raises the stock of its products
//   GET  purchases/consignment/summary            what each consignor is owed for sold consignment goods
//   GET  purchases/consignment/open-items         the unpaid sold lines of one consignor
//   GET  purchases/consignment/settlements        the settlements of a period, by status
//   GET  purchases/consignment/settlements/{id}   one settlement with its lines
//   POST purchases/consignment/settlements/create pays open items (`sale_item_ids` repeated), which
//        leave the summary and the open items; unknown or already settled ids are refused

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_purchasing {
namespace {

using demo::ok;

// A sold consignment line, open until a settlement pays it.
struct SoldLine {
    // Key of the line: settlement ids from a form are matched against it, and seed sorts by it.
    qint64 saleItemId = 0;
    // Taken from the sale item's `consignor_id`, so it holds the supplier who is owed, not a
    // buyer.
    qint64 supplierId = 0;
    std::string product;
    std::string saleCode;
    std::string paidAt;
    double qty = 0;
    // What the consignor gets per unit. It comes from the item's `cost`; the selling price plays
    // no part in settlements.
    double unitCost = 0;
    qint64 settlementId = 0; // 0: open
};

// State shared by the purchase and consignment handlers. Suppliers and purchases live in the
// world, while sold lines and settlements are kept here. `sold` is filled once by seed; after that
// only the `settlementId` of its entries changes.
struct DemoPurchasing {
    DemoWorld world;
    std::vector<SoldLine> sold;
    // Kept in the order of creation, which need not be the order of dates, so the list handler
    // sorts its own copy.
    Json settlements = Json::array(); // headers: consignment_settlement_id, settlement_code, ...
    // Lines of a settlement under the same id as its header. Whoever adds a header must add the
    // entry here as well, because the detail handler reads both.
    std::map<qint64, Json> settlementItems;
    // Starts at 1 because 0 in a sold line means open. Seeding uses 1 and 2, so the first
    // settlement created by a request gets 3 and a code ending in 103.
    qint64 nextSettlementId = 1;
};

// A missing field and an empty one both come back as an empty string. Handlers that must tell them
// apart call `formValue` directly.
QString field(const RecordedRequest &r, const char *key) { return r.formValue(QString::fromLatin1(key)).value_or(QString()); }
QString query(const RecordedRequest &r, const char *key) { return r.queryValue(QString::fromLatin1(key)).value_or(QString()); }

// Success reply. `data` is left out of the body when null, so a plain confirmation has no such
// key.
FakeReply saved(const char *message, Json data = nullptr) {
    Json body{{"success", true}, {"status", "success"}, {"message", message}};
    if (!data.is_null()) body["data"] = std::move(data);
    return FakeReply::json(body);
}
// Error reply with the message shown to the user. The default 422 stands for bad input; handlers
// pass 404 when the record asked for does not exist.
FakeReply refused(const QString &message, int status = 422) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message.toStdString()}}, status);
}

// Strict about type: a text "5", a real 5.0 or a boolean reads as 0, the same as a missing key.
// Flags such as `is_consignor` must therefore be stored as the integers 0 and 1.
qint64 intOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}
std::string textOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Accepts integers as well as reals, which matters because `number` stores a whole quantity such
// as 30 as an integer.
double realOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A whole number as an integer, anything else as a real.
Json number(double value) { return value == std::floor(value) && std::fabs(value) < 1e15 ? Json(qint64(value)) : Json(value); }

// Parses ids from forms, queries and paths. " 12 " gives 12, while "", "-1", "1.5" and "12a" give
// nothing. The limit of 15 digits keeps the value well inside 64 bits, so the conversion cannot
// overflow.
std::optional<qint64> wholeText(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(text.trimmed()).hasMatch()) return std::nullopt;
    return text.trimmed().toLongLong();
}

// The number uses a decimal point whatever the system language: "2.5" is read, "2,5" is not. The
// finite check is needed because Qt also parses "inf" and "nan", which would spoil totals.
std::optional<double> realText(const QString &text) {
    bool good = false;
    const double v = text.trimmed().toDouble(&good);
    return good && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Text that does not fit the pattern, including empty text, gives an invalid date. Callers have to
// test `isValid` before relying on it.
QDate dayOf(const QString &text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

// The calendar day a record was made on: `purchase_date`, else the date part of `created_at`.
QDate purchaseDay(const Json &p) {
    std::string day = textOf(p, "purchase_date");
    // For example "2024-05-03 09:00:00" is cut to "2024-05-03". If both fields are missing the
    // result is an invalid day.
    if (day.empty()) day = textOf(p, "created_at").substr(0, 10);
    return dayOf(QString::fromStdString(day));
}

// Returns a pointer into the array itself, so writes through it change the stored record. Adding
// to or erasing from the list can invalidate the pointer.
Json *findBy(Json &list, const char *key, qint64 id) {
    for (Json &r : list)
        if (intOf(r, key) == id) return &r;
    return nullptr;
}

// Reads the inclusive date range of a list request. On bad input it fills `refusal` and returns
// nothing, and the caller passes that reply on; on success `refusal` is left alone.
std::optional<std::pair<QDate, QDate>> period(const RecordedRequest &r, FakeReply *refusal) {
    const QDate start = dayOf(query(r, "start_date"));
    const QDate end = dayOf(query(r, "end_date"));
    // A missing date is invalid too, so both bounds are required. Equal dates are accepted and
    // mean a single day.
    if (!start.isValid() || !end.isValid() || end < start) {
        *refusal = refused(QStringLiteral("Periode tidak valid"));
        return std::nullopt;
    }
    return std::make_pair(start, end);
}

// ---- seed ----

Json supplier(int id, const char *name, const char *contact, const char *phone, const char *address, int consignor,
              int active) {
    return Json{{"supplier_id", id},     {"supplier_name", name},    {"contact_person", contact}, {"phone", phone},
                {"address", address},    {"is_consignor", consignor}, {"is_active", active}};
}

// A day of this month `daysAgo` before today (never before the first of the month).
QDate thisMonth(int daysAgo) {
    const QDate today = QDate::currentDate();
    // On the 3rd, `thisMonth(6)` gives the 1st. The clamp keeps seeded records inside the current
    // month, at the price that early in a month several of them share a day.
    return std::max(QDate(today.year(), today.month(), 1), today.addDays(-daysAgo));
}

std::string dayText(QDate day) { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Builds a purchase in the one shape that both the seed and the create handler store. It neither
// advances the purchase id nor touches the stock; that is left to the caller. The supplier record
// must hold `supplier_id`, `supplier_name` and `phone`, since they are read without a check.
Json purchaseRecord(demo::World &w, qint64 id, QDate day, const Json &supplierRecord, const std::string &type,
                    const std::string &paymentStatus, const std::string &source, const Json &lines, const std::string &status,
                    Json invoice = nullptr, Json notes = nullptr) {
    Json items = Json::array();
    double total = 0;
    for (const Json &l : lines) {
        const qint64 productId = intOf(l, "product_id");
        // Null for an id outside the catalogue; the item then gets the name "-". Otherwise the
        // product name is copied, so renaming the product later leaves old purchases as they were.
        const Json *product = w.product(productId);
        const double qty = realOf(l, "qty");
        const double price = realOf(l, "price");
        items.push_back(Json{{"product_id", productId},
                             {"product_name", product ? (*product)["product_name"] : Json("-")},
                             {"qty", number(qty)},
                             {"price", price}});
        // The total uses the quantity as given, fractions included: 2.5 at 4000 adds 10000.
        total += qty * price;
    }
    Json payments = Json::array();
    // A paid purchase gets one payment over the full total; an unpaid one keeps an empty list.
    // Part payments do not occur.
    if (paymentStatus == "paid") {
        Json payment = Json::object();
        // Cash from the drawer carries no method (shown as cash); the treasury pays by transfer.
        if (source != "shift_cash") payment["payment_method"] = "transfer";
        payment["amount"] = total;
        payments.push_back(payment);
    }
    // The id at the end keeps codes of the same day apart: purchase 7 of 3 May 2024 becomes
    // PO-20240503-7.
    const std::string code = "PO-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" + std::to_string(id);
    return Json{{"purchase_id", id},
                {"purchase_code", code},
                {"purchase_type", type},
                {"status", status},
                {"supplier_id", supplierRecord["supplier_id"]},
                {"supplier_name", supplierRecord["supplier_name"]},
                {"supplier_phone", supplierRecord["phone"]},
                {"purchase_date", dayText(day)},
                {"created_at", dayText(day) + " 09:00:00"},
                {"total", total},
                {"grand_total", total},
                {"payment_status", paymentStatus},
                {"payment_source", source},
                {"invoice_number", invoice},
                {"notes", notes},
                {"items", items},
                {"payments", payments}};
}

// One input line for `purchaseRecord`, which reads exactly these three keys. The create handler
// uses it too, storing the form's `unit_cost` as `price`.
Json line(qint64 productId, double qty, double price) { return Json{{"product_id", productId}, {"qty", qty}, {"price", price}}; }

// Order matters here: suppliers come first because purchases and settlements look them up, and the
// sold lines must be collected and sorted before settlements can mark them. Seeded purchases do
// not change the stock.
void seed(DemoPurchasing &d) {
    demo::World &w = *d.world;
    // A world that already has suppliers keeps them. It must then contain the ids used below,
    // because the lookups dereference the result of `findBy` without a null test.
    if (w.suppliers.empty()) {
        w.suppliers = Json::array({
            supplier(1, "CV Sumber Rejeki", "Pak Hendra", "081234500001", "Jl. Pasar Baru No. 12\nKota Santri", 0, 1),
            supplier(2, "UD Alat Tulis Jaya", "Bu Ratna", "081234500002", "Ruko Sentosa Blok B-3", 0, 1),
            supplier(3, "Konveksi Amanah", "Pak Yusuf", "081234500003", "Jl. Tenun No. 7", 0, 1),
            supplier(4, "Toko Grosir Makmur", "Pak Agus", "081234500004", "Jl. Raya Timur No. 40", 0, 0),
            supplier(5, "Bu Ani Catering", "Bu Ani", "081355500005", "Gg. Melati No. 3", 1, 1),
            supplier(6, "UD Darto Snack", "Pak Darto", "081355500006", "Desa Sukamaju RT 02", 1, 1),
            supplier(7, "Konveksi Barokah", "Bu Siti", "081355500007", "Jl. Kauman No. 21", 1, 1),
            supplier(8, "Lebah Nusantara", "Pak Rahmat", "081355500008", "Jl. Hutan Pinus Km 4", 1, 1),
        });
    }
    // Returns a copy of the record, so nothing done with it reaches the supplier list.
    const auto bySupplier = [&w](qint64 id) { return *findBy(w.suppliers, "supplier_id", id); };
    // Stores the record and moves to the next id. The calls below pass `nextPurchaseId` while
    // building the record, which happens before this increment, so the ids run on without gaps.
    const auto add = [&w](Json record) {
        w.purchases.push_back(std::move(record));
        ++w.nextPurchaseId;
    };
    // Total 50 × 3500 + 100 × 2500 = 425000, paid from company cash, so its one payment has the
    // method "transfer".
    add(purchaseRecord(w, w.nextPurchaseId, thisMonth(6), bySupplier(1), "regular", "paid", "company_cash",
                       Json::array({line(1, 50, 3500.0), line(4, 100, 2500.0)}), "active", "INV-SR-0312"));
    // Consignment goods taken in on credit: 30 × 2000 + 40 × 1200 = 108000, with no payment
    // entries.
    add(purchaseRecord(w, w.nextPurchaseId, thisMonth(4), bySupplier(5), "consignment", "unpaid", "hutang",
                       Json::array({line(20, 30, 2000.0), line(21, 40, 1200.0)}), "active", nullptr, "Titipan mingguan"));
    add(purchaseRecord(w, w.nextPurchaseId, thisMonth(2), bySupplier(2), "regular", "unpaid", "hutang",
                       Json::array({line(7, 60, 3200.0), line(9, 100, 1500.0)}), "active"));
    // A voided purchase stays in the list and keeps its payment of 170000; only its status tells
    // it apart.
    add(purchaseRecord(w, w.nextPurchaseId, thisMonth(1), bySupplier(3), "regular", "paid", "company_cash",
                       Json::array({line(11, 10, 17000.0)}), "void", nullptr, "Dibatalkan: salah ukuran"));
    // Paid from the drawer, so this is the seeded case of a payment without `payment_method`.
    add(purchaseRecord(w, w.nextPurchaseId, thisMonth(0), bySupplier(6), "consignment", "paid", "shift_cash",
                       Json::array({line(3, 30, 5000.0)}), "active"));

    // Sold consignment lines: the lines of the world's sales that a consignor is paid for
    // (this month three consignors are owed, one was paid in full), in the order of their ids.
    for (const Json &sale : w.sales)
        for (const Json &item : sale.value("items", Json::array())) {
            // The shop's own goods carry no `consignor_id` and owe nobody anything, so they are
            // skipped.
            if (!item.contains("consignor_id")) continue;
            SoldLine l;
            l.saleItemId = intOf(item, "sale_item_id");
            l.supplierId = intOf(item, "consignor_id");
            l.product = textOf(item, "product_name");
            l.saleCode = textOf(sale, "sale_code");
            // The time of the sale stands for the time of payment.
            l.paidAt = textOf(sale, "created_at");
            l.qty = realOf(item, "qty");
            l.unitCost = realOf(item, "cost");
            d.sold.push_back(l);
        }
    std::stable_sort(d.sold.begin(), d.sold.end(), [](const SoldLine &a, const SoldLine &b) { return a.saleItemId < b.saleItemId; });
    // Settlements of this month: the honey paid (active), a catering payment voided afterwards
    // (its line open again is not modelled: the void stands in the history only).
    const auto settle = [&d, &w](qint64 supplierId, std::vector<qint64> ids, const char *method, const char *status, QDate day) {
        // Ids follow the order of the calls, not the dates; the code adds 100, so settlement 1
        // ends in -101.
        const qint64 sid = d.nextSettlementId++;
        Json items = Json::array();
        double total = 0;
        for (SoldLine &l : d.sold) {
            // Ids without a matching sold line are passed over silently; with none matching, the
            // settlement would have no items and a total of 0.
            if (std::find(ids.begin(), ids.end(), l.saleItemId) == ids.end()) continue;
            // The mark is set whatever the status, so the line of the voided settlement also stays
            // out of the summary and the open items.
            l.settlementId = sid;
            items.push_back(Json{{"sale_item_id", l.saleItemId},
                                 {"product_name_snapshot", l.product},
                                 {"qty", number(l.qty)},
                                 {"consignment_unit_cost", l.unitCost}});
            total += l.qty * l.unitCost;
        }
        const Json supplierRecord = *findBy(w.suppliers, "supplier_id", supplierId);
        d.settlements.push_back(Json{{"consignment_settlement_id", sid},
                                     {"settlement_code", "SET-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" +
                                                             std::to_string(100 + sid)},
                                     {"supplier_id", supplierId},
                                     {"supplier_name", supplierRecord["supplier_name"]},
                                     {"settlement_date", dayText(day) + " 14:30:00"},
                                     {"payment_method", method},
                                     {"status", status},
                                     {"total_amount", total},
                                     {"notes", ""}});
        d.settlementItems[sid] = items;
    };
    settle(8, {19}, "transfer", "active", thisMonth(1));
    // Created second but dated no later than the first one, which gives the settlement list a case
    // where creation order and date order differ.
    settle(5, {20}, "cash", "void", thisMonth(3));
}

// ---- suppliers and purchases ----

void installPurchases(FakeBackOffice &server, const std::shared_ptr<DemoPurchasing> &d) {
    // Returns the complete list as it stands at the request, inactive suppliers included;
    // filtering is up to the client.
    server.on("GET", "purchases/suppliers", [d](const RecordedRequest &) { return FakeReply::json(ok(d->world->suppliers)); });

    // One route for three jobs: `action` "delete" removes, a filled `supplier_id` changes, and an
    // absent or blank one creates. Saving overwrites all the editable fields, so a text field left
    // out of the form is stored empty.
    server.on("POST", "purchases/suppliers/save", [d](const RecordedRequest &r) {
        Json &suppliers = d->world->suppliers;
        if (field(r, "action") == QLatin1String("delete")) {
            const std::optional<qint64> id = wholeText(field(r, "supplier_id"));
            // `id` is part of the loop condition, so an unreadable id skips the search and ends in
            // the 404 below.
            for (auto it = suppliers.begin(); id && it != suppliers.end(); ++it)
                if (intOf(*it, "supplier_id") == *id) {
                    // Erasing invalidates the iterator, so the handler must return at once instead
                    // of going on with the loop. Purchases keep their own copy of the supplier's
                    // name.
                    suppliers.erase(it);
                    return saved("Supplier dihapus");
                }
            return refused(QStringLiteral("Supplier tidak ditemukan"), 404);
        }
        const QString name = field(r, "supplier_name").trimmed();
        if (name.isEmpty()) return refused(QStringLiteral("Nama supplier wajib diisi"));
        // Only "1" switches a flag on. An absent field counts as 0, as with an unticked box, so a
        // form that omits `is_active` makes the supplier inactive.
        const auto flag = [&r](const char *key) { return field(r, key).trimmed() == QLatin1String("1") ? 1 : 0; };
        const std::optional<QString> rawId = r.formValue(QStringLiteral("supplier_id"));
        Json *target = nullptr;
        if (rawId && !rawId->trimmed().isEmpty()) {
            const std::optional<qint64> id = wholeText(*rawId);
            // An id that is given but unreadable or unknown is refused; it must not fall through
            // to creating a new supplier.
            target = id ? findBy(suppliers, "supplier_id", *id) : nullptr;
            if (!target) return refused(QStringLiteral("Supplier tidak ditemukan"), 404);
        } else {
            // The new id is the highest present plus one: 9 after the seeded 1 to 8, and 1 for an
            // empty list.
            qint64 next = 0;
            for (const Json &s : suppliers) next = std::max(next, intOf(s, "supplier_id"));
            suppliers.push_back(Json{{"supplier_id", next + 1}});
            // The pointer is taken after the insertion, because growing the array may move its
            // records.
            target = &suppliers.back();
        }
        (*target)["supplier_name"] = name.toStdString();
        (*target)["contact_person"] = field(r, "contact_person").toStdString();
        (*target)["phone"] = field(r, "phone").toStdString();
        (*target)["address"] = field(r, "address").toStdString();
        (*target)["is_consignor"] = flag("is_consignor");
        (*target)["is_active"] = flag("is_active");
        return saved("Supplier berhasil disimpan");
    });

    server.on("GET", "purchases", [d](const RecordedRequest &r) {
        FakeReply refusal;
        const auto range = period(r, &refusal);
        if (!range) return refusal;
        const QString type = query(r, "purchase_type");
        Json rows = Json::array();
        // Newest day first; on one day, the latest recorded first.
        std::vector<const Json *> all;
        // Sorting pointers leaves the order of the world's own purchases untouched and copies no
        // records.
        for (const Json &p : d->world->purchases) all.push_back(&p);
        std::stable_sort(all.begin(), all.end(), [](const Json *a, const Json *b) {
            const QDate da = purchaseDay(*a), db = purchaseDay(*b);
            return da != db ? da > db : intOf(*a, "purchase_id") > intOf(*b, "purchase_id");
        });
        for (const Json *record : all) {
            const Json &p = *record;
            const QDate day = purchaseDay(p);
            // Both ends of the period count. A record without a readable day cannot be placed in a
            // period and is dropped.
            if (!day.isValid() || day < range->first || day > range->second) continue;
            std::string kind = textOf(p, "purchase_type");
            // The default is set before the filter, so a record without a type is also found when
            // "regular" is asked for.
            if (kind.empty()) kind = "regular";
            if (!type.isEmpty() && type.toStdString() != kind) continue;
            const Json items = p.value("items", Json::array());
            // Prefers `grand_total` and falls back to `total` for records that lack it; the detail
            // handler follows the same rule, so list and detail agree.
            const double total = p.contains("grand_total") ? realOf(p, "grand_total") : realOf(p, "total");
            // `item_count` is the number of lines, not of pieces: the first seeded purchase has
            // 150 pieces and counts 2.
            rows.push_back(Json{{"purchase_id", p["purchase_id"]},
                                {"purchase_code", p.value("purchase_code", Json("-"))},
                                {"purchase_type", kind},
                                {"status", p.value("status", Json("active"))},
                                {"supplier_name", p.value("supplier_name", Json("-"))},
                                {"purchase_date", dayText(day)},
                                {"item_count", items.size()},
                                {"grand_total", total}});
        }
        return FakeReply::json(ok(rows));
    });

    server.on("GET", "purchases/detail/*", [d](const RecordedRequest &r) {
        // The id is the last part of the path, "purchases/detail/3" giving 3. Text that is not a
        // number ends in the same 404 as an unknown id.
        const std::optional<qint64> id = wholeText(r.apiPath().section(QLatin1Char('/'), -1));
        Json *p = id ? findBy(d->world->purchases, "purchase_id", *id) : nullptr;
        if (!p) return refused(QStringLiteral("Pembelian tidak ditemukan"), 404);
        const double total = p->contains("grand_total") ? realOf(*p, "grand_total") : realOf(*p, "total");
        const Json header{{"purchase_code", (*p)["purchase_code"]},
                          {"supplier_name", p->value("supplier_name", Json("-"))},
                          {"purchase_date", dayText(purchaseDay(*p))},
                          {"status", p->value("status", Json("active"))},
                          {"grand_total", total}};
        return FakeReply::json(ok(Json{{"header", header},
                                       {"items", p->value("items", Json::array())},
                                       {"payments", p->value("payments", Json::array())}}));
    });

    // All checks come before the first change, so a refused request leaves ids, stock and
    // purchases as they were.
    server.on("POST", "purchases/create", [d](const RecordedRequest &r) {
        demo::World &w = *d->world;
        const std::optional<qint64> supplierId = wholeText(field(r, "supplier_id"));
        const Json *supplierRecord = supplierId ? findBy(w.suppliers, "supplier_id", *supplierId) : nullptr;
        if (!supplierRecord) return refused(QStringLiteral("Supplier tidak ditemukan"));
        const QDate day = dayOf(field(r, "purchase_date"));
        // Today and past days are accepted; a purchase cannot be dated ahead.
        if (!day.isValid() || day > QDate::currentDate()) return refused(QStringLiteral("Tanggal pembelian tidak valid"));
        const QString type = field(r, "purchase_type");
        const QString status = field(r, "payment_status");
        const QString source = field(r, "payment_source");
        if ((type != QLatin1String("regular") && type != QLatin1String("consignment")) ||
            (status != QLatin1String("paid") && status != QLatin1String("unpaid")) ||
            (source != QLatin1String("company_cash") && source != QLatin1String("shift_cash") && source != QLatin1String("hutang")))
            return refused(QStringLiteral("Data pembelian tidak valid"));

        // items[i][product_id|qty|unit_cost], by index.
        static const QRegularExpression itemKey(QStringLiteral(R"(^items\[(\d+)\]\[(product_id|qty|unit_cost)\]$)"));
        // Keyed by the number in the field name, so lines come out in numeric order (2 before 10)
        // whatever order the form sent them in. Gaps in the numbering do no harm.
        std::map<int, std::map<QString, QString>> items;
        for (const auto &[key, value] : r.formItems()) {
            const QRegularExpressionMatch m = itemKey.match(key);
            // Fields that do not match the pattern are ignored. If the same field is sent twice,
            // the later value replaces the earlier one.
            if (m.hasMatch()) items[m.captured(1).toInt()][m.captured(2)] = value.value_or(QString());
        }
        if (items.empty()) return refused(QStringLiteral("Item pembelian wajib diisi"));
        Json lines = Json::array();
        for (const auto &[index, item] : items) {
            // A field missing from the line is read as empty text, which fails to parse, so it is
            // refused like a malformed value.
            const std::optional<qint64> productId = wholeText(item.count(QStringLiteral("product_id")) ? item.at(QStringLiteral("product_id")) : QString());
            const std::optional<double> qty = realText(item.count(QStringLiteral("qty")) ? item.at(QStringLiteral("qty")) : QString());
            const std::optional<double> cost =
                realText(item.count(QStringLiteral("unit_cost")) ? item.at(QStringLiteral("unit_cost")) : QString());
            if (!productId || !w.product(*productId))
                return refused(QStringLiteral("Produk tidak ditemukan pada baris %1").arg(index + 1));
            if (!qty || *qty <= 0) return refused(QStringLiteral("Jumlah pada baris %1 harus lebih dari 0").arg(index + 1));
            // A price of 0 is allowed, unlike a quantity of 0.
            if (!cost || *cost < 0) return refused(QStringLiteral("Harga pada baris %1 tidak valid").arg(index + 1));
            // Repeated products stay separate lines. The stock is rounded down per line, so two
            // lines of 1.5 raise it by 1 each, 2 in total.
            lines.push_back(line(*productId, *qty, *cost));
        }
        // Keeps the difference between a field not sent (null) and one sent empty (""), which
        // `field` would lose.
        const auto optionalText = [&r](const char *key) {
            const std::optional<QString> v = r.formValue(QString::fromLatin1(key));
            return v ? Json(v->toStdString()) : Json(nullptr);
        };
        // Taken only after the checks, so refused requests do not use up numbers.
        const qint64 id = w.nextPurchaseId++;
        Json record = purchaseRecord(w, id, day, *supplierRecord, type.toStdString(), status.toStdString(),
                                     source.toStdString(), lines, "active", optionalText("invoice_number"), optionalText("notes"));
        // The goods arrive: whole quantities raise the stock.
        for (const Json &l : lines)
            if (Json *product = w.product(intOf(l, "product_id")))
                (*product)["stock"] = intOf(*product, "stock") + qint64(std::floor(realOf(l, "qty")));
        w.purchases.push_back(record);
        return saved("Pembelian berhasil disimpan", Json{{"purchase_id", id}, {"purchase_code", record["purchase_code"]}});
    });
}

// ---- consignment ----

Json openItem(const SoldLine &l) {
    // Uses the same keys as a settlement's items and adds the sale code and time, which the
    // settlement does not store.
    return Json{{"sale_item_id", l.saleItemId},
                {"product_name_snapshot", l.product},
                {"sale_code", l.saleCode},
                {"paid_at", l.paidAt},
                {"qty", number(l.qty)},
                {"consignment_unit_cost", l.unitCost}};
}

void installConsignment(FakeBackOffice &server, const std::shared_ptr<DemoPurchasing> &d) {
    server.on("GET", "purchases/consignment/summary", [d](const RecordedRequest &) {
        Json rows = Json::array();
        double all = 0;
        // Going through the supplier list gives the rows its order and its current names; the
        // lines counted are those of listed suppliers.
        for (const Json &s : d->world->suppliers) {
            const qint64 id = intOf(s, "supplier_id");
            double payable = 0, qty = 0;
            int count = 0;
            for (const SoldLine &l : d->sold) {
                if (l.supplierId != id || l.settlementId) continue;
                payable += l.qty * l.unitCost;
                qty += l.qty;
                ++count;
            }
            // A consignor with nothing open gets no row, so `total_suppliers` counts just those
            // who are owed something.
            if (count == 0) continue;
            rows.push_back(Json{{"supplier_id", id},
                                {"supplier_name", s["supplier_name"]},
                                {"total_payable", payable},
                                {"total_items", count},
                                {"total_qty", number(qty)}});
            all += payable;
        }
        return FakeReply::json(ok(Json{{"summary", rows}, {"total_payable", all}, {"total_suppliers", rows.size()}}));
    });

    server.on("GET", "purchases/consignment/open-items", [d](const RecordedRequest &r) {
        const std::optional<qint64> id = wholeText(query(r, "supplier_id"));
        // Only an unreadable id is refused. A supplier that is unknown or has nothing open gets an
        // empty list.
        if (!id) return refused(QStringLiteral("Supplier tidak valid"));
        Json items = Json::array();
        for (const SoldLine &l : d->sold)
            if (l.supplierId == *id && !l.settlementId) items.push_back(openItem(l));
        return FakeReply::json(ok(Json{{"items", items}}));
    });

    server.on("GET", "purchases/consignment/settlements", [d](const RecordedRequest &r) {
        FakeReply refusal;
        const auto range = period(r, &refusal);
        if (!range) return refusal;
        const QString status = query(r, "status");
        Json rows = Json::array();
        // Walking backwards puts the latest created first. The stable sort below keeps that order
        // for settlements with the same date and time.
        for (auto it = d->settlements.rbegin(); it != d->settlements.rend(); ++it) {
            const QDate day = dayOf(QString::fromStdString(textOf(*it, "settlement_date").substr(0, 10)));
            if (day < range->first || day > range->second) continue;
            if (!status.isEmpty() && status.toStdString() != textOf(*it, "status")) continue;
            rows.push_back(*it);
        }
        // Newest settlement date first (the dates are "yyyy-MM-dd hh:mm:ss" texts).
        std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
            // Comparing text is enough because year, month, day and time have fixed widths and run
            // from the largest unit to the smallest.
            return textOf(a, "settlement_date") > textOf(b, "settlement_date");
        });
        return FakeReply::json(ok(Json{{"settlements", rows}}));
    });

    server.on("GET", "purchases/consignment/settlements/*", [d](const RecordedRequest &r) {
        const std::optional<qint64> id = wholeText(r.apiPath().section(QLatin1Char('/'), -1));
        Json *header = id ? findBy(d->settlements, "consignment_settlement_id", *id) : nullptr;
        if (!header) return refused(QStringLiteral("Settlement tidak ditemukan"), 404);
        // Header and items are stored together when a settlement is made, so a header found here
        // has its entry in the map.
        return FakeReply::json(ok(Json{{"settlement", *header}, {"items", d->settlementItems[*id]}}));
    });

    // Works in two passes: the first checks the whole request, the second marks the lines and adds
    // up the total. Merging them could leave some lines paid by a settlement that was then
    // refused.
    server.on("POST", "purchases/consignment/settlements/create", [d](const RecordedRequest &r) {
        demo::World &w = *d->world;
        const std::optional<qint64> supplierId = wholeText(field(r, "supplier_id"));
        const Json *supplierRecord = supplierId ? findBy(w.suppliers, "supplier_id", *supplierId) : nullptr;
        // The supplier must be flagged as a consignor at this moment; knowing the id is not
        // enough.
        if (!supplierRecord || intOf(*supplierRecord, "is_consignor") != 1)
            return refused(QStringLiteral("Supplier konsinyasi tidak ditemukan"));
        std::vector<qint64> ids;
        for (const auto &[key, value] : r.formItems()) {
            // Both spellings of the repeated field are accepted, with and without the brackets.
            if (key != QLatin1String("sale_item_ids") && key != QLatin1String("sale_item_ids[]")) continue;
            const std::optional<qint64> id = wholeText(value.value_or(QString()));
            if (!id) return refused(QStringLiteral("Item penjualan tidak dikenal: %1").arg(value.value_or(QString())));
            // Dropping repeats matters: if 21 is sent twice, the line is paid once and its amount
            // enters the total once.
            if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
        }
        if (ids.empty()) return refused(QStringLiteral("Pilih minimal satu item"));
        const QDate day = dayOf(field(r, "settlement_date"));
        if (!day.isValid() || day > QDate::currentDate()) return refused(QStringLiteral("Tanggal settlement tidak valid"));
        const QString method = field(r, "payment_method");
        if (method != QLatin1String("cash") && method != QLatin1String("transfer") && method != QLatin1String("qris"))
            return refused(QStringLiteral("Metode pembayaran tidak valid"));
        // Every id must be an open item of this supplier; nothing is settled otherwise.
        for (qint64 id : ids) {
            const auto it = std::find_if(d->sold.begin(), d->sold.end(), [id](const SoldLine &l) { return l.saleItemId == id; });
            // An item of another supplier is answered like an unknown one, so one settlement
            // cannot mix consignors.
            if (it == d->sold.end() || it->supplierId != *supplierId)
                return refused(QStringLiteral("Item penjualan tidak dikenal: %1").arg(id));
            if (it->settlementId) return refused(QStringLiteral("Item sudah dibayar dalam settlement lain: %1").arg(id));
        }
        const qint64 sid = d->nextSettlementId++;
        Json items = Json::array();
        double total = 0;
        for (qint64 id : ids) {
            // The search cannot fail here, since the pass above found each id. The reference is
            // needed so that the mark lands in the shared list and not in a copy.
            SoldLine &l = *std::find_if(d->sold.begin(), d->sold.end(), [id](const SoldLine &s) { return s.saleItemId == id; });
            // From here on the line is missing from the summary and the open items, and a second
            // attempt to pay it is refused.
            l.settlementId = sid;
            items.push_back(Json{{"sale_item_id", l.saleItemId},
                                 {"product_name_snapshot", l.product},
                                 {"qty", number(l.qty)},
                                 {"consignment_unit_cost", l.unitCost}});
            total += l.qty * l.unitCost;
        }
        // Joins the day chosen in the form with the present clock time, so settlements entered for
        // the same day sort by when they were made. The supplier's name is copied and does not
        // follow a later rename.
        const Json header{{"consignment_settlement_id", sid},
                          {"settlement_code", "SET-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" +
                                                  std::to_string(100 + sid)},
                          {"supplier_id", *supplierId},
                          {"supplier_name", (*supplierRecord)["supplier_name"]},
                          {"settlement_date", dayText(day) + " " +
                                                  QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString()},
                          {"payment_method", method.toStdString()},
                          {"status", "active"},
                          {"total_amount", total},
                          {"notes", field(r, "notes").toStdString()}};
        d->settlements.push_back(header);
        d->settlementItems[sid] = items;
        // The header goes back as `data`, so the client has the new id, code and total without
        // another request.
        return saved("Settlement berhasil dibuat", header);
    });
}

} // namespace
} // namespace demo_purchasing

// The handlers share ownership of the state, which therefore lives as long as they do, after this
// function has returned. Each call makes a new state and adds the five seeded purchases to the
// world again, so call it once per world.
void installDemoPurchasing(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_purchasing;
    auto d = std::make_shared<DemoPurchasing>();
    d->world = world;
    seed(*d);
    installPurchases(server, d);
    installConsignment(server, d);
}
