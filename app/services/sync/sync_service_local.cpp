// SyncService local side: product rows from records, the local product search and
// code lookup, customer search and updates, today's card spending, and the
// table writes that the pulls use.
#include "services/sync/sync_service.h"
#include "core/utils/trace.h"
#include "services/card_payment_rules.h"
#include "services/sync/prepared_products.h"
#include "services/sync/product_shelf.h"
#include "services/sync/store_rows.h"



#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// A whole-number member within the 64-bit range; none otherwise.
std::optional<qint64> wholeOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::strictInt(*value);
}

// Text of a member, none when absent or null.
std::optional<QString> optionalText(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::text(*value);
}

QString lowerText(const Json &record, const char *key) { return json::textOf(record, key).toLower(); }

// The member as it is, null when absent (so two absent values compare equal).
Json valueOrNull(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    return value ? *value : Json(nullptr);
}

// The kind of a customer: owner_type, else type, else "santri".
QString kindOf(const Json &record) {
    const Json *kind = json::firstPresent(record, {"owner_type", "type"});
    return kind ? json::text(*kind) : QStringLiteral("santri");
}

using sync_detail::LowerTextTest;
using sync_detail::ProductShelf;

// Runs `work` between BEGIN and COMMIT; a failure rolls everything back.
template <class Work>
void inTransaction(db::SqlExecutor &ex, Work &&work) {
    ex.execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        ex.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        ex.rollbackQuietly();
        throw;
    }
}

} // namespace

// ---------------------------------------------------------------- rows from records

std::optional<db::ProductsCompanion> SyncService::productRow(const Json &record) {
    const std::optional<qint64> id = sync_detail::keyOf(record, "product_id");
    if (!id) return std::nullopt;
    db::ProductsCompanion row;
    row.productId = *id;
    row.productName = json::textOf(record, "product_name");
    row.productCode = optionalText(record, "product_code");
    row.categoryId = wholeOf(record, "category_id");
    row.rawJson = json::dump(record);
    return row;
}

std::optional<db::CustomersCompanion> SyncService::customerRow(const Json &record) {
    const std::optional<qint64> id = sync_detail::keyOf(record, "id");
    if (!id) return std::nullopt;
    db::CustomersCompanion row;
    row.customerId = *id;
    row.customerName = json::textOf(record, "name");
    row.rawJson = json::dump(record);
    return row;
}

Json SyncService::withoutPlainPin(const Json &staffRecord) {
    Json copy = staffRecord;
    if (copy.is_object()) copy.erase("pin");
    return copy;
}

std::optional<db::StaffCompanion> SyncService::staffRow(const Json &record) {
    const std::optional<qint64> id = sync_detail::keyOf(record, "bump_user_id");
    if (!id) return std::nullopt;
    db::StaffCompanion row;
    row.bumpUserId = *id;
    row.username = json::textOf(record, "username");
    // A plain PIN is never stored: offline checks use the bcrypt verifiers only.
    row.pin = QString();
    row.rawJson = json::dump(withoutPlainPin(record));
    return row;
}

// ---------------------------------------------------------------- table writes of the pulls

struct SyncService::ProductWrite {
    db::LocalDatabase *database = nullptr;
    ProductShelf *shelf = nullptr;
    bool replaceAll = false;
    const MetaEntries *stamps = nullptr;
    std::size_t elements = 0; // the size of the work, for giving memory back
    // Whether the list held elements, and whether any of them makes a row: a list of
    // elements none of which does is refused whole (nothing of the table changes).
    bool received = false;
    bool anyUsable = false;
    bool traced = false;      // the streamed pull's trace marks
    // Writes the rows and counts them; fills `items` (the shelf's items of the written rows,
    // in order) when given one, and gives false when it cannot (the shelf then loads again).
    std::function<bool(sync_detail::ProductRows &rows, StoreResult &counted, std::vector<ProductShelf::Item> *items)> writeRows;
    // Frees the work's transient data; owns what it frees (it runs after the write's job).
    std::function<void(db::SqlExecutor &)> dropTransient;
};

SyncService::ProductsWritten SyncService::writeProducts(db::SqlExecutor &ex, ProductWrite &write) {
    db::LocalDatabase &database = *write.database;
    ProductShelf &shelf = *write.shelf;
    StoreResult counted;
    bool keepShelf = false;
    std::vector<ProductShelf::Item> items;
    if (write.received && !write.anyUsable) {
        counted.skipped = int(std::min<std::size_t>(write.elements, INT_MAX));
        counted.nothingUsable = true;
    } else {
        if (write.traced) trace::mark("pull: transaction begins");
        inTransaction(ex, [&] {
            // Kept in step when the copy is in use and matches the table (or is replaced whole).
            keepShelf = shelf.wanted() && (write.replaceAll || shelf.currentAt(database.productsVersion(ex)));
            if (write.replaceAll) ex.deleteAll(database.products());
            sync_detail::ProductRows rows(ex, database.products());
            keepShelf = write.writeRows(rows, counted, keepShelf ? &items : nullptr) && keepShelf;
            writeMetaRows(ex, database.meta(), *write.stamps);
            if (write.traced) trace::mark("pull: rows written, committing");
        });
        if (write.traced) trace::mark(QStringLiteral("pull: committed, %1 rows").arg(counted.written));
    }
    if (keepShelf) shelf.apply(std::move(items), write.replaceAll, database.productsVersion(ex));
    // The table is counted again (only when it changed); then the list and whatever the
    // write and the count held go back, in one place: in a job of its own right after this
    // one, so that the caller has its answer first.
    const ProductShelf::Count rows = shelf.count(ex, database);
    const std::size_t size = std::max(write.elements, rows.scanned ? std::size_t(rows.rows) : 0);
    database.runDetached([size, drop = std::move(write.dropTransient)](db::SqlExecutor &later) {
        giveBackAfterLargeWork(later, size, [&] {
            if (drop) drop(later);
        });
    });
    return ProductsWritten{counted, rows.rows};
}

QCoro::Task<SyncService::StoreResult> SyncService::storeProducts(Json products, bool replaceAll, MetaEntries stamps) {
    if (!products.is_array()) throw std::invalid_argument("products is not a list");
    db::LocalDatabase *database = m_db.get();
    std::shared_ptr<ProductShelf> shelf = m_shelf;
    // One statement for every row, values bound from the records themselves; the list is
    // released on the worker when written.
    auto list = std::make_shared<Json>(std::move(products));
    std::function<ProductsWritten(db::SqlExecutor &)> work = [database, shelf, list, replaceAll, stamps](db::SqlExecutor &ex) {
        const Json &products = *list;
        ProductWrite write;
        write.database = database;
        write.shelf = shelf.get();
        write.replaceAll = replaceAll;
        write.stamps = &stamps;
        write.elements = products.size();
        write.received = !products.empty();
        write.anyUsable = std::any_of(products.begin(), products.end(), [](const Json &element) {
            return element.is_object() && sync_detail::keyOf(element, "product_id");
        });
        write.writeRows = [&products](sync_detail::ProductRows &rows, StoreResult &counted, std::vector<ProductShelf::Item> *items) {
            std::unordered_set<qint64> stored; // a key sent twice is one row
            for (const Json &element : products) {
                const std::optional<sync_detail::ProductColumns> row =
                    element.is_object() ? rows.write(element) : std::nullopt;
                if (!row) {
                    ++counted.skipped;
                    continue;
                }
                if (stored.insert(row->id).second) ++counted.written;
                if (items) {
                    std::optional<QString> code;
                    if (row->code) code = QString::fromUtf8(row->code->data(), qsizetype(row->code->size()));
                    items->push_back(ProductShelf::item(row->id, QString::fromUtf8(row->name.data(), qsizetype(row->name.size())),
                                                        std::move(code), row->category, element, row->rawJson));
                }
            }
            return true;
        };
        write.dropTransient = [list](db::SqlExecutor &) { *list = Json(); };
        return writeProducts(ex, write);
    };
    const ProductsWritten stored = co_await m_db->run<ProductsWritten>(std::move(work));
    setProductCount(stored.tableRows);
    if (!stored.result.nothingUsable) rememberMeta(stamps);
    co_return stored.result;
}

SyncService::StartedProductWrite SyncService::startPreparedProducts(db::LocalDatabase *database,
                                                                    std::shared_ptr<ProductShelf> shelf,
                                                                    std::shared_ptr<sync_detail::PreparedList> prepared,
                                                                    bool replaceAll, MetaEntries stamps) {
    std::function<ProductsWritten(db::SqlExecutor &)> work = [database, shelf, prepared, replaceAll, stamps](db::SqlExecutor &ex) {
        ProductWrite write;
        write.database = database;
        write.shelf = shelf.get();
        write.replaceAll = replaceAll;
        write.stamps = &stamps;
        write.elements = prepared->rowCount();
        write.received = prepared->elementCount() > 0;
        write.anyUsable = prepared->rowCount() > 0;
        write.traced = trace::enabled();
        if (write.traced)
            trace::mark(QStringLiteral("pull: records built, %1 rows (last batch done at %2, %3 ms of the worker's processor)")
                            .arg(prepared->rowCount())
                            .arg(prepared->lastBatchAtMs(), 0, 'f', 3)
                            .arg(prepared->stagingMs(), 0, 'f', 1));
        write.writeRows = [&ex, &prepared, database](sync_detail::ProductRows &, StoreResult &counted,
                                                     std::vector<ProductShelf::Item> *items) {
            counted.written = int(std::min<std::size_t>(prepared->write(ex, database->products()), INT_MAX));
            counted.skipped = prepared->skipped();
            if (!items || !prepared->hasShelfItems()) return false;
            *items = prepared->takeShelfItems();
            return true;
        };
        write.dropTransient = [prepared](db::SqlExecutor &later) { prepared->clear(later); };
        return writeProducts(ex, write);
    };
    return database->start<ProductsWritten>(std::move(work));
}

QCoro::Task<SyncService::StoreResult> SyncService::finishPreparedProducts(StartedProductWrite started, MetaEntries stamps) {
    const ProductsWritten stored = co_await db::LocalDatabase::finish<ProductsWritten>(std::move(started));
    setProductCount(stored.tableRows);
    if (!stored.result.nothingUsable) rememberMeta(stamps);
    co_return stored.result;
}

QCoro::Task<SyncService::StoreResult> SyncService::storeCustomers(std::vector<Json> customers, MetaEntries stamps) {
    const db::CustomersTable *table = &m_db->customers();
    const db::MetaTable *meta = &m_db->meta();
    auto records = std::make_shared<std::vector<Json>>(std::move(customers));
    std::function<StoreResult(db::SqlExecutor &)> work = [table, meta, records, stamps](db::SqlExecutor &ex) {
        StoreResult counted;
        inTransaction(ex, [&] {
            ex.deleteAll(*table);
            sync_detail::CustomerRows rows(ex, *table);
            for (const Json &record : *records)
                if (!rows.write(record)) ++counted.skipped;
            // The table was emptied first: what it holds now is what this list stored (a
            // key sent twice is one row).
            counted.written = int(ex.queryInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db::quoteIdentifier(table->tableName()))));
            writeMetaRows(ex, *meta, stamps);
        });
        // The records stay: they become the customer cache.
        giveBackAfterLargeWork(ex, records->size());
        return counted;
    };
    const StoreResult result = co_await m_db->run<StoreResult>(std::move(work));
    rememberMeta(stamps);
    // The cache it replaces is freed on the worker, not here.
    auto previous = std::make_shared<std::vector<Json>>(std::move(m_customerCache));
    m_customerCache = std::move(*records);
    m_hasCustomerCache = !m_customerCache.empty();
    std::function<void(db::SqlExecutor &)> drop = [previous](db::SqlExecutor &) mutable { previous->clear(); };
    (void)m_db->run(std::move(drop));
    co_return result;
}

QCoro::Task<SyncService::StoreResult> SyncService::storeStaff(Json staff, MetaEntries stamps) {
    if (!staff.is_array()) throw std::invalid_argument("staff is not a list");
    const db::StaffTable *table = &m_db->staff();
    const db::MetaTable *meta = &m_db->meta();
    auto result = std::make_shared<StoreResult>();
    auto cache = std::make_shared<std::vector<Json>>();
    const bool received = !staff.empty();
    // Rows and cache entries are built on the database's worker, off the event loop.
    std::function<void(db::SqlExecutor &)> work = [table, meta, staff = std::move(staff), result, cache,
                                                   stamps](db::SqlExecutor &ex) mutable {
        for (const Json &element : staff)
            if (element.is_object()) cache->push_back(withoutPlainPin(element));
        StoreResult counted;
        inTransaction(ex, [&] {
            ex.deleteAll(*table);
            sync_detail::StaffRows rows(ex, *table);
            for (const Json &element : staff) {
                // Not a staff row: no object, or no usable key.
                if (!element.is_object() || !rows.write(withoutPlainPin(element))) ++counted.skipped;
            }
            // The table was emptied first: what it holds now is what this list stored.
            counted.written = int(ex.queryInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db::quoteIdentifier(table->tableName()))));
            writeMetaRows(ex, *meta, stamps);
        });
        *result = counted;
        giveBackAfterLargeWork(ex, staff.size(), [&staff] { staff = Json(); });
    };
    co_await m_db->run(std::move(work));
    rememberMeta(stamps);
    m_staffCache = std::move(*cache);
    m_hasStaffCache = received;
    co_return *result;
}

// ---------------------------------------------------------------- product cache writes

QCoro::Task<int> SyncService::cacheProductsFromApi(Json products) {
    const StoreResult result = co_await storeProducts(std::move(products), false);
    co_return result.written;
}

QCoro::Task<> SyncService::cacheProductFromApi(Json product) {
    // Written like a list of one (which also keeps the terminal's copy in step).
    Json list = Json::array();
    list.push_back(std::move(product));
    co_await storeProducts(std::move(list), false);
}

// ---------------------------------------------------------------- local product search

QCoro::Task<LocalRecords> SyncService::searchLocal(QString query, std::optional<qint64> categoryId) {
    const LowerTextTest test(query.toLower());
    std::shared_ptr<ProductShelf> shelf = m_shelf;
    std::function<std::vector<QByteArray>(db::SqlExecutor &)> work = [this, shelf, test, categoryId](db::SqlExecutor &ex) {
        shelfAtCurrentVersion(ex);
        return shelf->searchStored(test, categoryId);
    };
    std::vector<QByteArray> texts = co_await m_db->run<std::vector<QByteArray>>(std::move(work));
    co_return LocalRecords(std::move(texts));
}

void SyncService::shelfAtCurrentVersion(db::SqlExecutor &ex) {
    const db::ProductsVersion version = m_db->productsVersion(ex);
    if (m_shelf->currentAt(version)) return;
    m_shelf->load(ex, version);
    // Reading every row filled the page cache; the copy holds what it needs.
    giveBackAfterLargeWork(ex, m_shelf->size());
}

QCoro::Task<std::vector<ProductModel>> SyncService::searchLocalProducts(QString query, std::optional<qint64> categoryId) {
    const LowerTextTest test(query.toLower());
    std::shared_ptr<ProductShelf> shelf = m_shelf;
    std::function<std::vector<ProductModel>(db::SqlExecutor &)> work = [this, shelf, test, categoryId](db::SqlExecutor &ex) {
        shelfAtCurrentVersion(ex);
        return shelf->search(test, categoryId);
    };
    co_return co_await m_db->run<std::vector<ProductModel>>(std::move(work));
}

QCoro::Task<std::optional<Json>> SyncService::getProductByCode(QString code) {
    db::LocalDatabase *database = m_db.get();
    std::function<std::optional<Json>(db::SqlExecutor &)> work = [database, code](db::SqlExecutor &ex) -> std::optional<Json> {
        // Ids in ascending order (no trimming of the code).
        const std::vector<qint64> ids = database->productIdsForLowerCode(ex, code.toLower());
        std::vector<db::Product> rows;
        for (const qint64 id : ids)
            if (std::optional<db::Product> row = ex.selectSingleWhere(database->products(), QStringLiteral("product_id"),
                                                                         QVariant::fromValue<qlonglong>(id)))
                rows.push_back(std::move(*row));
        // The code exactly as typed wins (a code that several products share, a duplicated
        // barcode, answers the first of them, as a lookup that fails would stop the till); one
        // that differs in letter case alone is taken only when no other product's does.
        const product_values::CodeChoice choice = product_values::chooseByCode(
            rows, [](const db::Product &row) { return row.productCode.value_or(QString()); }, code);
        if (choice.ambiguous) throw std::runtime_error(product_values::ambiguousCodeMessage(code).toStdString());
        if (!choice.index) return std::nullopt;
        std::optional<Json> record = json::parse(rows[size_t(*choice.index)].rawJson);
        if (!record || !record->is_object()) return std::nullopt;
        return record;
    };
    co_return co_await m_db->run<std::optional<Json>>(std::move(work));
}

// ---------------------------------------------------------------- customers

std::vector<Json> SyncService::searchLocalCustomers(const QString &query) const {
    std::vector<Json> out;
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return out;
    for (const Json &record : m_customerCache) {
        if (lowerText(record, "name").contains(needle) || lowerText(record, "rfid_number") == needle ||
            lowerText(record, "identity_number").contains(needle)) {
            out.push_back(record);
            if (out.size() == 10) break;
        }
    }
    return out;
}

QCoro::Task<> SyncService::putCustomer(Json customer) {
    const Json id = valueOrNull(customer, "id");
    const Json ownerType = valueOrNull(customer, "owner_type");
    auto it = std::find_if(m_customerCache.begin(), m_customerCache.end(), [&](const Json &cached) {
        return valueOrNull(cached, "id") == id && valueOrNull(cached, "owner_type") == ownerType;
    });
    if (it != m_customerCache.end()) *it = customer;
    else m_customerCache.push_back(customer);
    m_hasCustomerCache = true;
    // A record without a whole-number id stays in memory only (no row under a made-up key).
    if (std::optional<db::CustomersCompanion> row = customerRow(customer))
        co_await m_db->insertOnConflictUpdate(m_db->customers(), *row);
}

double SyncService::getLocalCustomerSpentToday(const Json &customerId, const Json &customer, const QString &customerKind) const {
    const QString today = todayText();
    const QString idText = json::text(customerId);

    Json record = customer.is_object() ? customer : Json::object();
    if (record.empty() && !idText.isEmpty()) {
        for (const Json &cached : m_customerCache) {
            if (json::textOf(cached, "id") == idText && sameCustomerKind(kindOf(cached), customerKind)) {
                record = cached;
                break;
            }
        }
    }

    double recorded = 0;
    double baseline = 0;
    const SpendingDay day = record.empty() ? SpendingDay::None : spendingDayOf(record, now().date());
    // A day of spending that stands but cannot be read hides how much was spent: unknown.
    if (day == SpendingDay::Unreadable) return std::nan("");
    if (day == SpendingDay::Today) {
        // Read as the card's other figures are: one that stands but does not read is unknown,
        // and so is the answer (the card rules refuse to decide on it).
        const CardFigure spent = cardFigure(record, "spent_today");
        const CardFigure base = cardFigure(json::firstPresent(record, {"spent_today_baseline", "server_spent_today"}));
        if (spent.unreadable() || base.unreadable()) return std::nan("");
        recorded = spent.valueOr(0.0);
        baseline = base.valueOr(0.0);
    }

    // Unsent card sales of today for this customer. Without an id nothing can be
    // attributed (sales without a customer would otherwise all count).
    double queued = 0;
    if (!idText.isEmpty()) {
        for (const Json &entry : m_outboxCache) {
            const QString status = json::textOf(entry, "sync_status");
            if (status != QLatin1String("pending") && status != QLatin1String("failed") && status != QLatin1String("conflict"))
                continue;
            if (!json::textOf(entry, "created_at").startsWith(today)) continue;
            const Json *payload = json::member(entry, "payload");
            if (!payload || !payload->is_object()) continue;
            if (json::textOf(*payload, "customer_id") != idText) continue;
            const Json *type = json::member(*payload, "customer_type");
            const QString kind = (type && !type->is_null()) ? json::text(*type) : QStringLiteral("santri");
            if (!sameCustomerKind(kind, customerKind)) continue;
            queued += json::toDouble(json::firstPresent(*payload, {"total_amount", "grand_total"}), 0.0);
        }
    }
    return std::max(recorded, baseline + queued);
}
