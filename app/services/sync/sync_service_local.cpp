// SyncService local side: product rows from records, the local product search and
// code lookup, customer search and updates, today's card spending, and the
// table writes that the pulls use.
#include "services/sync/sync_service.h"
#include "services/sync/product_shelf.h"
#include "services/sync/store_rows.h"

#include <QThread>
#include <QtConcurrentMap>


#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// A record key from a member: a whole number (or text of digits) from 1 to 2^63-1; none
// otherwise (0, negative, fractional and out-of-range ids would overwrite or wrap).
std::optional<qint64> recordKeyOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::positiveKey(*value);
}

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

// JSON texts copied one after the other into one buffer.
struct JsonTexts {
    std::string buffer;
    std::vector<std::pair<size_t, size_t>> spans; // offset, length

    void append(std::string_view text) {
        spans.emplace_back(buffer.size(), text.size());
        buffer.append(text);
    }
};

// Decodes the texts (in parallel for long lists) and keeps the objects, in order.
std::vector<Json> decodeObjects(const JsonTexts &texts) {
    const size_t n = texts.spans.size();
    std::vector<Json> decoded(n);
    using Range = std::pair<size_t, size_t>;
    const auto decodeRange = [&](const Range &range) {
        for (size_t i = range.first; i < range.second; ++i) {
            const char *begin = texts.buffer.data() + texts.spans[i].first;
            decoded[i] = Json::parse(begin, begin + texts.spans[i].second, nullptr, false);
        }
    };
    const size_t parts = n < 2048 ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    if (parts == 1) {
        decodeRange({0, n});
    } else {
        std::vector<Range> ranges;
        for (size_t p = 0; p < parts; ++p) ranges.emplace_back(n * p / parts, n * (p + 1) / parts);
        QtConcurrent::blockingMap(ranges, decodeRange);
    }
    std::vector<Json> out;
    out.reserve(n);
    for (Json &record : decoded)
        if (record.is_object()) out.push_back(std::move(record));
    return out;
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
    const std::optional<qint64> id = recordKeyOf(record, "product_id");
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
    const std::optional<qint64> id = recordKeyOf(record, "id");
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
    const std::optional<qint64> id = recordKeyOf(record, "bump_user_id");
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

QCoro::Task<SyncService::StoreResult> SyncService::storeProducts(Json products, bool replaceAll, MetaEntries stamps) {
    if (!products.is_array()) throw std::invalid_argument("products is not a list");
    db::LocalDatabase *database = m_db.get();
    std::shared_ptr<ProductShelf> shelf = m_shelf;
    // One statement for every row, values bound from the records themselves; the list is
    // released on the worker when written.
    struct Stored {
        StoreResult result;
        qint64 tableRows = 0;
    };
    std::function<Stored(db::SqlExecutor &)> work = [database, shelf, products = std::move(products), replaceAll,
                                                     stamps](db::SqlExecutor &ex) mutable {
        StoreResult counted;
        const std::size_t count = products.size();
        bool keepShelf = false;
        std::vector<ProductShelf::Item> written;
        inTransaction(ex, [&] {
            // Kept in step when the copy is in use and matches the table (or is replaced whole).
            keepShelf = shelf->wanted() && (replaceAll || shelf->currentAt(database->productsVersion(ex)));
            if (replaceAll) ex.deleteAll(database->products());
            sync_detail::ProductRows rows(ex, database->products());
            for (const Json &element : products) {
                if (!element.is_object()) continue;
                const std::optional<sync_detail::ProductColumns> row = rows.write(element);
                if (!row) {
                    ++counted.skipped;
                    continue;
                }
                ++counted.written;
                if (keepShelf) {
                    std::optional<QString> code;
                    if (row->code) code = QString::fromUtf8(row->code->data(), qsizetype(row->code->size()));
                    written.push_back(ProductShelf::item(row->id, QString::fromUtf8(row->name.data(), qsizetype(row->name.size())),
                                                         std::move(code), row->category, element));
                }
            }
            writeMetaRows(ex, database->meta(), stamps);
        });
        if (keepShelf) shelf->apply(std::move(written), replaceAll, database->productsVersion(ex));
        // The table is counted again (only when it changed); then the list and whatever the
        // write and the count held go back, here, in one place.
        const ProductShelf::Count rows = shelf->count(ex, *database);
        giveBackAfterLargeWork(ex, std::max(count, rows.scanned ? std::size_t(rows.rows) : 0), [&products] { products = Json(); });
        return Stored{counted, rows.rows};
    };
    const Stored stored = co_await m_db->run<Stored>(std::move(work));
    setProductCount(stored.tableRows);
    rememberMeta(stamps);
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
            for (const Json &record : *records) {
                if (rows.write(record)) ++counted.written;
                else ++counted.skipped;
            }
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
                if (!element.is_object()) continue;
                const Json *id = json::member(element, "bump_user_id");
                if (!id || id->is_null()) continue; // not a staff row without its key
                if (rows.write(withoutPlainPin(element))) ++counted.written;
                else ++counted.skipped;
            }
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

QCoro::Task<std::vector<Json>> SyncService::searchLocal(QString query, std::optional<qint64> categoryId) {
    const LowerTextTest test(query.toLower());
    // The whole table is read and filtered on the worker; only the passing rows are decoded.
    std::function<std::vector<Json>(db::SqlExecutor &)> work = [test, categoryId](db::SqlExecutor &ex) {
        JsonTexts passing;
        const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %1")
                                .arg(db::quoteIdentifier(QStringLiteral("product_id")), db::quoteIdentifier(QStringLiteral("product_name")),
                                     db::quoteIdentifier(QStringLiteral("product_code")), db::quoteIdentifier(QStringLiteral("category_id")),
                                     db::quoteIdentifier(QStringLiteral("raw_json")), db::quoteIdentifier(QStringLiteral("products")));
        ex.forEachRow(sql, {}, [&](const db::StatementRow &row) {
            if (categoryId && (row.isNull(3) || row.integer(3) != *categoryId)) return true;
            if (!test.empty()) {
                const bool pass = test.contains(row.utf8View(1)) || (!row.isNull(2) && test.startsOf(row.utf8View(2)));
                if (!pass) return true;
            }
            passing.append(row.utf8View(4));
            return true;
        });
        return decodeObjects(passing);
    };
    co_return co_await m_db->run<std::vector<Json>>(std::move(work));
}

QCoro::Task<std::vector<ProductModel>> SyncService::searchLocalProducts(QString query, std::optional<qint64> categoryId) {
    const LowerTextTest test(query.toLower());
    db::LocalDatabase *database = m_db.get();
    std::shared_ptr<ProductShelf> shelf = m_shelf;
    std::function<std::vector<ProductModel>(db::SqlExecutor &)> work = [database, shelf, test, categoryId](db::SqlExecutor &ex) {
        const db::ProductsVersion version = database->productsVersion(ex);
        if (!shelf->currentAt(version)) {
            shelf->load(ex, version);
            // Reading every row filled the page cache; the copy holds what it needs.
            giveBackAfterLargeWork(ex, shelf->size());
        }
        return shelf->search(test, categoryId);
    };
    co_return co_await m_db->run<std::vector<ProductModel>>(std::move(work));
}

QCoro::Task<std::optional<Json>> SyncService::getProductByCode(QString code) {
    const QString lower = code.toLower(); // no trimming
    db::LocalDatabase *database = m_db.get();
    std::function<std::optional<Json>(db::SqlExecutor &)> work = [database, lower](db::SqlExecutor &ex) -> std::optional<Json> {
        // Ids in ascending order; a code that several products share (a duplicated barcode)
        // answers the first of them, as a lookup that fails would stop the till.
        const std::vector<qint64> ids = database->productIdsForLowerCode(ex, lower);
        if (ids.empty()) return std::nullopt;
        const std::optional<db::Product> row =
            ex.selectSingleWhere(database->products(), QStringLiteral("product_id"), QVariant::fromValue<qlonglong>(ids.front()));
        if (!row) return std::nullopt;
        std::optional<Json> record = json::parse(row->rawJson);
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
            if (json::textOf(cached, "id") == idText && kindOf(cached) == customerKind) {
                record = cached;
                break;
            }
        }
    }

    double recorded = 0;
    double baseline = 0;
    if (!record.empty() && json::textOf(record, "spent_today_date") == today) {
        recorded = json::toDouble(json::member(record, "spent_today"), 0.0);
        baseline = json::toDouble(json::firstPresent(record, {"spent_today_baseline", "server_spent_today"}), 0.0);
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
            if (kind != customerKind) continue;
            queued += json::toDouble(json::firstPresent(*payload, {"total_amount", "grand_total"}), 0.0);
        }
    }
    return std::max(recorded, baseline + queued);
}
