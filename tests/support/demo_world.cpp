/*
 * Builds the in-memory shop that the demo backend serves, and books new sales into it. makeWorld
 * creates a World and runs seed over it, which fills the base lists first and then layers past
 * sales, purchases, shifts and trading history on top. Records are loose JSON objects, found by
 * scanning the arrays for an id, and lookups return pointers into those arrays, so a pointer
 * should not be kept across a push_back. bookSale is the step that changes the world afterwards:
 * it checks the whole cart, then lowers stock and appends the sale. Seeded dates are counted back
 * from the current day, so the data depends on when the world is made.
 */
#include "demo_world.h"

#include <QDate>
#include <QDateTime>

#include "demo_data.h"
#include "demo_sales.h"

namespace demo {

namespace {

// The single list behind both the seeded admin and manager accounts and allPermissions(), so a key
// added here reaches all of them.
const char *const kAllPermissions[] = {
    "bump.terminal",        "bump.shifts",           "bump_report.view",      "bump_cashbook.view",
    "bump_expense.view",    "bump_income.view",      "bump_product.view",     "bump_stock.adjustment",
    "bump_stock.history",   "bump_stock.opname",     "bump_promo.view",       "bump_staff.view",
    "bump_purchase.view",   "bump_supplier.view",    "bump_consignment.view", "bump_settings.update",
    "bump_category.view",   "bump_branch.view",      "bump_settlement.view",
};

// is_active is the number 1, not a JSON true; branch and the is_blocked flag of customer use the
// same numeric form.
Json category(int id, const char *name) { return Json{{"category_id", id}, {"category_name", name}, {"is_active", 1}}; }

Json branch(int id, const char *name, const char *code, const char *address) {
    return Json{{"branch_id", id}, {"branch_name", name}, {"branch_code", code}, {"address", address}, {"is_active", 1}};
}

// The five amounts come in the order balance, debt, limit per transaction, limit per day, spent
// today. They are all doubles, so the compiler will not notice two of them swapped.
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

// Every member is placed in branch 1 and marked as enrolled for offline use, a revoked one
// included. Unlike is_blocked of a customer, revoked is stored as a real JSON boolean.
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

// The same id is stored under three keys and the full name under three more, so readers can use
// whichever they know. In this code accountByUserId searches by user_id and operatorName reads
// display_name, so those two must stay filled.
Json makeUserRecord(int id, const char *username, const char *fullName, const char *role, Json permissions) {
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

// A sale of an earlier day: `daysAgo` before today at `time`.
Json pastSale(int id, int daysAgo, const char *time, const char *method, Json customerId, Json items) {
    // The total is summed from the lines, so it cannot disagree with them: sale 990 has 6 x 4000 +
    // 4 x 5000 = 44000. It has to be worked out before items is moved into the record below.
    double total = 0;
    for (const Json &i : items) total += i["qty"].get<double>() * i["price"].get<double>();
    const QString day = QDate::currentDate().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
    // The code gets one fixed leading zero, so it has four digits for three-digit ids: 990 becomes
    // TRX-DEMO-0990, in step with TRX-DEMO-1000 that follows.
    return Json{{"sale_id", id},
                {"sale_code", "TRX-DEMO-0" + std::to_string(id)},
                {"total", total},
                {"payment_method", method},
                {"created_at", (day + QLatin1Char(' ') + QString::fromLatin1(time)).toStdString()},
                {"items", std::move(items)},
                {"shift_id", nullptr},
                {"user_id", 1},
                {"customer_id", std::move(customerId)},
                {"uuid", nullptr}};
}

// Pass variantId and variant together: once the id is set, the name is turned into a string, and a
// null pointer cannot be. Without a variant both keys are left out instead of being stored as
// null.
Json line(int productId, const char *name, int qty, double price, Json variantId = nullptr, const char *variant = nullptr) {
    Json l{{"product_id", productId}, {"product_name", name}, {"qty", qty}, {"price", price}};
    if (!variantId.is_null()) {
        l["variant_id"] = std::move(variantId);
        l["variant_name"] = variant;
    }
    return l;
}

// Customers who owe the shops (40 with the two of the base list), past sales and purchases
// that returns can refer to.
void seedAudits(World &w) {
    const char *first[] = {"Ali", "Bagus", "Cahya", "Dimas", "Elsa", "Farhan", "Ghina", "Hafiz", "Intan", "Joko",
                           "Kamila", "Luthfi", "Maya", "Naufal", "Oki", "Putri", "Qori", "Rafi", "Salma"};
    const char *last[] = {"Ramadhan", "Wibowo"};
    // 38 is 19 first names times 2 last names, so each full name comes up once: i % 19 picks the
    // first name, and i / 19 switches to the second last name from i = 19 on. More rounds would
    // read past the end of last.
    for (int i = 0; i < 38; ++i) {
        const int id = 301 + i;
        const std::string name = std::string(first[i % 19]) + " " + last[i / 19];
        // Four hex digits padded with zeros, then upper case: i = 1 gives B207, so the card number
        // is 00A1B207. The step of 7 keeps the numbers distinct.
        const std::string rfid = QStringLiteral("00A1%1").arg(0xB200 + i * 7, 4, 16, QLatin1Char('0')).toUpper().toStdString();
        const std::string nis = "S-2023-" + QStringLiteral("%1").arg(i + 10, 3, 10, QLatin1Char('0')).toStdString();
        // 7 and 38 share no factor, so (i * 7) % 38 takes each value from 0 to 37 once and the
        // debts are all different, from 2500 to 95000. For i = 1 the debt is 2500 x 8 = 20000.
        const double debt = 2500.0 * (1 + (i * 7) % 38);
        // Every fourth customer has an empty balance as well as a debt; the others get a spread of
        // whole thousands, such as 13000 for i = 1.
        const double balance = i % 4 == 0 ? 0.0 : 1000.0 * ((i * 13) % 50);
        // The last argument blocks those who owe more than 80000. Debts rise in steps of 2500, so
        // that means 82500 and up, which is six of the 38.
        w.customers.push_back(customer(id, "santri", name.c_str(), rfid.c_str(), nis.c_str(), balance, debt, 25000.0,
                                       40000.0, 0.0, debt > 80000));
    }

    // Listed from the oldest to the newest. The product and customer ids must exist in the lists
    // filled by seed. These records are written directly, so they do not lower the stock given in
    // the catalogue.
    Json past = Json::array({
        pastSale(990, 12, "08:10:00", "cash", nullptr, Json::array({line(4, "Air Mineral 600ml", 6, 4000.0), line(1, "Roti Cokelat", 4, 5000.0)})),
        pastSale(991, 9, "10:25:00", "rfid", 101, Json::array({line(10, "Kaos Santri", 2, 45000.0, 72, "M"), line(11, "Peci Hitam", 1, 25000.0)})),
        pastSale(992, 6, "13:40:00", "rfid", 103, Json::array({line(7, "Buku Tulis 38 Lembar", 5, 5000.0), line(8, "Pulpen Hitam", 4, 3000.0)})),
        pastSale(993, 4, "07:55:00", "cash", nullptr, Json::array({line(2, "Nasi Bungkus Ayam", 3, 12000.0), line(5, "Teh Manis Botol", 3, 6000.0)})),
        pastSale(994, 3, "15:05:00", "rfid", 201, Json::array({line(12, "Sarung Tenun", 1, 85000.0), line(13, "Sabun Mandi", 2, 4500.0)})),
        pastSale(995, 2, "09:30:00", "rfid", 104, Json::array({line(14, "Pasta Gigi Kecil", 2, 8000.0), line(9, "Pensil 2B", 6, 2500.0)})),
        pastSale(996, 1, "11:15:00", "cash", nullptr, Json::array({line(3, "Keripik Singkong", 5, 7000.0), line(4, "Air Mineral 600ml", 2, 4000.0)})),
    });
    // The sales already in the world are put behind the older ones, which keeps the array in order
    // of time. This is why seed must set w.sales before it calls seedAudits.
    for (Json &sale : w.sales) past.push_back(sale);
    w.sales = std::move(past);

    // Works like pastSale, but price is what the shop paid per piece: purchase 301 comes to 60 x
    // 3500 + 120 x 2500 = 510000. Each one is stamped 09:00 on its day.
    const auto purchase = [](int id, int daysAgo, const char *supplier, const char *phone, Json items) {
        double total = 0;
        for (const Json &i : items) total += i["qty"].get<double>() * i["price"].get<double>();
        return Json{{"purchase_id", id},
                    {"purchase_code", "PO-DEMO-0" + std::to_string(id)},
                    {"supplier_name", supplier},
                    {"supplier_phone", phone},
                    {"total", total},
                    {"created_at", stamp(QDateTime(QDate::currentDate().addDays(-daysAgo), QTime(9, 0)))},
                    {"items", std::move(items)}};
    };
    // The unit prices equal the cost of the same products in the catalogue, so change both
    // together. CV Sumber Rejeki appears twice on purpose of having one supplier with more than
    // one purchase.
    w.purchases = Json::array({
        purchase(301, 20, "CV Sumber Rejeki", "081234500001", Json::array({line(1, "Roti Cokelat", 60, 3500.0), line(4, "Air Mineral 600ml", 120, 2500.0)})),
        purchase(302, 14, "UD Alat Tulis Jaya", "081234500002", Json::array({line(7, "Buku Tulis 38 Lembar", 100, 3200.0), line(8, "Pulpen Hitam", 150, 1800.0)})),
        purchase(303, 8, "Konveksi Amanah", "081234500003", Json::array({line(10, "Kaos Santri", 10, 30000.0, 72, "M"), line(11, "Peci Hitam", 12, 17000.0)})),
        purchase(304, 3, "CV Sumber Rejeki", "081234500001", Json::array({line(5, "Teh Manis Botol", 48, 4000.0), line(6, "Susu UHT Cokelat", 24, 5500.0)})),
    });
}

// Closed shifts the audit shows short, exact and over, and a shift still running elsewhere.
// Their sales figures and the cash expected in the drawer follow from the sales booked under
// them (demo_sales.cpp); what was counted differs from that by `difference_cash`.
void seedShifts(World &w) {
    // A shift opens at 06:30 and closes nine hours later, at 15:30. difference is counted cash
    // minus expected cash: negative is short, positive is over.
    const auto closed = [](int id, int daysAgo, double opening, double difference, int branch) {
        const QDateTime open(QDate::currentDate().addDays(-daysAgo), QTime(6, 30));
        return Json{{"shift_id", id},
                    {"shift_code", "SH-DEMO-0" + std::to_string(id)},
                    {"opened_at", stamp(open)},
                    {"closed_at", stamp(open.addSecs(9 * 3600))},
                    {"opening_cash", opening},
                    {"difference_cash", difference},
                    {"branch_id", branch}};
    };
    // The history is keyed by user id, and 1 and 2 are the ids of the kasir1 and kasir2 accounts.
    // Each list runs from the newest shift to the oldest.
    Json &siti = w.shiftHistory[1];
    siti.push_back(closed(400, 1, 500000.0, 0.0, 1));
    siti.push_back(closed(396, 3, 500000.0, -15000.0, 1)); // short 15.000
    siti.push_back(closed(392, 5, 500000.0, 0.0, 1));      // exact
    Json &rizki = w.shiftHistory[2];
    rizki.push_back(closed(398, 2, 300000.0, 2500.0, 2));  // over 2.500
    rizki.push_back(closed(394, 4, 300000.0, -500.0, 2));  // short 500
    // The key is the user id of the cashier. bookSale goes through openShifts to find the branch
    // and the seller of a sale, so this entry leads to branch 3 and user 4.
    w.openShifts[4] = Json{{"shift_id", 499},
                           {"shift_code", "SH-DEMO-0499"},
                           {"opened_at", stamp(QDateTime(QDate::currentDate(), QTime(6, 15)))},
                           {"opening_cash", 400000.0},
                           {"branch_id", 3},
                           {"operator_name", "Nur Aisyah"}};
    // User 4 has no login account in the seeded world, so operatorName can find this name only
    // here.
    w.cashierNames[4] = "Nur Aisyah";
}

// Fills the lists in an order that later steps depend on: the seedAudits call near the end adds to
// the customers and sales set here, and a later assignment to either would throw its records away.
void seed(World &w) {
    w.categories = Json::array({category(1, "Makanan"), category(2, "Minuman"), category(3, "Alat Tulis"),
                                category(4, "Pakaian"), category(5, "Kebutuhan Harian")});
    // The stocks of the sizes add up to the stock of the product they belong to, 6 + 9 + 4 = 19
    // for product 10. Keep the sum equal when changing one of them.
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
    // The rest of the catalogue: enough products that the managed product list pages (20 a page)
    // and the best-seller reports fill a page.
    struct Extra { const char *name; double price; double cost; int stock; int category; };
    // 34 entries on top of the 14 above make 48 products, which is three pages of 20, the last one
    // with 8.
    const Extra extras[] = {
        {"Roti Keju", 5500.0, 3800.0, 35, 1},         {"Mie Goreng Bungkus", 3500.0, 2600.0, 70, 1},
        {"Kacang Atom", 2000.0, 1300.0, 55, 1},        {"Biskuit Kelapa", 6000.0, 4200.0, 28, 1},
        {"Wafer Cokelat", 2500.0, 1700.0, 64, 1},      {"Donat Gula", 3000.0, 2000.0, 4, 1},
        {"Pisang Goreng", 2000.0, 1200.0, 20, 1},      {"Telur Rebus", 3000.0, 2200.0, 30, 1},
        {"Jus Jeruk Kotak", 5000.0, 3500.0, 40, 2},    {"Kopi Susu Kaleng", 8000.0, 6000.0, 24, 2},
        {"Air Mineral 1500ml", 7000.0, 4800.0, 50, 2}, {"Teh Kotak", 4500.0, 3100.0, 36, 2},
        {"Susu Kedelai", 6000.0, 4000.0, 2, 2},        {"Minuman Isotonik", 7500.0, 5400.0, 18, 2},
        {"Penggaris 30cm", 4000.0, 2500.0, 40, 3},     {"Penghapus", 2000.0, 1100.0, 85, 3},
        {"Spidol Papan Tulis", 9000.0, 6500.0, 22, 3}, {"Map Plastik", 3000.0, 1800.0, 60, 3},
        {"Kertas HVS 1 Rim", 55000.0, 46000.0, 9, 3},  {"Stabilo Kuning", 8000.0, 5500.0, 26, 3},
        {"Buku Gambar A4", 7000.0, 4700.0, 33, 3},     {"Jilbab Putih", 35000.0, 24000.0, 15, 4},
        {"Baju Koko Putih", 95000.0, 70000.0, 8, 4},   {"Kaos Kaki Hitam", 12000.0, 8000.0, 30, 4},
        {"Sandal Jepit", 15000.0, 10000.0, 21, 4},     {"Ikat Pinggang", 20000.0, 13500.0, 3, 4},
        {"Sampo Sachet", 1000.0, 700.0, 200, 5},       {"Sikat Gigi", 6000.0, 3800.0, 44, 5},
        {"Deterjen Kecil", 5000.0, 3600.0, 38, 5},     {"Tisu Saku", 2500.0, 1600.0, 90, 5},
        {"Minyak Kayu Putih", 18000.0, 13000.0, 12, 5}, {"Handuk Kecil", 25000.0, 17000.0, 10, 5},
        {"Lotion Anti Nyamuk", 9000.0, 6200.0, 5, 5},  {"Gantungan Baju", 10000.0, 6500.0, 25, 5},
    };
    // Indexed directly by category number. The empty first entry fills place 0, because categories
    // count from 1, and the order must match w.categories.
    static const char *const categoryNames[] = {"", "Makanan", "Minuman", "Alat Tulis", "Pakaian", "Kebutuhan Harian"};
    // Continues after product 14, the last one with a fixed id. A product added by hand above
    // needs this start raised, or two products would share an id.
    int nextId = 15;
    for (const Extra &e : extras) {
        // Gives 13 digits like the codes above: Roti Keju with category 1 and id 15 becomes 899000
        // + 1 + 100015. The leading 1 of the last group keeps these codes apart from the
        // handwritten ones, which have a 0 there.
        const std::string code = "899000" + std::to_string(e.category) + std::to_string(100000 + nextId);
        w.products.push_back(product(nextId, e.name, code.c_str(), e.price, e.cost, e.stock, e.category,
                                     categoryNames[e.category]));
        ++nextId;
    }

    w.branches = Json::array({branch(1, "Koperasi Pusat", "PST", "Jl. Pesantren No. 1"),
                              branch(2, "Kantin Putra", "KPA", "Asrama Putra, Blok A"),
                              branch(3, "Kantin Putri", "KPI", "Asrama Putri, Blok C")});

    // The rows cover different cases at the till: 103 and 108 already owe money, 105 is blocked
    // with nothing on the card, and 102, 104, 107 and 202 have used part of their daily limit.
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

    // Admin and manager get the full list. The array is passed by value, so each account keeps its
    // own copy and changing one leaves the other alone.
    Json all = Json::array();
    for (const char *key : kAllPermissions) all.push_back(key);
    // Cashiers keep their own till: printers and offline provisioning live on the settings page.
    const Json cashierPermissions = Json::array({"bump.terminal", "bump.shifts"});
    w.accounts["admin"] = {"admin123", makeUserRecord(10, "admin", "Admin Demo", "Admin", all)};
    // User ids 1 and 2 are the same as in w.staff and w.shiftHistory. They tie the login, the
    // offline staff entry and the past shifts of a cashier together.
    w.accounts["kasir1"] = {"kasir123", makeUserRecord(1, "kasir1", "Siti Aminah", "Kasir", cashierPermissions), false,
                            QStringLiteral("RFID-KASIR-0001"), QStringLiteral("123456")};
    w.accounts["kasir2"] = {"kasir123", makeUserRecord(2, "kasir2", "Rizki Ramadhan", "Kasir", cashierPermissions), false,
                            QStringLiteral("RFID-KASIR-0002"), QStringLiteral("654321")};
    w.accounts["manager"] = {"manager123", makeUserRecord(12, "manager", "Manajer Demo", "Manager", all), true};

    // Today's first sale at 07:45, or at midnight while it is not 07:45 yet: the demo holds no
    // sale stamped later than now.
    const QDateTime firstSaleAt(QDate::currentDate(), QTime(7, 45));
    // Opened at 09:00 the demo shows 07:45:00, opened at 06:10 it shows the start of the day.
    // startOfDay also copes with time zones where a clock change skips midnight.
    const std::string firstSaleToday =
        stamp(firstSaleAt <= QDateTime::currentDateTime() ? firstSaleAt : firstSaleAt.date().startOfDay());
    // The total is written by hand here and must follow the lines: 2 x 5000 + 1 x 7000 = 17000.
    w.sales = Json::array({
        Json{{"sale_id", 1000},
             {"sale_code", "TRX-DEMO-1000"},
             {"total", 17000.0},
             {"payment_method", "cash"},
             {"created_at", firstSaleToday},
             {"items", Json::array({Json{{"product_id", 1}, {"product_name", "Roti Cokelat"}, {"qty", 2}, {"price", 5000.0}},
                                    Json{{"product_id", 7}, {"product_name", "Buku Tulis 38 Lembar"}, {"qty", 1}, {"price", 7000.0}}})},
             {"shift_id", nullptr},
             {"user_id", 1},
             {"customer_id", nullptr},
             {"uuid", nullptr}},
    });

    seedAudits(w);
    seedShifts(w);
    seedTradingHistory(w);
}

} // namespace

// makeUserRecord is local to this source file; this gives other files the same record layout that
// the seeded accounts have.
Json userRecord(int id, const char *username, const char *fullName, const char *role, Json permissions) {
    return makeUserRecord(id, username, fullName, role, std::move(permissions));
}

Json allPermissions() {
    Json all = Json::array();
    for (const char *key : kAllPermissions) all.push_back(key);
    return all;
}

// seed spells out the same two keys in a local of the same name, so a change for cashiers has to
// be made in both places.
Json cashierPermissions() { return Json::array({"bump.terminal", "bump.shifts"}); }

// Local time without a zone. The fields have a fixed width and run from year to second, so
// comparing two stamps as text also orders them in time.
std::string stamp(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }
std::string nowText() { return stamp(QDateTime::currentDateTime()); }

// The type check comes before get, so an id stored as text is passed over instead of throwing. The
// result points into products: writing through it changes the world, and adding a product can make
// it invalid.
Json *World::product(qint64 id) {
    for (Json &p : products)
        if (p.value("product_id", Json(0)).is_number_integer() && p["product_id"].get<qint64>() == id) return &p;
    return nullptr;
}

// Casts const away only to share the search above, and returns the result as const again.
const Json *World::product(qint64 id) const { return const_cast<World *>(this)->product(id); }

Json *World::branch(qint64 id) {
    for (Json &b : branches)
        if (b.value("branch_id", Json(0)).is_number_integer() && b["branch_id"].get<qint64>() == id) return &b;
    return nullptr;
}

// Accounts are keyed by login name, so finding one by id means going through them all. The result
// is the stored account itself, not a copy.
Account *World::accountByUserId(qint64 id) {
    for (auto &[name, account] : accounts)
        if (account.user.value("user_id", Json(0)).is_number_integer() && account.user["user_id"].get<qint64>() == id)
            return &account;
    return nullptr;
}

// Takes two steps: the text after the seven characters of "Bearer " is looked up in tokens, which
// gives an account name, and that name is looked up in accounts. Another scheme, an unknown token
// or a name without an account all give null. The prefix is case sensitive.
Account *World::accountByBearer(const QByteArray &authorization) {
    if (!authorization.startsWith("Bearer ")) return nullptr;
    const auto token = tokens.find(authorization.mid(7).toStdString());
    if (token == tokens.end()) return nullptr;
    const auto account = accounts.find(token->second);
    return account == accounts.end() ? nullptr : &account->second;
}

const Json *World::customer(qint64 id) const {
    for (const Json &c : customers)
        if (json::toInt(c.value("id", Json(0))) == id) return &c;
    return nullptr;
}

// An account wins over cashierNames, and the fallback is used when neither knows the id. In the
// seeded world user 1 is named by the account and user 4 by cashierNames.
std::string World::operatorName(qint64 userId, const std::string &fallback) {
    if (const Account *a = accountByUserId(userId)) return json::textOf(a->user, "display_name").toStdString();
    if (const auto cashier = cashierNames.find(userId); cashier != cashierNames.end()) return cashier->second;
    return fallback;
}

// The range includes historyFirstId and leaves out historyEndId, so two equal bounds mean that no
// sale counts as history.
bool World::isSeededHistory(const Json &sale) const {
    const qint64 id = json::toInt(sale.value("sale_id", Json(0)));
    return id >= historyFirstId && id < historyEndId;
}

// An empty uuid never matches, so sales sent without one are not taken for repeats of each other.
// Sales without a uuid hold JSON null, which the string check skips.
Json *World::saleByUuid(const QString &uuid) {
    if (uuid.isEmpty()) return nullptr;
    for (Json &s : sales)
        if (s.value("uuid", Json()).is_string() && QString::fromStdString(s["uuid"].get<std::string>()) == uuid) return &s;
    return nullptr;
}

// Safe to repeat with the same uuid: the second call returns the sale booked first with again set,
// and takes no stock, whatever the form says this time. A refusal comes back as text in error,
// with nothing changed.
Booking World::bookSale(const SaleForm &form, const QString &uuid, const Json &userId) {
    Booking out;
    if (Json *first = saleByUuid(uuid)) {
        out.sale = *first;
        out.again = true;
        return out;
    }
    if (form.items.empty()) {
        out.error = QStringLiteral("Keranjang kosong");
        return out;
    }
    // A missing key reads as an empty string, which the number conversions below turn into 0. A
    // line without a product id therefore looks for product 0, and the seeded ids start at 1.
    auto field = [](const std::map<QString, QString> &map, const char *key) {
        const auto it = map.find(QString::fromLatin1(key));
        return it == map.end() ? QString() : it->second;
    };
    // Checked first, so a refused sale changes no stock.
    std::map<qint64, qint64> wanted;
    for (const auto &[index, line] : form.items) {
        const qint64 id = field(line, "product_id").toLongLong();
        if (!product(id)) {
            out.error = QStringLiteral("Produk tidak ditemukan");
            return out;
        }
        // Quantities are added up per product because a cart can hold the same product on several
        // lines. With 3 in stock, two lines of 2 would each pass alone, but together they ask for
        // 4 and are refused.
        wanted[id] += field(line, "qty").toLongLong();
    }
    for (const auto &[id, qty] : wanted) {
        // Selling exactly what is left is allowed and brings the stock to 0.
        if ((*product(id))["stock"].get<qint64>() < qty) {
            out.error = QStringLiteral("Stok tidak mencukupi");
            return out;
        }
    }
    Json items = Json::array();
    double total = 0;
    for (const auto &[index, line] : form.items) {
        const qint64 id = field(line, "product_id").toLongLong();
        const qint64 qty = field(line, "qty").toLongLong();
        const double price = field(line, "price").toDouble();
        // The pointer cannot be null here, because the first loop has already found every product
        // of the form.
        Json &p = *product(id);
        p["stock"] = p["stock"].get<qint64>() - qty;
        total += price * double(qty);
        // Name and cost are copied into the line, so later changes to the product leave the
        // figures of this sale as they were.
        items.push_back(Json{{"product_id", id},
                             {"product_name", p["product_name"]},
                             {"qty", qty},
                             {"price", price},
                             {"cost", json::doubleOf(p, "purchase_price")}});
    }
    // A total_amount in the form replaces the sum of the lines, and the gap is recorded as
    // discount: lines of 20000 with a total of 18000 give 2000. A total above the sum gives a
    // discount of 0, not a negative one.
    const double subtotal = total;
    const QString totalText = field(form.fields, "total_amount");
    if (!totalText.isEmpty()) total = totalText.toDouble();
    const QString method = field(form.fields, "payment_method");
    const QString shift = field(form.fields, "shift_id");
    const QString customer = field(form.fields, "customer_id");
    // The branch and the cashier of the shift the sale was booked in (the main shop without one).
    Json seller = userId;
    qint64 branchId = 1;
    for (const auto &[user, open] : openShifts)
        if (!shift.isEmpty() && json::textOf(open, "shift_id") == shift) {
            branchId = json::toInt(open.value("branch_id", Json(1)), 1);
            if (seller.is_null()) seller = user;
        }
    // A type sent in the form comes first, then the owner_type of the customer. An empty customer
    // id converts to 0, which matches no seeded customer, so such a sale is booked as "umum".
    QString customerType = field(form.fields, "customer_type");
    if (customerType.isEmpty()) {
        const Json *c = this->customer(customer.toLongLong());
        customerType = c ? json::textOf(*c, "owner_type") : QStringLiteral("umum");
    }
    // Taken after all checks, so a refused sale uses up no number.
    const int saleId = nextSaleId++;
    // Optional values that are absent are stored as null, not as empty text. shift_id and
    // customer_id are kept as the text of the form, while seeded sales hold customer ids as
    // numbers, so readers meet both.
    Json sale = Json{{"sale_id", saleId},
                     {"sale_code", "TRX-DEMO-" + std::to_string(saleId)},
                     {"total", total},
                     {"discount", std::max(0.0, subtotal - total)},
                     {"payment_method", method.isEmpty() ? std::string("cash") : method.toStdString()},
                     {"created_at", nowText()},
                     {"items", items},
                     {"shift_id", shift.isEmpty() ? Json(nullptr) : Json(shift.toStdString())},
                     {"user_id", seller},
                     {"customer_id", customer.isEmpty() ? Json(nullptr) : Json(customer.toStdString())},
                     {"customer_type", customerType.toStdString()},
                     {"branch_id", branchId},
                     {"uuid", uuid.isEmpty() ? Json(nullptr) : Json(uuid.toStdString())}};
    sales.push_back(sale);
    out.sale = sale;
    return out;
}

// Each call builds a separate world, so sales booked in one do not show up in another.
std::shared_ptr<World> makeWorld() {
    auto w = std::make_shared<World>();
    seed(*w);
    return w;
}

} // namespace demo
