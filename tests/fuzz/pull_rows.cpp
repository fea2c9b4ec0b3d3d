// The rows of the pulls, from a reply to what is written to SQLite: the reply (the input after
// its first byte) is read as the whole-reply parser reads a reply (texts bounded), and the records of its lists
// (data.products, data.customers, data.staff) are written through the row writers the pulls use
// (sync_detail::ProductRows, CustomerRows, StaffRows) and, as a second opinion, through a typed
// insert of each record's companion (SyncService::productRow and its siblings): the tables must
// come out the same, and every stored record must read back as the record (the staff's without
// its plain PIN). The products go a third way too, as the streamed pull takes them: parsed by
// json::ListStream in pieces, made into rows on the pool (PreparedProducts), staged in the
// scratch table and written in one go; the table must again be the same.

#include "fuzz_support.h"

#include "core/database/local_database.h"
#include "core/json.h"
#include "core/json_stream.h"
#include "services/sync/prepared_products.h"
#include "services/sync/store_rows.h"
#include "services/sync/sync_service.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

namespace {

// One database for the whole run; every input's writes are rolled back. It is closed and its
// folder removed while the application object still exists (the replay program ends it), or
// at exit (a fuzz run's lives to the end).
QTemporaryDir *g_folder = nullptr;
db::LocalDatabase *g_database = nullptr;

void closeDatabase() {
    delete g_database; // finishes the worker's jobs and closes the file
    g_database = nullptr;
    delete g_folder;
    g_folder = nullptr;
}

db::LocalDatabase &database() {
    if (!g_database) {
        g_folder = new QTemporaryDir;
        g_database = new db::LocalDatabase(g_folder->filePath(QStringLiteral("fuzz.db")));
        qAddPostRoutine(closeDatabase);
        std::atexit(closeDatabase);
    }
    return *g_database;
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

Json asReceived(const Json &record) { return record; }

// The rows a pull's row writer (Writer) makes of the records of `list` (each as `stored` makes
// it) against a typed insert of each record's companion (`companion`): the tables must be the
// same, and every stored record must read back as the last record of its key (a later record of
// a key replaces the earlier row). Gives the table.
template <class Writer, class Table, class Row = typename Table::Row>
std::vector<Row> checkRows(const Json &list, const Table &table, std::optional<typename Table::Companion> (*companion)(const Json &),
                           Json (*stored)(const Json &), const char *key, qint64 Row::*id, QString Row::*rawJson) {
    std::function<std::vector<Row>(db::SqlExecutor &)> typed = [&](db::SqlExecutor &ex) {
        for (const Json &record : list)
            if (const auto row = companion(record)) ex.insertOnConflictUpdate(table, *row);
        return ex.selectAll(table);
    };
    std::function<std::vector<Row>(db::SqlExecutor &)> written = [&](db::SqlExecutor &ex) {
        Writer rows(ex, table);
        for (const Json &record : list)
            if (record.is_object()) rows.write(stored(record));
        return ex.selectAll(table);
    };
    const std::vector<Row> expected = rolledBack(std::move(typed));
    fuzz::check(rolledBack(std::move(written)) == expected, "a pull's rows differ from those of a typed insert");

    std::map<qint64, const Json *> last;
    for (const Json &record : list) {
        const Json *value = json::member(record, key);
        if (const auto k = value && !value->is_null() ? json::positiveKey(*value) : std::nullopt) last[*k] = &record;
    }
    fuzz::check(expected.size() == last.size(), "the table holds another number of rows than the reply has keys");
    for (const Row &row : expected) {
        const auto it = last.find(row.*id);
        fuzz::check(it != last.end(), "a row has a key the reply does not have");
        const std::optional<Json> back = json::parse(row.*rawJson);
        fuzz::check(back && *back == stored(*it->second), "a stored record does not read back as the record");
        fuzz::check(fuzz::allBounded(*back), "a stored record holds a text past the bound");
    }
    return expected;
}

// ---------------------------------------------------------------- products

// The streamed pull's way: pieces, rows made per batch on the pool, staged batch by batch
// into the scratch table on the worker, then written in one go.
std::optional<std::vector<db::Product>> streamedProducts(const QByteArray &text, uint8_t selector) {
    std::mutex mutex;
    std::vector<std::shared_ptr<sync_detail::PreparedProducts>> batches;
    const bool shelfItems = selector & 1;
    json::ListStream::Sink sink;
    sink.onListStart = [&] {
        std::lock_guard lock(mutex);
        batches.clear();
    };
    sink.prepare = [shelfItems](std::vector<Json> &&batch) -> std::any {
        auto piece = std::make_shared<sync_detail::PreparedProducts>();
        piece->add(std::move(batch), shelfItems);
        return piece;
    };
    sink.onBatch = [&](std::any &&batch) {
        std::lock_guard lock(mutex);
        batches.push_back(std::any_cast<std::shared_ptr<sync_detail::PreparedProducts>>(std::move(batch)));
    };
    auto stream = std::make_shared<json::ListStream>(std::vector<std::string>{"data", "products"}, std::move(sink),
                                                     1 + (selector >> 1) % 8);
    const qsizetype piece = 1 + (selector >> 4) * 37;
    for (qsizetype at = 0; at < text.size(); at += piece) stream->feed(text.mid(at, piece));
    stream->finish();
    const std::optional<Json> rest = QCoro::waitFor(stream->result());
    if (!rest || !listOf(*rest, "products") || !stream->listFound()) return std::nullopt; // the pull refuses it

    // Staged outside the transaction, as the pull stages them while the reply arrives.
    auto prepared = std::make_shared<sync_detail::PreparedList>();
    std::function<bool(db::SqlExecutor &)> stage = [prepared, batches](db::SqlExecutor &ex) {
        for (const auto &batch : batches) prepared->append(ex, database().products(), batch);
        return true;
    };
    QCoro::waitFor(database().run<bool>(std::move(stage)));
    if (shelfItems && prepared->hasShelfItems()) {
        const std::vector<sync_detail::ProductShelf::Item> items = prepared->takeShelfItems();
        fuzz::check(items.size() == prepared->rowCount(), "the shelf got another number of items than rows");
    }
    std::function<std::vector<db::Product>(db::SqlExecutor &)> work = [prepared](db::SqlExecutor &ex) {
        prepared->write(ex, database().products());
        return ex.selectAll(database().products());
    };
    const std::vector<db::Product> out = rolledBack(std::move(work));
    std::function<bool(db::SqlExecutor &)> drop = [prepared](db::SqlExecutor &ex) {
        prepared->clear(ex);
        return true;
    };
    QCoro::waitFor(database().run<bool>(std::move(drop)));
    return out;
}

void checkProducts(const Json &list, const QByteArray &text, uint8_t selector) {
    const std::vector<db::Product> rows = checkRows<sync_detail::ProductRows>(
        list, database().products(), SyncService::productRow, asReceived, "product_id", &db::Product::productId, &db::Product::rawJson);
    const std::optional<std::vector<db::Product>> streamed = streamedProducts(text, selector);
    fuzz::check(streamed.has_value(), "the streamed pull refused a reply the whole-reply parser reads");
    fuzz::check(*streamed == rows, "the streamed pull's product rows differ from the whole reply's");
}

// ---------------------------------------------------------------- customers and staff

void checkCustomers(const Json &list) {
    checkRows<sync_detail::CustomerRows>(list, database().customers(), SyncService::customerRow, asReceived, "id",
                                         &db::Customer::customerId, &db::Customer::rawJson);
}

void checkStaff(const Json &list) {
    const std::vector<db::StaffData> rows =
        checkRows<sync_detail::StaffRows>(list, database().staff(), SyncService::staffRow, SyncService::withoutPlainPin,
                                          "bump_user_id", &db::StaffData::bumpUserId, &db::StaffData::rawJson);
    for (const db::StaffData &row : rows) fuzz::check(row.pin.isEmpty(), "a staff row keeps a PIN");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzz::ensureApplication();
    const uint8_t selector = data[0];
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    const std::optional<Json> reply = json::parse(text, nullptr, json::Texts::Bounded);
    if (!reply) return 0;
    if (const Json *products = listOf(*reply, "products")) checkProducts(*products, text, selector);
    if (const Json *customers = listOf(*reply, "customers")) checkCustomers(*customers);
    if (const Json *staff = listOf(*reply, "staff")) checkStaff(*staff);
    return 0;
}
