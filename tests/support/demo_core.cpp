// Demo data of the selling road over the demo world's catalogue: the terminal's product list,
// product lookup by code, the sale post and the sales history. (The managed product list and
// the categories are in demo_master.cpp.)

#include <QDateTime>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "demo_data.h"
#include "demo_world.h"
#include "fake_backoffice.h"

namespace {

using demo::ok;

} // namespace

void installDemoCore(FakeBackOffice &server, const DemoWorld &shop) {

    server.on("GET", "products/simple", [shop](const RecordedRequest &r) {
        const qint64 categoryId = r.queryValue(QStringLiteral("category_id")).value_or(QString()).toLongLong();
        const QString q = r.queryValue(QStringLiteral("q")).value_or(QString()).trimmed().toLower();
        Json out = Json::array();
        for (const Json &p : shop->products) {
            if (categoryId > 0 && p["category_id"].get<qint64>() != categoryId) continue;
            const QString name = QString::fromStdString(p["product_name"].get<std::string>()).toLower();
            const QString code = QString::fromStdString(p["product_code"].get<std::string>());
            if (!q.isEmpty() && !name.contains(q) && !code.contains(q)) continue;
            out.push_back(p);
        }
        return FakeReply::json(ok(out));
    });

    server.on("GET", "products/by-code", [shop](const RecordedRequest &r) {
        const QString code = r.queryValue(QStringLiteral("code")).value_or(QString()).trimmed();
        for (const Json &p : shop->products)
            if (QString::fromStdString(p["product_code"].get<std::string>()) == code) return FakeReply::json(ok(p));
        return FakeReply::json(Json{{"success", false}, {"message", "Produk tidak ditemukan"}}, 404);
    });

    server.on("POST", "transactions", [shop](const RecordedRequest &r) {
        static const QRegularExpression itemKey(QStringLiteral("^items\\[(\\d+)\\]\\[(\\w+)\\]$"));
        std::map<int, std::map<QString, QString>> lines;
        std::map<QString, QString> fields;
        for (const auto &[key, value] : r.formItems()) {
            const auto m = itemKey.match(key);
            if (m.hasMatch()) lines[m.captured(1).toInt()][m.captured(2)] = value.value_or(QString());
            else fields[key] = value.value_or(QString());
        }
        if (lines.empty()) return FakeReply::json(Json{{"success", false}, {"message", "Keranjang kosong"}}, 422);
        Json items = Json::array();
        double total = 0;
        for (const auto &[index, line] : lines) {
            const qint64 id = line.count(QStringLiteral("product_id")) ? line.at(QStringLiteral("product_id")).toLongLong() : 0;
            const qint64 qty = line.count(QStringLiteral("qty")) ? line.at(QStringLiteral("qty")).toLongLong() : 0;
            const double price = line.count(QStringLiteral("price")) ? line.at(QStringLiteral("price")).toDouble() : 0;
            Json *p = shop->product(id);
            if (!p) return FakeReply::json(Json{{"success", false}, {"message", "Produk tidak ditemukan"}}, 422);
            if ((*p)["stock"].get<qint64>() < qty)
                return FakeReply::json(Json{{"success", false}, {"message", "Stok tidak mencukupi"}}, 422);
            (*p)["stock"] = (*p)["stock"].get<qint64>() - qty;
            total += price * double(qty);
            items.push_back(Json{{"product_id", id}, {"product_name", (*p)["product_name"]}, {"qty", qty}, {"price", price}});
        }
        if (fields.count(QStringLiteral("total_amount"))) total = fields[QStringLiteral("total_amount")].toDouble();
        const int saleId = shop->nextSaleId++;
        const std::string code = "TRX-DEMO-" + std::to_string(saleId);
        shop->sales.push_back(Json{{"sale_id", saleId},
                                   {"sale_code", code},
                                   {"total", total},
                                   {"payment_method", fields[QStringLiteral("payment_method")].isEmpty()
                                                          ? std::string("cash")
                                                          : fields[QStringLiteral("payment_method")].toStdString()},
                                   {"created_at", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()},
                                   {"items", items},
                                   {"shift_id", fields.count(QStringLiteral("shift_id")) ? Json(fields[QStringLiteral("shift_id")].toStdString()) : Json(nullptr)},
                                   {"user_id", nullptr},
                                   {"customer_id", fields.count(QStringLiteral("customer_id")) ? Json(fields[QStringLiteral("customer_id")].toStdString()) : Json(nullptr)},
                                   {"uuid", fields.count(QStringLiteral("uuid")) ? Json(fields[QStringLiteral("uuid")].toStdString()) : Json(nullptr)}});
        return FakeReply::json(Json{{"success", true},
                                    {"status", "success"},
                                    {"message", "Transaksi berhasil"},
                                    {"data", Json{{"sale_id", saleId}, {"sale_code", code}, {"total", total}}}});
    });

    server.on("GET", "transactions/history", [shop](const RecordedRequest &r) {
        const QString from = r.queryValue(QStringLiteral("start_date")).value_or(QString());
        const QString to = r.queryValue(QStringLiteral("end_date")).value_or(QString());
        Json out = Json::array();
        for (const Json &s : shop->sales) {
            const QString day = QString::fromStdString(s["created_at"].get<std::string>()).left(10);
            if (!from.isEmpty() && day < from) continue;
            if (!to.isEmpty() && day > to) continue;
            out.push_back(s);
        }
        return FakeReply::json(Json{{"success", true}, {"data", out}});
    });
}
