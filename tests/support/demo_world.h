#pragma once
// The demo back-office's one world: a single catalogue, the branches, customers, staff, users,
// sales and shifts that every demo area (tests/support/demo_<area>.cpp) reads and changes.
// A sale booked by the terminal lowers the stock the inventory pages show, a product saved in
// master data is what the next product pull offers, and so on.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "core/json.h"

class FakeBackOffice;

namespace demo {

// A user of the sign-in roads.
struct Account {
    std::string password;
    Json user;                       // the user record sign-ins answer with
    bool needsSecondFactor = false;
    QString card;                    // card token and PIN of the card sign-in (cashiers only)
    QString pin;
    QByteArray photo;                // the profile photo as uploaded, and its image kind ("png")
    QString photoType;
};

// A sale as it reaches the server (form fields), the items by their index.
struct SaleForm {
    std::map<QString, QString> fields;                  // payment_method, total_amount, shift_id, ...
    std::map<int, std::map<QString, QString>> items;    // index -> product_id, variant_id, qty, price
};

// What booking a sale came to.
struct Booking {
    Json sale;       // the booked sale (the first booking when `again`); null when refused
    bool again = false;
    QString error;   // why the sale was refused ("Stok tidak mencukupi", ...)
};

struct World {
    Json categories = Json::array();   // category_id, category_name, is_active
    Json products = Json::array();     // product records (demo::product)
    Json branches = Json::array();     // branch_id, branch_name, branch_code, address, is_active
    Json customers = Json::array();    // students and teachers with their cards
    Json staff = Json::array();        // the staff copy for offline sign-in (bcrypt verifiers)
    std::map<std::string, Account> accounts;  // by username
    std::map<std::string, std::string> tokens; // bearer token -> username, as the sign-ins hand them out

    // Booked sales, oldest first: sale_id, sale_code, total (what was paid, after the
    // discount), discount, payment_method, created_at, items (product_id, product_name, qty,
    // price, cost: the buying price when sold), shift_id, user_id, customer_id, customer_type
    // ("santri", "asatidz" or "umum"), branch_id, uuid. Every report of the demo is computed
    // from these (demo_sales.h). They begin with a seeded trading history from the first day
    // of the previous month on.
    Json sales = Json::array();
    int nextSaleId = 1001;
    qint64 historyFirstId = 0; // sale ids of the seeded trading history: [first, end)
    qint64 historyEndId = 0;

    // Card sales are paid out to the shops by cashless settlements: earlier runs (settled_at,
    // customer_type, trx_count, total_amount), oldest first; card sales booked after the
    // last run (`settledThrough`, a time stamp) still wait for theirs.
    Json cashlessSettlements = Json::array();
    std::string settledThrough;

    // Suppliers (supplier_id, supplier_name, contact_person, phone, address, is_consignor,
    // is_active) and purchases from them, oldest first: purchase_id, purchase_code,
    // purchase_type, status, supplier_id, supplier_name, supplier_phone, purchase_date,
    // created_at, total, grand_total, payment_status, payment_source, invoice_number, notes,
    // items (product_id, product_name, qty, price) and payments (payment_method, amount).
    // The purchases the world itself seeds carry fewer fields (no type, status, supplier_id or
    // payments): the purchasing demo reads them as regular, active and unpaid.
    Json suppliers = Json::array();
    Json purchases = Json::array();
    int nextPurchaseId = 305;

    std::map<qint64, Json> openShifts;    // by user id
    std::map<qint64, Json> shiftHistory;  // by user id: closed shifts, newest first
                                          // (audited ones add opening_cash, expected_cash,
                                          // closing_cash, difference_cash, branch_id)
    int nextShiftId = 501;
    std::map<qint64, std::string> cashierNames; // cashiers without a sign-in account, by user id

    Json *product(qint64 id);
    const Json *product(qint64 id) const;
    Json *branch(qint64 id);
    Account *accountByUserId(qint64 id);
    // The account of an "Authorization: Bearer <token>" header; nullptr for an unknown token.
    Account *accountByBearer(const QByteArray &authorization);
    // The booked sale with this uuid; nullptr when none.
    Json *saleByUuid(const QString &uuid);
    // Books a sale, as the posted sale and the outbox push do: every line must name a product
    // with enough stock; the stock is lowered and the sale appended to `sales`. A uuid booked
    // before is not booked again: the answer is that first booking (again = true).
    Booking bookSale(const SaleForm &sale, const QString &uuid, const Json &userId = nullptr);
    // The customer with this id; nullptr when none.
    const Json *customer(qint64 id) const;
    // A user's name as the reports print it ("display_name"), or `fallback`.
    std::string operatorName(qint64 userId, const std::string &fallback = "-");
    // Whether a sale belongs to the seeded trading history (booked before the demo started).
    bool isSeededHistory(const Json &sale) const;
};

// A signed-in user record as the sign-in roads answer with it.
Json userRecord(int id, const char *username, const char *fullName, const char *role, Json permissions);
// Every permission key, and the cashier's two.
Json allPermissions();
Json cashierPermissions();

// A world with the demo data every area starts from.
std::shared_ptr<World> makeWorld();

// Time stamps as the back-office writes them: "yyyy-MM-dd HH:mm:ss".
std::string nowText();
std::string stamp(const QDateTime &at);

} // namespace demo

using DemoWorld = std::shared_ptr<demo::World>;

namespace demo {
// Installs every area of the demo data (tests/support/demo_<area>.cpp) over `world`.
void installAll(FakeBackOffice &server, const DemoWorld &world);
} // namespace demo
