// Demo data of master data over the demo world: the managed product list (search, category,
// page and limit over the one catalogue the terminal sells from), product saves and deletes,
// categories, branches (shared with inventory), promotions and staff (the sign-in users and
// their roles), each changed in memory while the demo runs.

#include <QDate>
#include <algorithm>
#include <cmath>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_master {
namespace {

using demo::ok;

// What master data adds to the demo world.
struct DemoMaster {
    // Handlers reach products, categories, branches and accounts through this handle, so an edit
    // made by one request is seen by the next one.
    DemoWorld world;
    // Promotions are held here and not in the world.
    Json promos = Json::array();
    // Id for the next new promotion. It only counts up, so the id of a deleted promotion is not
    // handed out again, unlike the ids nextId() gives.
    int nextPromoId = 1;
};

// A field that is absent and one that is sent empty both come back as an empty string. Callers
// that must tell them apart, such as the promotion dates, call formValue() themselves.
QString field(const RecordedRequest &r, const char *key) { return r.formValue(QString::fromLatin1(key)).value_or(QString()); }
std::string fieldText(const RecordedRequest &r, const char *key) { return field(r, key).toStdString(); }
// Text that is not a whole number becomes 0: " 12 " gives 12, while "12.5", "abc" and a missing
// field give 0. The save handlers rely on this, since an id of 0 means a new record there.
qint64 fieldInt(const RecordedRequest &r, const char *key) { return field(r, key).trimmed().toLongLong(); }
// Reads the number with a decimal point, whatever the system locale: "1500.50" gives 1500.5, while
// "1500,50" cannot be parsed and gives 0.
double fieldReal(const RecordedRequest &r, const char *key) { return field(r, key).trimmed().toDouble(); }

// The fallback covers a missing parameter as well as an unreadable one, because an empty string
// also fails toInt(). A number that parses is returned as it is, so range limits are the caller's
// job.
int queryInt(const RecordedRequest &r, const char *key, int fallback) {
    bool good = false;
    const int value = r.queryValue(QString::fromLatin1(key)).value_or(QString()).toInt(&good);
    return good ? value : fallback;
}

FakeReply saved(const char *message) {
    return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", message}});
}
// The default 422 is for input that breaks a rule; handlers pass 404 when the id matches no
// record.
FakeReply refused(const char *message, int status = 422) {
    return FakeReply::json(Json{{"success", false}, {"status", "error"}, {"message", message}}, status);
}

// Gives an empty string when the key is missing or holds null or a number, so callers can compare
// records without checking types first.
QString textOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Gives 0 when the key is missing or its value is not an integer, such as the null or text an id
// field might hold. Real ids must therefore start at 1.
qint64 idOf(const Json &record, const char *key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// One above the highest id in the list: ids 1, 2 and 5 give 6, and an empty list gives 1. If the
// record with the highest id is deleted, its number is given out again.
qint64 nextId(const Json &list, const char *key) {
    qint64 top = 0;
    for (const Json &r : list) top = std::max(top, idOf(r, key));
    return top + 1;
}

// The pointer leads into the list itself, so writing through it changes the stored record. It must
// not be used after the list has grown or lost an element, as either can move the records.
Json *findBy(Json &list, const char *key, qint64 id) {
    for (Json &r : list)
        if (idOf(r, key) == id) return &r;
    return nullptr;
}

// Removes the first match and leaves at once, because erase() makes the loop's iterator invalid.
// An id that is not found changes nothing; handlers check for that beforehand to answer 404.
void eraseBy(Json &list, const char *key, qint64 id) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (idOf(*it, key) == id) {
            list.erase(it);
            return;
        }
}

// Empty when no category has this id; the product save turns that into a null category name.
std::string categoryName(const demo::World &w, qint64 id) {
    for (const Json &c : w.categories)
        if (idOf(c, "category_id") == id) return textOf(c, "category_name").toStdString();
    return {};
}

// The discount value comes in as Json so that a whole number such as 10 is stored as an integer
// and not as 10.0. The amounts for minimum purchase and maximum discount are stored as reals.
Json promo(int id, const char *name, const char *code, const char *type, Json value, double minPurchase,
           double maxDiscount, int usageLimit, const QDate &start, const QDate &end, int active) {
    Json p = Json::object();
    p["promo_id"] = id;
    p["promo_name"] = name;
    p["promo_code"] = code;
    p["discount_type"] = type;
    p["discount_value"] = value;
    p["min_purchase"] = minPurchase;
    p["max_discount"] = maxDiscount;
    p["usage_limit"] = usageLimit;
    p["start_date"] = start.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    p["end_date"] = end.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    p["is_active"] = active;
    return p;
}

// The staff list: every sign-in user with its role code.
Json staffList(const demo::World &w) {
    Json out = Json::array();
    for (const auto &[username, account] : w.accounts) {
        const Json &u = account.user;
        Json s = Json::object();
        // The user's "user_id" is published under another key, "bump_user_id", which is also the
        // field the staff save reads the id from.
        s["bump_user_id"] = u.value("user_id", Json(0));
        s["full_name"] = u.value("full_name", Json(""));
        s["username"] = username;
        // Accounts hold the role as a title such as "Kasir". Lower case turns it into the code
        // "kasir", the form that the roles list offers and the staff save accepts.
        s["role"] = QString::fromStdString(u.value("role", std::string())).toLower().toStdString();
        s["is_active"] = u.value("is_active", Json(1));
        out.push_back(s);
    }
    // The accounts are walked in the order of their container, so the list is sorted to give a
    // fixed order by id. The comparison reads the key with [] on a const record, which needs it to
    // exist; the loop above sets it on each one.
    std::sort(out.begin(), out.end(), [](const Json &a, const Json &b) { return a["bump_user_id"] < b["bump_user_id"]; });
    return out;
}

// Unknown codes and an empty one fall back to "Kasir", in line with the staff save, which gives
// them the cashier permissions.
const char *roleTitle(const QString &code) {
    if (code == QLatin1String("admin")) return "Admin";
    if (code == QLatin1String("manager")) return "Manager";
    return "Kasir";
}

void installProducts(FakeBackOffice &server, const std::shared_ptr<DemoMaster> &demo) {
    server.on("GET", "products/categories", [demo](const RecordedRequest &) { return FakeReply::json(ok(demo->world->categories)); });

    server.on("GET", "products", [demo](const RecordedRequest &r) {
        const QString search = r.queryValue(QStringLiteral("search")).value_or(QString()).trimmed().toLower();
        // A missing, unreadable, zero or negative category means no category filter.
        const qint64 categoryId = queryInt(r, "category_id", 0);
        const int page = std::max(1, queryInt(r, "page", 1));
        // Values outside the range are pulled to its edge: 0 becomes 1 and 500 becomes 200, while
        // a missing limit becomes 20.
        const int limit = std::clamp(queryInt(r, "limit", 20), 1, 200);
        Json matching = Json::array();
        for (const Json &p : demo->world->products) {
            if (categoryId > 0 && idOf(p, "category_id") != categoryId) continue;
            // The search is a case-insensitive substring match on name or code; one of the two is
            // enough. The search text was already put in lower case above.
            if (!search.isEmpty() && !textOf(p, "product_name").toLower().contains(search) &&
                !textOf(p, "product_code").toLower().contains(search))
                continue;
            matching.push_back(p);
        }
        Json rows = Json::array();
        // Page 3 with a limit of 20 starts at index 40, so 45 matches give 5 rows. A page past the
        // end gives an empty list, not an error. The factors are widened before multiplying so
        // that a high page number does not overflow int.
        for (size_t i = size_t(page - 1) * size_t(limit); i < matching.size() && rows.size() < size_t(limit); ++i)
            rows.push_back(matching[i]);
        Json reply = ok(rows);
        // Counts the matches before paging, so a client can work out the number of pages from it.
        reply["total"] = matching.size();
        return FakeReply::json(reply);
    });

    server.on("POST", "products/save", [demo](const RecordedRequest &r) {
        demo::World &w = *demo->world;
        const qint64 id = fieldInt(r, "product_id");
        if (field(r, "action") == QLatin1String("delete")) {
            if (!w.product(id)) return refused("Produk tidak ditemukan", 404);
            eraseBy(w.products, "product_id", id);
            return saved("Produk dihapus");
        }
        const std::string name = field(r, "product_name").trimmed().toStdString();
        const std::string code = field(r, "product_code").trimmed().toStdString();
        if (name.empty() || code.empty()) return refused("Nama dan kode produk wajib diisi");
        // The product's own record is skipped, so saving it with its code unchanged is accepted.
        // For a new product the id is 0 and each stored code counts. The comparison is exact,
        // including upper and lower case.
        for (const Json &p : w.products)
            if (textOf(p, "product_code").toStdString() == code && idOf(p, "product_id") != id)
                return refused("Kode produk sudah dipakai produk lain");
        // A positive id means an update and must exist; zero or less means a new product.
        Json *existing = id > 0 ? w.product(id) : nullptr;
        if (id > 0 && !existing) return refused("Produk tidak ditemukan", 404);
        const qint64 categoryId = fieldInt(r, "category_id");
        // An update starts from a copy of the stored record, so fields that are not assigned below
        // keep their values, the product id among them. The stored record changes only when the
        // finished copy is written back.
        Json p = existing ? *existing : demo::product(int(nextId(w.products, "product_id")), "", "", 0, 0, 0, 0, "");
        p["product_name"] = name;
        p["product_code"] = code;
        p["purchase_price"] = fieldReal(r, "purchase_price");
        p["selling_price"] = fieldReal(r, "selling_price");
        p["stock"] = fieldInt(r, "stock");
        p["min_stock"] = fieldInt(r, "min_stock");
        p["category_id"] = categoryId;
        // Products carry a copy of the category name beside the id. It is looked up here and
        // refreshed when a category is renamed; both places must stay in step.
        const std::string category = categoryName(w, categoryId);
        p["category_name"] = category.empty() ? Json(nullptr) : Json(category);
        p["shelf_location"] = fieldText(r, "shelf_location");
        p["description"] = fieldText(r, "description");
        // Only the value 1 counts as active; a missing or unreadable field switches the product
        // off.
        p["is_active"] = fieldInt(r, "is_active") == 1 ? 1 : 0;
        p["product_type"] = field(r, "product_type").isEmpty() ? std::string("regular") : fieldText(r, "product_type");
        if (existing) *existing = p;
        else w.products.push_back(p);
        // Returns the id too, since for a new product the client cannot know which one was chosen.
        return FakeReply::json(Json{{"success", true}, {"status", "success"}, {"message", "Produk disimpan"},
                                    {"data", Json{{"product_id", p["product_id"]}}}});
    });

    server.on("POST", "products/categories/save", [demo](const RecordedRequest &r) {
        demo::World &w = *demo->world;
        const QString action = field(r, "action");
        const qint64 id = fieldInt(r, "category_id");
        if (action == QLatin1String("delete")) {
            if (!findBy(w.categories, "category_id", id)) return refused("Kategori tidak ditemukan", 404);
            // A category still in use is refused, so that no product is left pointing at an id
            // that no longer exists.
            for (const Json &p : w.products)
                if (idOf(p, "category_id") == id) return refused("Kategori masih dipakai produk");
            eraseBy(w.categories, "category_id", id);
            return saved("Kategori dihapus");
        }
        const std::string name = field(r, "category_name").trimmed().toStdString();
        if (name.empty()) return refused("Nama kategori wajib diisi");
        const int active = fieldInt(r, "is_active") == 1 ? 1 : 0;
        // Only "create" adds a record. Any other action apart from "delete" is handled as an
        // update and needs an existing id.
        if (action == QLatin1String("create")) {
            w.categories.push_back(Json{{"category_id", nextId(w.categories, "category_id")}, {"category_name", name},
                                        {"is_active", active}});
            return saved("Kategori ditambahkan");
        }
        Json *c = findBy(w.categories, "category_id", id);
        if (!c) return refused("Kategori tidak ditemukan", 404);
        (*c)["category_name"] = name;
        (*c)["is_active"] = active;
        // Brings the name copies held by the products up to date; without this the product list
        // would go on showing the old name.
        for (Json &p : w.products)
            if (idOf(p, "category_id") == id) p["category_name"] = name;
        return saved("Kategori diperbarui");
    });
}

void installBranches(FakeBackOffice &server, const std::shared_ptr<DemoMaster> &demo) {
    server.on("GET", "branches", [demo](const RecordedRequest &) { return FakeReply::json(ok(demo->world->branches)); });

    server.on("POST", "branches/save", [demo](const RecordedRequest &r) {
        demo::World &w = *demo->world;
        const QString action = field(r, "action");
        const qint64 id = fieldInt(r, "branch_id");
        if (action == QLatin1String("delete")) {
            if (!w.branch(id)) return refused("Cabang tidak ditemukan", 404);
            // The branch with id 1 is the head office and stays, whatever else is deleted.
            if (id == 1) return refused("Cabang pusat tidak dapat dihapus");
            eraseBy(w.branches, "branch_id", id);
            return saved("Cabang dihapus");
        }
        const std::string name = field(r, "branch_name").trimmed().toStdString();
        if (name.empty()) return refused("Nama cabang wajib diisi");
        // The record is built from the form alone and replaces the stored one whole on an update.
        // A field added to branches elsewhere has to be set here too, or an edit drops it. Product
        // saves differ: they start from the stored record.
        Json b = Json::object();
        b["branch_id"] = action == QLatin1String("create") ? nextId(w.branches, "branch_id") : id;
        b["branch_name"] = name;
        b["branch_code"] = fieldText(r, "branch_code");
        b["address"] = fieldText(r, "address");
        b["is_active"] = fieldInt(r, "is_active") == 1 ? 1 : 0;
        if (action == QLatin1String("create")) {
            w.branches.push_back(b);
            return saved("Cabang ditambahkan");
        }
        // The id is checked before anything is written, so an update with an unknown id leaves the
        // list as it was.
        Json *existing = w.branch(id);
        if (!existing) return refused("Cabang tidak ditemukan", 404);
        *existing = b;
        return saved("Cabang diperbarui");
    });
}

void installPromos(FakeBackOffice &server, const std::shared_ptr<DemoMaster> &demo) {
    // The sample periods are counted from the day the server starts, so the mix stays the same on
    // any date: two promotions are running, one ended 30 days ago though still marked active, and
    // one starts in 5 days and is inactive. The dates do not move while the server runs.
    const QDate today = QDate::currentDate();
    demo->promos = Json::array({
        promo(1, "Diskon Awal Bulan", "HEMAT10", "percentage", 10, 20000.0, 15000.0, 100, today.addDays(-3), today.addDays(25), 1),
        promo(2, "Potongan Seragam", "SERAGAM", "fixed", 10000, 100000.0, 10000.0, 50, today.addDays(-10), today.addDays(50), 1),
        promo(3, "Promo Ramadhan", "RAMADHAN", "percentage", 15, 50000.0, 25000.0, 200, today.addDays(-90), today.addDays(-30), 1),
        promo(4, "Cashback Alat Tulis", "ATK5K", "fixed", 5000, 30000.0, 5000.0, 0, today.addDays(5), today.addDays(40), 0),
    });
    // Must be above the highest id in the list just set, which is 4; adding a sample promotion
    // means raising it.
    demo->nextPromoId = 5;

    server.on("GET", "products/promos", [demo](const RecordedRequest &) { return FakeReply::json(ok(demo->promos)); });

    server.on("POST", "products/promos/save", [demo](const RecordedRequest &r) {
        const qint64 id = fieldInt(r, "promo_id");
        if (field(r, "action") == QLatin1String("delete")) {
            if (!findBy(demo->promos, "promo_id", id)) return refused("Promo tidak ditemukan", 404);
            eraseBy(demo->promos, "promo_id", id);
            return saved("Promo dihapus");
        }
        const std::string name = fieldText(r, "promo_name");
        if (QString::fromStdString(name).trimmed().isEmpty()) return refused("Nama promo wajib diisi");
        const QString type = field(r, "discount_type");
        const double value = fieldReal(r, "discount_value");
        // The ceiling applies to percentages only: 100 passes and 100.5 is refused, while a fixed
        // discount of 10000 is an amount and is not limited here.
        if (type == QLatin1String("percentage") && value > 100) return refused("Persentase diskon maksimal 100");
        const std::optional<QString> start = r.formValue(QStringLiteral("start_date"));
        const std::optional<QString> end = r.formValue(QStringLiteral("end_date"));
        // The dates are compared as text, which matches calendar order for the yyyy-MM-dd form:
        // "2025-02-01" sorts before "2025-03-01". Equal dates pass, giving a promotion of one day.
        // With only one date given there is nothing to compare.
        if (start && end && *end < *start) return refused("Tanggal selesai sebelum tanggal mulai");
        Json *existing = id > 0 ? findBy(demo->promos, "promo_id", id) : nullptr;
        if (id > 0 && !existing) return refused("Promo tidak ditemukan", 404);
        Json p = Json::object();
        // The counter moves only for a new promotion, and only after the checks above, so a
        // refused save uses up no id.
        p["promo_id"] = existing ? id : qint64(demo->nextPromoId++);
        p["promo_name"] = name;
        p["promo_code"] = fieldText(r, "promo_code");
        p["discount_type"] = type.toStdString();
        // Whole amounts are kept whole, as the back-office's own records are.
        p["discount_value"] = value == std::floor(value) ? Json(qint64(value)) : Json(value);
        p["min_purchase"] = fieldReal(r, "min_purchase");
        p["max_discount"] = fieldReal(r, "max_discount");
        p["usage_limit"] = fieldInt(r, "usage_limit");
        // No value from the form is stored as null, while a date sent empty stays an empty string.
        p["start_date"] = start ? Json(start->toStdString()) : Json(nullptr);
        p["end_date"] = end ? Json(end->toStdString()) : Json(nullptr);
        p["is_active"] = fieldInt(r, "is_active") == 1 ? 1 : 0;
        if (existing) *existing = p;
        else demo->promos.push_back(p);
        return saved("Promo disimpan");
    });
}

void installStaff(FakeBackOffice &server, const std::shared_ptr<DemoMaster> &demo) {
    // The staff list goes out inside an object under "items", whereas categories, branches,
    // promotions and roles are passed on as plain arrays.
    server.on("GET", "staff", [demo](const RecordedRequest &) {
        return FakeReply::json(ok(Json{{"items", staffList(*demo->world)}}));
    });
    server.on("GET", "roles", [](const RecordedRequest &) {
        return FakeReply::json(ok(Json::array({Json{{"role_code", "admin"}, {"role_name", "Admin"}},
                                               Json{{"role_code", "manager"}, {"role_name", "Manager"}},
                                               Json{{"role_code", "kasir"}, {"role_name", "Kasir"}}})));
    });

    server.on("POST", "staff/save", [demo](const RecordedRequest &r) {
        demo::World &w = *demo->world;
        const QString action = field(r, "action");
        const qint64 id = fieldInt(r, "bump_user_id");
        // Points at the entry inside the accounts, or is null for a new member of staff or an
        // unknown id. It stops being valid once that entry is erased.
        demo::Account *account = id > 0 ? w.accountByUserId(id) : nullptr;
        if (action == QLatin1String("delete")) {
            if (!account) return refused("Staf tidak ditemukan", 404);
            if (id == 10) return refused("Admin utama tidak dapat dihapus");
            // Accounts are keyed by username but the request names an id, so the entry is found by
            // comparing addresses. The loop must stop after erase(), which makes both the iterator
            // and the account pointer invalid.
            for (auto it = w.accounts.begin(); it != w.accounts.end(); ++it)
                if (&it->second == account) {
                    w.accounts.erase(it);
                    break;
                }
            return saved("Staf dihapus");
        }
        if (action == QLatin1String("reset_password")) {
            if (!account) return refused("Staf tidak ditemukan", 404);
            const QString password = field(r, "new_password");
            // Exactly 6 characters are enough. The same minimum applies when an account is created
            // below.
            if (password.size() < 6) return refused("Password minimal 6 karakter");
            account->password = password.toStdString();
            return saved("Password direset");
        }
        const QString username = field(r, "username").trimmed();
        const QString fullName = field(r, "full_name").trimmed();
        if (username.isEmpty() || fullName.isEmpty()) return refused("Nama lengkap dan username wajib diisi");
        const auto taken = w.accounts.find(username.toStdString());
        // The name may belong to the account being edited, so saving without a rename passes. For
        // a new account the pointer is null, and any holder of the name leads to a refusal.
        if (taken != w.accounts.end() && &taken->second != account) return refused("Username sudah dipakai");
        const QString role = field(r, "role").trimmed().toLower();
        // Permissions follow from the role on each save and replace what the account had, so
        // moving a manager to cashier also takes the wider rights away.
        const Json permissions = role == QLatin1String("admin") || role == QLatin1String("manager")
                                     ? demo::allPermissions()
                                     : demo::cashierPermissions();
        // Without this stop, an unknown id would fall through to the branch that creates an
        // account.
        if (id > 0 && !account) return refused("Staf tidak ditemukan", 404);
        // Works on a copy because the stored entry is erased before the new one is written. The
        // copy also carries the password over; an edit does not read the password field, so
        // changing it takes the reset action.
        demo::Account updated = account ? *account : demo::Account{};
        if (!account) {
            const QString password = field(r, "password");
            if (password.size() < 6) return refused("Password minimal 6 karakter");
            updated.password = password.toStdString();
            qint64 top = 0;
            for (const auto &[name, a] : w.accounts) top = std::max(top, a.user.value("user_id", qint64(0)));
            // New ids start at 100 and then follow the highest in use: a top id of 12 gives 100,
            // and a top id of 100 gives 101.
            updated.user = demo::userRecord(int(std::max<qint64>(top + 1, 100)), "", "", "", Json::array());
        }
        // Read before the record gets its new username, since this is the key the account is still
        // stored under.
        const std::string oldName = account ? updated.user.value("username", std::string()) : std::string();
        updated.user["username"] = username.toStdString();
        updated.user["full_name"] = fullName.toStdString();
        updated.user["name"] = fullName.toStdString();
        updated.user["display_name"] = fullName.toStdString();
        updated.user["email"] = username.toStdString() + "@demo.test";
        updated.user["role"] = roleTitle(role);
        updated.user["permissions"] = permissions;
        updated.user["is_active"] = fieldInt(r, "is_active") == 1 ? 1 : 0;
        // A rename changes the key, so the old entry has to go first; otherwise the old username
        // would remain as a second account with the same id. When the name is unchanged, the entry
        // is removed and put back.
        if (!oldName.empty()) w.accounts.erase(oldName);
        w.accounts[username.toStdString()] = updated;
        return saved("Staf disimpan");
    });
}

} // namespace
} // namespace demo_master

// Builds one shared state and registers the four groups of handlers on it. Each handler that needs
// the state captures its own copy of the shared pointer, which keeps it alive after this function
// returns. The world must be set before the groups are installed and filled before the first
// request, as handlers use it without a null check.
void installDemoMaster(FakeBackOffice &server, const DemoWorld &world) {
    using namespace demo_master;
    auto demo = std::make_shared<DemoMaster>();
    demo->world = world;
    installProducts(server, demo);
    installBranches(server, demo);
    installPromos(server, demo);
    installStaff(server, demo);
}
