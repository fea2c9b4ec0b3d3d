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

struct World {
    Json categories = Json::array();   // category_id, category_name, is_active
    Json products = Json::array();     // product records (demo::product)
    Json branches = Json::array();     // branch_id, branch_name, branch_code, address, is_active
    Json customers = Json::array();    // students and teachers with their cards
    Json staff = Json::array();        // the staff copy for offline sign-in (bcrypt verifiers)
    std::map<std::string, Account> accounts;  // by username
    std::map<std::string, std::string> tokens; // bearer token -> username, as the sign-ins hand them out

    // Booked sales, oldest first: sale_id, sale_code, total, payment_method, created_at,
    // items (product_id, product_name, qty, price), shift_id, user_id, customer_id, uuid.
    Json sales = Json::array();
    int nextSaleId = 1001;

    std::map<qint64, Json> openShifts;    // by user id
    std::map<qint64, Json> shiftHistory;  // by user id: closed shifts, newest first
    int nextShiftId = 501;

    Json *product(qint64 id);
    Json *branch(qint64 id);
    Account *accountByUserId(qint64 id);
    // The account of an "Authorization: Bearer <token>" header; nullptr for an unknown token.
    Account *accountByBearer(const QByteArray &authorization);
    // The booked sale with this uuid; nullptr when none.
    Json *saleByUuid(const QString &uuid);
};

// A world with the demo data every area starts from.
std::shared_ptr<World> makeWorld();

// Time stamps as the back-office writes them: "yyyy-MM-dd HH:mm:ss".
std::string nowText();
std::string stamp(const QDateTime &at);

} // namespace demo

using DemoWorld = std::shared_ptr<demo::World>;
