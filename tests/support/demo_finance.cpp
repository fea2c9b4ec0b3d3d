// Demo data of cash finance: the expense and income journals (over 50 entries each this
// month; added, changed and deleted entries stay while the demo runs), the cash book made of
// the cash sales of the demo world and the two journals, and the cashless settlements (the
// world's card sales booked since its last settlement run, and those runs).

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <memory>

#include "demo_sales.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_finance {
namespace {

// One of the two journals.
struct Journal {
    // The three keys name both the posted form fields and the stored JSON fields, which lets
    // journalPage and changeJournal serve either journal.
    const char *idKey;
    const char *nameKey;
    const char *dateKey;
    const char *savedText;
    const char *deletedText;
    Json entries = Json::array();  // oldest first
    // Only ever raised, so the id of a deleted entry is not given out again.
    qint64 nextId = 1;
};

// State shared by the finance handlers: the journals live here, while sales, customers and
// settlement runs are read from the world.
struct DemoFinance {
    DemoWorld world;
    // The texts fill Journal's first five members by position, so their order must follow the
    // struct; entries and nextId keep their defaults.
    Journal expenses{"expense_id", "expense_name", "expense_date", "Pengeluaran berhasil disimpan",
                     "Pengeluaran berhasil dihapus"};
    Journal incomes{"income_id", "income_name", "income_date", "Pemasukan berhasil disimpan",
                    "Pemasukan berhasil dihapus"};
};

// Leaves `data` out when it is null, as after a delete.
Json ok(const char *message, Json data = nullptr) {
    Json out{{"success", true}, {"status", "success"}, {"message", message}};
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
}

// Returns a finished reply, with 422 for bad input unless the caller passes another status, such
// as 404 for an unknown entry.
FakeReply refused(const char *message, int status = 422) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message}}, status);
}

// The day of a time stamp ("yyyy-MM-dd ..." or "yyyy-MM-dd").
QString dayOf(const Json &value) { return json::text(value).left(10); }

// Both ends are inclusive and a missing or empty one is open, so the same day in both selects just
// that day. Text comparison works because days are written yyyy-MM-dd.
bool inPeriod(const QString &day, const RecordedRequest &r) {
    const QString from = r.queryValue(QStringLiteral("start_date")).value_or(QString());
    const QString to = r.queryValue(QStringLiteral("end_date")).value_or(QString());
    if (!from.isEmpty() && day < from) return false;
    if (!to.isEmpty() && day > to) return false;
    return true;
}

// A day of the current month, spread over the days up to today.
QDate monthDay(int i) {
    const QDate today = QDate::currentDate();
    // The remainder keeps the day between 1 and today: on the 10th, i = 9 gives day 10 and i = 10
    // starts again at day 1.
    return QDate(today.year(), today.month(), 1 + i % today.day());
}

// Fills both journals through nextId, so entries added later continue the numbering.
void seedJournals(DemoFinance &f) {
    struct Item {
        const char *name;
        const char *category;
        double amount;
    };
    const Item expenseItems[] = {
        {"Listrik Kantin", "Listrik", 450000}, {"Air PDAM", "Air", 120000},       {"Gaji Kasir Harian", "Gaji", 150000},
        {"Plastik Kemasan", "Operasional", 35000}, {"Sewa Etalase", "Sewa", 250000}, {"Pembelian Gas LPG", "Pembelian", 66000},
        {"Kebersihan", "Operasional", 40000},  {"Fotokopi Nota", "Lainnya", 15000},  {"Servis Kulkas", "Operasional", 175000},
    };
    // Seven rounds of the nine items. At the default page size of 50 this makes a second page of
    // 13 when the whole month is shown.
    for (int i = 0; i < 63; ++i) {
        const Item &it = expenseItems[i % 9];
        Json e = Json::object();
        e["expense_id"] = f.expenses.nextId++;
        e["expense_name"] = std::string(it.name) + " #" + std::to_string(i + 1);
        e["category"] = it.category;
        e["expense_date"] = monthDay(i).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        // Varies the amount between rounds: i = 0 gives 450000 for the first item, and i = 9 gives
        // it 450000 + 4 * 1000 = 454000.
        e["amount"] = it.amount + (i % 5) * 1000.0;
        e["notes"] = i % 4 == 0 ? "Nota terlampir" : "";
        e["user_id"] = 10;
        f.expenses.entries.push_back(e);
    }
    const Item incomeItems[] = {
        {"Hibah Yayasan", "hibah", 1000000},       {"Titipan Kue Bu Sari", "titipan", 85000},
        {"Denda Keterlambatan CV Maju", "denda", 50000}, {"Setoran Modal Koperasi", "modal_awal", 2000000},
        {"Sewa Tempat Bazar", "lainnya", 150000},
    };
    // 56 entries also exceed one default page, leaving 6 for the second.
    for (int i = 0; i < 56; ++i) {
        const Item &it = incomeItems[i % 5];
        Json e = Json::object();
        e["income_id"] = f.incomes.nextId++;
        e["income_name"] = std::string(it.name) + " #" + std::to_string(i + 1);
        e["category"] = it.category;
        // The offset of 3 starts incomes on another day than expenses: on the 10th, the first
        // income falls on day 4.
        e["income_date"] = monthDay(i + 3).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        e["amount"] = it.amount;
        e["notes"] = "";
        e["user_id"] = 10;
        f.incomes.entries.push_back(e);
    }
}

// The entries of a journal in a period, newest first, paged.
Json journalPage(const Journal &j, const RecordedRequest &r) {
    Json rows = Json::array();
    // Walks backwards so that, after the stable sort, entries of the same day stay newest first.
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it)
        if (inPeriod(dayOf((*it)[j.dateKey]), r)) rows.push_back(*it);
    // Insertion order is not date order, since seeded days wrap around and a save may carry any
    // valid date.
    std::stable_sort(rows.begin(), rows.end(), [&j](const Json &a, const Json &b) {
        return json::text(a[j.dateKey]) > json::text(b[j.dateKey]);
    });
    // Zero, negative or unreadable values become 1, which also protects the division below.
    const int perPage = std::max(1, r.queryValue(QStringLiteral("per_page")).value_or(QStringLiteral("50")).toInt());
    const int total = int(rows.size());
    // Rounds up: 63 rows at 50 per page give (63 + 49) / 50 = 2. An empty result still reports one
    // page.
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    const int page = std::max(1, r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt());
    Json items = Json::array();
    // Page 2 of 63 rows runs from index 50 to 62. A page past the end starts beyond `total` and
    // returns no items.
    for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i) items.push_back(rows[size_t(i)]);
    return Json{{"items", items}, {"page", page}, {"per_page", perPage}, {"total", total}, {"last_page", lastPage}};
}

// A save or a delete of a journal entry.
FakeReply changeJournal(Journal &j, const RecordedRequest &r) {
    // Only "delete" is singled out; any other action, or none, is handled as a save.
    const QString action = r.formValue(QStringLiteral("action")).value_or(QString());
    // For a save, a missing or empty id means a new entry; a filled one must match an existing
    // entry.
    const std::optional<QString> idText = r.formValue(QString::fromLatin1(j.idKey));
    if (action == QLatin1String("delete")) {
        for (auto it = j.entries.begin(); it != j.entries.end(); ++it) {
            if (json::textOf(*it, j.idKey) != idText.value_or(QString())) continue;
            // Erasing invalidates the iterator, so the function returns without continuing the
            // loop.
            j.entries.erase(it);
            return FakeReply::json(ok(j.deletedText));
        }
        return refused("Data tidak ditemukan", 404);
    }
    const QString name = r.formValue(QString::fromLatin1(j.nameKey)).value_or(QString()).trimmed();
    const double amount = r.formValue(QStringLiteral("amount")).value_or(QString()).toDouble();
    const QString day = r.formValue(QString::fromLatin1(j.dateKey)).value_or(QString());
    // All checks come before an entry is created or changed, so a refused save leaves the journal
    // as it was and uses up no id.
    if (name.isEmpty()) return refused("Nama wajib diisi");
    // Written as a negation so that NaN is refused too; unreadable text converts to 0 and is
    // refused as well.
    if (!(amount > 0)) return refused("Jumlah harus lebih dari 0");
    // Sorting and period filters compare dates as text, so they depend on this exact format.
    if (!QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid()) return refused("Tanggal tidak valid");

    Json *entry = nullptr;
    if (idText && !idText->isEmpty()) {
        for (Json &e : j.entries)
            if (json::textOf(e, j.idKey) == *idText) entry = &e;
        if (!entry) return refused("Data tidak ditemukan", 404);
    } else {
        Json fresh = Json::object();
        fresh[j.idKey] = j.nextId++;
        j.entries.push_back(fresh);
        // Taken after push_back, because the pointer must refer to the stored element and not to
        // `fresh`.
        entry = &j.entries.back();
    }
    (*entry)[j.nameKey] = name.toStdString();
    (*entry)["category"] = r.formValue(QStringLiteral("category")).value_or(QStringLiteral("Lainnya")).toStdString();
    (*entry)[j.dateKey] = day.toStdString();
    (*entry)["amount"] = amount;
    (*entry)["notes"] = r.formValue(QStringLiteral("notes")).value_or(QString()).toStdString();
    (*entry)["user_id"] = r.formValue(QStringLiteral("user_id")).value_or(QString()).toStdString();
    // Returns the id so that the client learns the one given to a new entry.
    return FakeReply::json(ok(j.savedText, Json{{j.idKey, (*entry)[j.idKey]}}));
}

// Returns a pointer into world.customers, valid only while that list is unchanged, or null when
// the sale names no known customer.
const Json *customerOf(const demo::World &world, const Json &sale) {
    const QString id = json::textOf(sale, "customer_id");
    for (const Json &c : world.customers)
        if (!id.isEmpty() && json::textOf(c, "id") == id) return &c;
    return nullptr;
}

} // namespace
} // namespace demo_finance

// Seeds the journals once, at installation, then registers the routes. The handlers share one
// DemoFinance, so a posted change shows in the next journal or cash book request.
void installDemoFinance(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_finance;
    auto demo = std::make_shared<DemoFinance>();
    demo->world = world;
    seedJournals(*demo);

    server.on("GET", "finance/expenses", [demo](const RecordedRequest &r) {
        return FakeReply::json(ok("OK", journalPage(demo->expenses, r)));
    });
    server.on("GET", "finance/incomes", [demo](const RecordedRequest &r) {
        return FakeReply::json(ok("OK", journalPage(demo->incomes, r)));
    });
    server.on("POST", "finance/expenses", [demo](const RecordedRequest &r) { return changeJournal(demo->expenses, r); });
    server.on("POST", "finance/incomes", [demo](const RecordedRequest &r) { return changeJournal(demo->incomes, r); });

    // Rebuilt from sales and journals on each request, with no stored balance, so it follows every
    // edit and delete.
    server.on("GET", "finance/cashbook", [demo](const RecordedRequest &r) {
        // Keeps the time text next to the row so that sorting needs no lookup in the JSON.
        struct Entry {
            QString at;
            Json row;
        };
        std::vector<Entry> rows;
        for (const Json &sale : demo->world->sales) {
            if (!demo::isCashSale(sale) || !inPeriod(dayOf(sale["created_at"]), r)) continue;
            rows.push_back({json::textOf(sale, "created_at"),
                            Json{{"event_date", sale["created_at"]},
                                 {"description", "Penjualan tunai"},
                                 {"reference_code", sale.value("sale_code", Json(""))},
                                 {"cash_in", sale.value("total", Json(0.0))},
                                 {"cash_out", 0.0}}});
        }
        // The prefix keeps references apart, since both journals count from 1: income 4 is INC-4
        // and expense 4 is EXP-4.
        for (const Json &e : demo->incomes.entries) {
            if (!inPeriod(dayOf(e["income_date"]), r)) continue;
            rows.push_back({json::text(e["income_date"]),
                            Json{{"event_date", e["income_date"]},
                                 {"description", e["income_name"]},
                                 {"reference_code", "INC-" + std::to_string(e["income_id"].get<qint64>())},
                                 {"cash_in", e["amount"]},
                                 {"cash_out", 0.0}}});
        }
        for (const Json &e : demo->expenses.entries) {
            if (!inPeriod(dayOf(e["expense_date"]), r)) continue;
            rows.push_back({json::text(e["expense_date"]),
                            Json{{"event_date", e["expense_date"]},
                                 {"description", e["expense_name"]},
                                 {"reference_code", "EXP-" + std::to_string(e["expense_id"].get<qint64>())},
                                 {"cash_in", 0.0},
                                 {"cash_out", e["amount"]}}});
        }
        // A bare date sorts before the same date with a time, so a day's journal entries precede
        // its sales. On equal text the stable sort keeps incomes ahead of expenses.
        std::stable_sort(rows.begin(), rows.end(), [](const Entry &a, const Entry &b) { return a.at < b.at; });
        Json entries = Json::array();
        // The sums cover only the rows of the chosen period; no earlier balance is carried in.
        // With 500000 in and 185000 out, net_cash is 315000.
        double in = 0, out = 0;
        for (const Entry &e : rows) {
            in += json::doubleOf(e.row, "cash_in");
            out += json::doubleOf(e.row, "cash_out");
            entries.push_back(e.row);
        }
        return FakeReply::json(ok("OK", Json{{"entries", entries},
                                             {"summary", Json{{"cash_in", in}, {"cash_out", out}, {"net_cash", in - out}}}}));
    });

    // The period applies to the sale day for pending rows and to the settlement day for past runs,
    // so one request can show a run without the sales it covered.
    server.on("GET", "settlements/cashless", [demo](const RecordedRequest &r) {
        Json pending = Json::array();
        for (const Json &sale : demo->world->sales) {
            if (!demo::awaitsSettlement(*demo->world, sale) || !inPeriod(dayOf(sale["created_at"]), r)) continue;
            // May be null; the row then shows "-" as the name and "santri" as the type.
            const Json *customer = customerOf(*demo->world, sale);
            pending.push_back(Json{{"sale_code", sale.value("sale_code", Json(""))},
                                   {"customer_name_snapshot", customer ? (*customer)["name"] : Json("-")},
                                   {"settlement_type", customer ? (*customer)["owner_type"] : Json("santri")},
                                   {"paid_at", sale["created_at"]},
                                   {"amount", sale.value("total", Json(0.0))}});
        }
        Json history = Json::array();
        // Walks backwards, so the run stored last is listed first.
        for (auto s = demo->world->cashlessSettlements.rbegin(); s != demo->world->cashlessSettlements.rend(); ++s)
            if (inPeriod(dayOf((*s)["settled_at"]), r)) history.push_back(*s);
        return FakeReply::json(ok("OK", Json{{"pending", pending}, {"history", history}}));
    });
}
