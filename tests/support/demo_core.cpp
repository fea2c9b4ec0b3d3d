// Demo data of the selling road: categories, products, product lookup by code, the sale post
// and the sales history.

#include <QDateTime>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "demo_data.h"
#include "fake_backoffice.h"

namespace {

struct DemoShop {
    Json categories = Json::array();
    Json products = Json::array();
    Json sales = Json::array();
    int nextSaleId = 1001;
};

Json category(int id, const char *name) { return Json{{"category_id", id}, {"category_name", name}, {"is_active", 1}}; }

using demo::ok;
using demo::product;

void seed(DemoShop &shop) {
    shop.categories = Json::array({category(1, "Makanan"), category(2, "Minuman"), category(3, "Alat Tulis"),
                                   category(4, "Pakaian"), category(5, "Kebutuhan Harian")});
    const Json sizes = Json::array({Json{{"variant_id", 71}, {"variant_name", "S"}, {"selling_price", 45000.0}, {"stock", 6}},
                                    Json{{"variant_id", 72}, {"variant_name", "M"}, {"selling_price", 45000.0}, {"stock", 9}},
                                    Json{{"variant_id", 73}, {"variant_name", "L"}, {"selling_price", 50000.0}, {"stock", 4}}});
    shop.products = Json::array({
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
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    shop.sales = Json::array({
        Json{{"sale_id", 1000},
             {"sale_code", "TRX-DEMO-1000"},
             {"total", 17000.0},
             {"payment_method", "cash"},
             {"created_at", (today + QStringLiteral(" 07:45:00")).toStdString()},
             {"items", Json::array({Json{{"product_id", 1}, {"product_name", "Roti Cokelat"}, {"qty", 2}, {"price", 5000.0}},
                                    Json{{"product_id", 7}, {"product_name", "Buku Tulis 38 Lembar"}, {"qty", 1}, {"price", 7000.0}}})}},
    });
}

Json *findProduct(DemoShop &shop, qint64 id) {
    for (Json &p : shop.products)
        if (p["product_id"].get<qint64>() == id) return &p;
    return nullptr;
}

} // namespace

void installDemoCore(FakeBackOffice &server) {
    auto shop = std::make_shared<DemoShop>();
    seed(*shop);

    server.on("GET", "products/categories", [shop](const RecordedRequest &) { return FakeReply::json(ok(shop->categories)); });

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

    server.on("GET", "products", [shop](const RecordedRequest &) { return FakeReply::json(ok(shop->products)); });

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
            Json *p = findProduct(*shop, id);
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
                                   {"items", items}});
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
