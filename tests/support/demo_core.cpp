// Demo data of the selling road over the demo world's catalogue: the terminal's product list,
// product lookup by code, the sale post and the sales history. (The managed product list and
// the categories are in demo_master.cpp.)

#include <QDateTime>
#include <QRegularExpression>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace demo_core {
namespace {

using demo::ok;

} // namespace
} // namespace demo_core

// Each handler captures the world handle and reads the lists at request time, so a sale booked
// through `transactions` shows up in the next history request.
void installDemoCore(FakeBackOffice &server, const DemoWorld &shop) {
    using namespace demo_core;

    server.on("GET", "products/simple", [shop](const RecordedRequest &r) {
        // Missing or non-numeric text becomes 0, which means all categories.
        const qint64 categoryId = r.queryValue(QStringLiteral("category_id")).value_or(QString()).toLongLong();
        const QString q = r.queryValue(QStringLiteral("q")).value_or(QString()).trimmed().toLower();
        Json out = Json::array();
        for (const Json &p : shop->products) {
            if (categoryId > 0 && p["category_id"].get<qint64>() != categoryId) continue;
            // Lowercased like the search text, so "KERIPIK" finds "Keripik Singkong".
            const QString name = QString::fromStdString(p["product_name"].get<std::string>()).toLower();
            const QString code = QString::fromStdString(p["product_code"].get<std::string>());
            if (!q.isEmpty() && !name.contains(q) && !code.contains(q)) continue;
            out.push_back(p);
        }
        return FakeReply::json(ok(out));
    });

    // Takes the first product whose code equals the trimmed text in full; products/simple also
    // accepts part of a code.
    server.on("GET", "products/by-code", [shop](const RecordedRequest &r) {
        const QString code = r.queryValue(QStringLiteral("code")).value_or(QString()).trimmed();
        for (const Json &p : shop->products)
            if (QString::fromStdString(p["product_code"].get<std::string>()) == code) return FakeReply::json(ok(p));
        return FakeReply::json(Json{{"success", false}, {"message", "Produk tidak ditemukan"}}, 404);
    });

    // A sale is booked once per uuid: posting it again (a retry after an answer that got lost)
    // answers the first booking.
    server.on("POST", "transactions", [shop](const RecordedRequest &r) {
        // Splits a key such as items[2][qty] into row 2 and field "qty". Keys of another shape
        // become fields of the sale itself. Being static, the pattern is built once.
        static const QRegularExpression itemKey(QStringLiteral("^items\\[(\\d+)\\]\\[(\\w+)\\]$"));
        demo::SaleForm form;
        for (const auto &[key, value] : r.formItems()) {
            const auto m = itemKey.match(key);
            if (m.hasMatch()) form.items[m.captured(1).toInt()][m.captured(2)] = value.value_or(QString());
            else form.fields[key] = value.value_or(QString());
        }
        // The uuid is what lets bookSale recognise a repeat, so it is passed next to the form.
        const demo::Booking booking = shop->bookSale(form, form.fields[QStringLiteral("uuid")]);
        // A null sale means the booking was refused, with the reason in booking.error. A repeat is
        // not a refusal: it returns success with the first sale's id, code and total, and only the
        // message differs.
        if (booking.sale.is_null())
            return FakeReply::json(Json{{"success", false}, {"message", booking.error.toStdString()}}, 422);
        const Json &sale = booking.sale;
        return FakeReply::json(Json{{"success", true},
                                    {"status", "success"},
                                    {"message", booking.again ? "Transaksi sudah pernah diproses" : "Transaksi berhasil"},
                                    {"data", Json{{"sale_id", sale["sale_id"]},
                                                  {"sale_code", sale["sale_code"]},
                                                  {"total", sale["total"]}}}});
    });

    server.on("GET", "transactions/history", [shop](const RecordedRequest &r) {
        const QString from = r.queryValue(QStringLiteral("start_date")).value_or(QString());
        const QString to = r.queryValue(QStringLiteral("end_date")).value_or(QString());
        Json out = Json::array();
        for (const Json &s : shop->sales) {
            // The first ten characters are the day as yyyy-MM-dd, so comparing text also compares
            // dates. Both ends are inclusive, and an empty one leaves that side open.
            const QString day = QString::fromStdString(s["created_at"].get<std::string>()).left(10);
            if (!from.isEmpty() && day < from) continue;
            if (!to.isEmpty() && day > to) continue;
            out.push_back(s);
        }
        return FakeReply::json(Json{{"success", true}, {"data", out}});
    });
}
