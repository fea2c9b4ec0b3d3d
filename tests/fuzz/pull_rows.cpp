// The rows of the pulls, from a reply to what is written to SQLite: the reply (the input after
// its first byte) is read as the whole-reply parser reads it, and the records of its lists
// (data.products, data.customers, data.staff) are written through the row writers the pulls use
// (sync_detail::ProductRows, CustomerRows, StaffRows) and, as a second opinion, through a typed
// insert of each record's companion (SyncService::productRow and its siblings): the tables must
// come out the same, and every stored record must read back as the record (the staff's without
// its plain PIN). The products go a third way too, as the streamed pull takes them: parsed by
// json::ListStream in pieces, made into rows on the pool (PreparedProducts) and written in one
// go; the table must again be the same.

#include "fuzz_support.h"

#include "core/database/local_database.h"
#include "core/json.h"
#include "core/json_stream.h"
#include "services/sync/prepared_products.h"
#include "services/sync/store_rows.h"
#include "services/sync/sync_service.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <exception>
#include <map>
#include <mutex>

namespace {

// One database for the whole run; every input's writes are rolled back.
db::LocalDatabase &database() {
    static QTemporaryDir *folder = new QTemporaryDir;
    static db::LocalDatabase *db = new db::LocalDatabase(folder->filePath(QStringLiteral("fuzz.db")));
    return *db;
}

// Runs `work` on the database's worker inside a transaction that is rolled back, and gives
// what it made; a failure ends the input as a fault.
template <class R>
R rolledBack(std::function<R(db::SqlExecutor &)> work) {
    std::function<std::pair<std::optional<R>, QString>(db::SqlExecutor &)> job = [work](db::SqlExecutor &ex) {
        std::pair<std::optional<R>, QString> out;
        ex.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            out.first = work(ex);
        } catch (const std::exception &e) {
            out.second = QString::fromUtf8(e.what());
        }
        ex.rollbackQuietly();
        return out;
    };
    const auto [value, error] = QCoro::waitFor(database().run<std::pair<std::optional<R>, QString>>(std::move(job)));
    if (!value) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        fuzz::fail("a row write failed");
    }
    return *value;
}

// The list under data.<key> when it is one (as the pulls take it); none otherwise.
const Json *listOf(const Json &reply, const char *key) {
    const Json *data = json::member(reply, "data");
    const Json *list = data ? json::member(*data, key) : nullptr;
    return list && list->is_array() ? list : nullptr;
}

// Every stored record reads back as the last record of its key (a later record of a key
// replaces the earlier row), made by `stored` from the reply's record.
template <class Row>
void checkStored(const std::vector<Row> &rows, const Json &list, const char *key, qint64 Row::*id, QString Row::*rawJson,
                 Json (*stored)(const Json &)) {
    std::map<qint64, const Json *> last;
    for (const Json &record : list) {
        const Json *value = json::member(record, key);
        if (const auto k = value && !value->is_null() ? json::positiveKey(*value) : std::nullopt) last[*k] = &record;
    }
    fuzz::check(rows.size() == last.size(), "the table holds another number of rows than the reply has keys");
    for (const Row &row : rows) {
        const auto it = last.find(row.*id);
        fuzz::check(it != last.end(), "a row has a key the reply does not have");
        const std::optional<Json> back = json::parse(row.*rawJson);
        fuzz::check(back && *back == stored(*it->second), "a stored record does not read back as the record");
    }
}

Json asReceived(const Json &record) { return record; }

// ---------------------------------------------------------------- products

std::vector<db::Product> typedProducts(const Json &list) {
    std::function<std::vector<db::Product>(db::SqlExecutor &)> work = [&list](db::SqlExecutor &ex) {
        const db::ProductsTable &table = database().products();
        for (const Json &record : list) {
            if (!record.is_object()) continue;
            if (const auto row = SyncService::productRow(record)) ex.insertOnConflictUpdate(table, *row);
        }
        return ex.selectAll(table);
    };
    return rolledBack(std::move(work));
}

std::vector<db::Product> writtenProducts(const Json &list) {
    std::function<std::vector<db::Product>(db::SqlExecutor &)> work = [&list](db::SqlExecutor &ex) {
        sync_detail::ProductRows rows(ex, database().products());
        for (const Json &record : list) {
            if (!record.is_object()) continue;
            const std::optional<sync_detail::ProductColumns> written = rows.write(record);
            fuzz::check(written.has_value() == SyncService::productRow(record).has_value(),
                        "the row writer and the typed insert disagree on whether a product has a key");
        }
        return ex.selectAll(database().products());
    };
    return rolledBack(std::move(work));
}

// The streamed pull's way: pieces, rows made per batch on the pool, written in one go.
std::optional<std::vector<db::Product>> streamedProducts(const QByteArray &text, uint8_t selector) {
    std::mutex mutex;
    auto prepared = std::make_shared<sync_detail::PreparedList>();
    const bool shelfItems = selector & 1;
    json::ListStream::Sink sink;
    sink.onListStart = [&] {
        std::lock_guard lock(mutex);
        prepared->clear();
    };
    sink.prepare = [shelfItems](std::vector<Json> &&batch) -> std::any {
        auto piece = std::make_shared<sync_detail::PreparedProducts>();
        piece->add(std::move(batch), shelfItems);
        return piece;
    };
    sink.onBatch = [&](std::any &&batch) {
        std::lock_guard lock(mutex);
        prepared->append(std::any_cast<std::shared_ptr<sync_detail::PreparedProducts>>(std::move(batch)));
    };
    auto stream = std::make_shared<json::ListStream>(std::vector<std::string>{"data", "products"}, std::move(sink),
                                                     1 + (selector >> 1) % 8);
    const qsizetype piece = 1 + (selector >> 4) * 37;
    for (qsizetype at = 0; at < text.size(); at += piece) stream->feed(text.mid(at, piece));
    stream->finish();
    const std::optional<Json> rest = QCoro::waitFor(stream->result());
    if (!rest || !listOf(*rest, "products") || !stream->listFound()) return std::nullopt; // the pull refuses it
    std::lock_guard lock(mutex);
    if (shelfItems && prepared->hasShelfItems()) {
        const std::vector<sync_detail::ProductShelf::Item> items = prepared->takeShelfItems();
        fuzz::check(items.size() == prepared->rowCount(), "the shelf got another number of items than rows");
    }
    std::function<std::vector<db::Product>(db::SqlExecutor &)> work = [prepared](db::SqlExecutor &ex) {
        sync_detail::ProductRows rows(ex, database().products());
        prepared->write(rows);
        return ex.selectAll(database().products());
    };
    return rolledBack(std::move(work));
}

void checkProducts(const Json &list, const QByteArray &text, uint8_t selector) {
    const std::vector<db::Product> typed = typedProducts(list);
    fuzz::check(writtenProducts(list) == typed, "the product rows differ from those of a typed insert");
    checkStored(typed, list, "product_id", &db::Product::productId, &db::Product::rawJson, asReceived);
    const std::optional<std::vector<db::Product>> streamed = streamedProducts(text, selector);
    fuzz::check(streamed.has_value(), "the streamed pull refused a reply the whole-reply parser reads");
    fuzz::check(*streamed == typed, "the streamed pull's product rows differ from the whole reply's");
}

// ---------------------------------------------------------------- customers and staff

void checkCustomers(const Json &list) {
    std::function<std::vector<db::Customer>(db::SqlExecutor &)> typed = [&list](db::SqlExecutor &ex) {
        for (const Json &record : list)
            if (const auto row = SyncService::customerRow(record)) ex.insertOnConflictUpdate(database().customers(), *row);
        return ex.selectAll(database().customers());
    };
    std::function<std::vector<db::Customer>(db::SqlExecutor &)> written = [&list](db::SqlExecutor &ex) {
        sync_detail::CustomerRows rows(ex, database().customers());
        for (const Json &record : list)
            if (record.is_object()) rows.write(record);
        return ex.selectAll(database().customers());
    };
    const std::vector<db::Customer> expected = rolledBack(std::move(typed));
    fuzz::check(rolledBack(std::move(written)) == expected, "the customer rows differ from those of a typed insert");
    checkStored(expected, list, "id", &db::Customer::customerId, &db::Customer::rawJson, asReceived);
}

void checkStaff(const Json &list) {
    std::function<std::vector<db::StaffData>(db::SqlExecutor &)> typed = [&list](db::SqlExecutor &ex) {
        for (const Json &record : list)
            if (const auto row = SyncService::staffRow(record)) ex.insertOnConflictUpdate(database().staff(), *row);
        return ex.selectAll(database().staff());
    };
    std::function<std::vector<db::StaffData>(db::SqlExecutor &)> written = [&list](db::SqlExecutor &ex) {
        sync_detail::StaffRows rows(ex, database().staff());
        for (const Json &record : list)
            if (record.is_object()) rows.write(SyncService::withoutPlainPin(record));
        return ex.selectAll(database().staff());
    };
    const std::vector<db::StaffData> expected = rolledBack(std::move(typed));
    fuzz::check(rolledBack(std::move(written)) == expected, "the staff rows differ from those of a typed insert");
    for (const db::StaffData &row : expected) fuzz::check(row.pin.isEmpty(), "a staff row keeps a PIN");
    checkStored(expected, list, "bump_user_id", &db::StaffData::bumpUserId, &db::StaffData::rawJson, SyncService::withoutPlainPin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzz::ensureApplication();
    const uint8_t selector = data[0];
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    const std::optional<Json> reply = json::parse(text);
    if (!reply) return 0;
    if (const Json *products = listOf(*reply, "products")) checkProducts(*products, text, selector);
    if (const Json *customers = listOf(*reply, "customers")) checkCustomers(*customers);
    if (const Json *staff = listOf(*reply, "staff")) checkStaff(*staff);
    return 0;
}
