#include "demo_world.h"

#include <QDate>
#include <QDateTime>

#include "demo_data.h"

namespace demo {

namespace {

const char *const kAllPermissions[] = {
    "bump.terminal",        "bump.shifts",           "bump_report.view",      "bump_cashbook.view",
    "bump_expense.view",    "bump_income.view",      "bump_product.view",     "bump_stock.adjustment",
    "bump_stock.history",   "bump_stock.opname",     "bump_promo.view",       "bump_staff.view",
    "bump_purchase.view",   "bump_supplier.view",    "bump_consignment.view", "bump_settings.update",
    "bump_category.view",   "bump_branch.view",      "bump_settlement.view",
};

Json category(int id, const char *name) { return Json{{"category_id", id}, {"category_name", name}, {"is_active", 1}}; }

Json branch(int id, const char *name, const char *code, const char *address) {
    return Json{{"branch_id", id}, {"branch_name", name}, {"branch_code", code}, {"address", address}, {"is_active", 1}};
}

Json customer(int id, const char *kind, const char *name, const char *rfid, const char *identity, double balance,
              double debt, double transactionLimit, double dailyLimit, double spentToday, bool blocked = false) {
    Json c = Json::object();
    c["id"] = id;
    c["name"] = name;
    c["owner_type"] = kind;
    c["rfid_number"] = rfid;
    c["identity_number"] = identity;
    c["balance"] = balance;
    c["outstanding_debt"] = debt;
    c["is_blocked"] = blocked ? 1 : 0;
    c["transaction_limit"] = transactionLimit;
    c["daily_limit"] = dailyLimit;
    c["spent_today"] = spentToday;
    return c;
}

Json staffMember(int id, const char *username, const char *fullName, const char *role, bool revoked,
                 const char *cardVerifier, const char *pinVerifier) {
    Json s = Json::object();
    s["bump_user_id"] = id;
    s["username"] = username;
    s["full_name"] = fullName;
    s["role"] = role;
    s["branch_id"] = 1;
    s["revoked"] = revoked;
    s["offline_enrolled"] = true;
    s["rfid_token_verifier"] = cardVerifier;
    s["offline_pin_verifier"] = pinVerifier;
    return s;
}

Json makeUser(int id, const char *username, const char *fullName, const char *role, Json permissions) {
    Json u = Json::object();
    u["user_id"] = id;
    u["bump_user_id"] = id;
    u["id"] = id;
    u["branch_id"] = 1;
    u["full_name"] = fullName;
    u["name"] = fullName;
    u["display_name"] = fullName;
    u["username"] = username;
    u["email"] = std::string(username) + "@demo.test";
    u["role"] = role;
    u["portal"] = "BUMP";
    u["permissions"] = std::move(permissions);
    u["profile_photo"] = nullptr;
    u["updated_date"] = nowText();
    return u;
}

void seed(World &w) {
    w.categories = Json::array({category(1, "Makanan"), category(2, "Minuman"), category(3, "Alat Tulis"),
                                category(4, "Pakaian"), category(5, "Kebutuhan Harian")});
    const Json sizes = Json::array({Json{{"variant_id", 71}, {"variant_name", "S"}, {"selling_price", 45000.0}, {"stock", 6}},
                                    Json{{"variant_id", 72}, {"variant_name", "M"}, {"selling_price", 45000.0}, {"stock", 9}},
                                    Json{{"variant_id", 73}, {"variant_name", "L"}, {"selling_price", 50000.0}, {"stock", 4}}});
    w.products = Json::array({
        product(1, "Roti Cokelat", "8990001000011", 5000.0, 3500.0, 40, 1, "Makanan"),
        product(2, "Nasi Bungkus Ayam", "8990001000028", 12000.0, 9000.0, 25, 1, "Makanan"),
        product(3, "Keripik Singkong", "8990001000035", 7000.0, 5000.0, 3, 1, "Makanan"),
        product(4, "Air Mineral 600ml", "8990002000010", 4000.0, 2500.0, 120, 2, "Minuman"),
        product(5, "Teh Manis Botol", "8990002000027", 6000.0, 4000.0, 60, 2, "Minuman"),
        product(6, "Susu UHT Cokelat", "8990002000034", 7500.0, 5500.0, 0, 2, "Minuman"),
        product(7, "Buku Tulis 38 Lembar", "8990003000019", 5000.0, 3200.0, 80, 3, "Alat Tulis"),
        product(8, "Pulpen Hitam", "8990003000026", 3000.0, 1800.0, 150, 3, "Alat Tulis"),
        product(9, "Pensil 2B", "8990003000033", 2500.0, 1500.0, 90, 3, "Alat Tulis"),
        product(10, "Kaos Santri", "8990004000018", 45000.0, 30000.0, 19, 4, "Pakaian", sizes),
        product(11, "Peci Hitam", "8990004000025", 25000.0, 17000.0, 12, 4, "Pakaian"),
        product(12, "Sarung Tenun", "8990004000032", 85000.0, 60000.0, 7, 4, "Pakaian"),
        product(13, "Sabun Mandi", "8990005000017", 4500.0, 3000.0, 45, 5, "Kebutuhan Harian"),
        product(14, "Pasta Gigi Kecil", "8990005000024", 8000.0, 5600.0, 30, 5, "Kebutuhan Harian"),
    });

    w.branches = Json::array({branch(1, "Koperasi Pusat", "PST", "Jl. Pesantren No. 1"),
                              branch(2, "Kantin Putra", "KPA", "Asrama Putra, Blok A"),
                              branch(3, "Kantin Putri", "KPI", "Asrama Putri, Blok C")});

    w.customers = Json::array({
        customer(101, "santri", "Ahmad Hidayat", "0004512301", "S-2024-001", 150000.0, 0.0, 50000.0, 75000.0, 0.0),
        customer(102, "santri", "Budi Santoso", "0004512302", "S-2024-002", 20000.0, 0.0, 25000.0, 40000.0, 15000.0),
        customer(103, "santri", "Citra Lestari", "0004512303", "S-2024-003", 5000.0, 12000.0, 30000.0, 50000.0, 0.0),
        customer(104, "santri", "Dewi Rahmawati", "0004512304", "S-2024-004", 250000.0, 0.0, 100000.0, 150000.0, 60000.0),
        customer(105, "santri", "Eko Prasetyo", "0004512305", "S-2024-005", 0.0, 0.0, 20000.0, 30000.0, 0.0, true),
        customer(106, "santri", "Fajar Nugroho", "0004512306", "S-2024-006", 80000.0, 0.0, 40000.0, 60000.0, 0.0),
        customer(107, "santri", "Gita Permata", "0004512307", "S-2024-007", 45000.0, 0.0, 25000.0, 50000.0, 10000.0),
        customer(108, "santri", "Hana Safitri", "0004512308", "S-2024-008", 120000.0, 5000.0, 50000.0, 75000.0, 0.0),
        customer(201, "asatidz", "Ustadz Ilham Maulana", "0009900101", "G-001", 500000.0, 0.0, 200000.0, 300000.0, 0.0),
        customer(202, "asatidz", "Ustadzah Jamilah", "0009900102", "G-002", 300000.0, 0.0, 150000.0, 250000.0, 20000.0),
    });

    // Verifiers: bcrypt (cost 10) of the card token and of the offline PIN.
    w.staff = Json::array({
        staffMember(1, "kasir1", "Siti Aminah", "kasir", false,
                    "$2b$10$P88/8cw3LUfOLN7/KrfKYOJvnsZ27SrqiIc8Xr/cy9B2.LsW3R8gm",
                    "$2b$10$JjuOddBy94U1c0KjZ9mad.5W6e2OoxYDH40VlBIImWOuJTiWywRr2"),
        staffMember(2, "kasir2", "Rizki Ramadhan", "kasir", false,
                    "$2b$10$YWJh/jKeKQtwepfsNWZh5ewW5KNvUUu1UPACEnw4IPT8TY1YnQbNi",
                    "$2b$10$TFoTHoT.zFvTao0nX7jD5OpHYRxYmyauhuYXDw6Rn0v.RtQeWJu1W"),
        staffMember(3, "admin", "Admin Koperasi", "admin", true,
                    "$2b$10$fKVjhavd8L85tqRWeyHpfuUNYY0QUmBh7l21Uj79cUzqK/PVj4a8q",
                    "$2b$10$sZBNRR8GAOOquFaJFulsuOYL8nZNixROLE7UYAUAqrhHvYZ6XarVq"),
    });

    Json all = Json::array();
    for (const char *key : kAllPermissions) all.push_back(key);
    const Json cashierPermissions = Json::array({"bump.terminal", "bump.shifts"});
    w.accounts["admin"] = {"admin123", makeUser(10, "admin", "Admin Demo", "Admin", all)};
    w.accounts["kasir1"] = {"kasir123", makeUser(1, "kasir1", "Siti Aminah", "Kasir", cashierPermissions), false,
                            QStringLiteral("RFID-KASIR-0001"), QStringLiteral("123456")};
    w.accounts["kasir2"] = {"kasir123", makeUser(2, "kasir2", "Rizki Ramadhan", "Kasir", cashierPermissions), false,
                            QStringLiteral("RFID-KASIR-0002"), QStringLiteral("654321")};
    w.accounts["manager"] = {"manager123", makeUser(12, "manager", "Manajer Demo", "Manager", all), true};

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    w.sales = Json::array({
        Json{{"sale_id", 1000},
             {"sale_code", "TRX-DEMO-1000"},
             {"total", 17000.0},
             {"payment_method", "cash"},
             {"created_at", (today + QStringLiteral(" 07:45:00")).toStdString()},
             {"items", Json::array({Json{{"product_id", 1}, {"product_name", "Roti Cokelat"}, {"qty", 2}, {"price", 5000.0}},
                                    Json{{"product_id", 7}, {"product_name", "Buku Tulis 38 Lembar"}, {"qty", 1}, {"price", 7000.0}}})},
             {"shift_id", nullptr},
             {"user_id", 1},
             {"customer_id", nullptr},
             {"uuid", nullptr}},
    });

    w.shiftHistory[1] = Json::array({Json{{"shift_code", "SH-DEMO-0400"},
                                          {"opened_at", stamp(QDateTime::currentDateTime().addDays(-1).addSecs(-8 * 3600))},
                                          {"closed_at", stamp(QDateTime::currentDateTime().addDays(-1))},
                                          {"total_sales", 845000.0},
                                          {"total_transactions", 37},
                                          {"ending_balance", 1345000.0}}});
}

} // namespace

std::string stamp(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }
std::string nowText() { return stamp(QDateTime::currentDateTime()); }

Json *World::product(qint64 id) {
    for (Json &p : products)
        if (p.value("product_id", Json(0)).is_number_integer() && p["product_id"].get<qint64>() == id) return &p;
    return nullptr;
}

Json *World::branch(qint64 id) {
    for (Json &b : branches)
        if (b.value("branch_id", Json(0)).is_number_integer() && b["branch_id"].get<qint64>() == id) return &b;
    return nullptr;
}

Account *World::accountByUserId(qint64 id) {
    for (auto &[name, account] : accounts)
        if (account.user.value("user_id", Json(0)).is_number_integer() && account.user["user_id"].get<qint64>() == id)
            return &account;
    return nullptr;
}

Account *World::accountByBearer(const QByteArray &authorization) {
    if (!authorization.startsWith("Bearer ")) return nullptr;
    const auto token = tokens.find(authorization.mid(7).toStdString());
    if (token == tokens.end()) return nullptr;
    const auto account = accounts.find(token->second);
    return account == accounts.end() ? nullptr : &account->second;
}

Json *World::saleByUuid(const QString &uuid) {
    if (uuid.isEmpty()) return nullptr;
    for (Json &s : sales)
        if (s.value("uuid", Json()).is_string() && QString::fromStdString(s["uuid"].get<std::string>()) == uuid) return &s;
    return nullptr;
}

std::shared_ptr<World> makeWorld() {
    auto w = std::make_shared<World>();
    seed(*w);
    return w;
}

} // namespace demo
