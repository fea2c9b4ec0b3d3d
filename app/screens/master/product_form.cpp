// The product form of ProductManagementScreen: the dialog, the checks and the save.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <cmath>

#include "core/ui/form_dialog.h"
#include "core/ui/price_label.h"
#include "core/ui/record_list.h"
#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "providers/auth_provider.h"
#include "screens/master/master_values.h"
#include "screens/master/product_management_screen.h"
#include "services/transaction_service.h"

namespace {

// Reads a whole number in full or not at all: an empty text, "5.000" and a figure beyond 64 bits
// make toLongLong report failure and give none. A sign is accepted, so "-5" comes back as -5 and
// the range check is left to the caller.
std::optional<qint64> wholeOf(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

std::optional<double> ProductManagementScreen::readPrice(const QString &text) {
    const QString t = text.trimmed();
    // "1.500" and "12.500.000" are thousands written with dots, not one and a half: refused
    // rather than saved a thousand times too small.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+$"));
    if (t.isEmpty() || grouped.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok); // C locale: "." is the decimal point, a comma is refused
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Checks the fields in a fixed order and stops at the first one refused, so the caller gets a
// single message at a time. It touches no widget or member: the result depends on the three
// arguments alone.
std::variant<Json, QString> ProductManagementScreen::productBody(const FormInput &input, qint64 productId,
                                                                 const QString &userId) {
    const QString name = input.name.trimmed();
    const QString code = input.code.trimmed();
    if (name.isEmpty()) return QStringLiteral("Nama produk wajib diisi");
    if (code.isEmpty()) return QStringLiteral("Kode produk wajib diisi");
    // A price the pages would mark (below 0, beyond the largest one carried) is refused too.
    const std::optional<double> purchase = Formatters::priceOf(readPrice(input.purchasePrice));
    if (!purchase) return QStringLiteral("Harga beli tidak valid");
    const std::optional<double> selling = Formatters::priceOf(readPrice(input.sellingPrice));
    if (!selling) return QStringLiteral("Harga jual tidak valid");
    const std::optional<qint64> stock = wholeOf(input.stock);
    // Zero is allowed; "-1" reads well as a number and is turned away only here.
    if (!stock || *stock < 0) return QStringLiteral("Stok tidak valid");
    const std::optional<qint64> minStock = wholeOf(input.minStock);
    if (!minStock || *minStock < 0) return QStringLiteral("Stok minimum tidak valid");

    Json body = Json::object();
    body["product_id"] = productId;
    body["product_code"] = code.toStdString();
    body["product_name"] = name.toStdString();
    body["purchase_price"] = double(*purchase);
    body["selling_price"] = double(*selling);
    body["stock"] = *stock;
    body["min_stock"] = *minStock;
    // Without a category the key is still sent, holding null, so the body has the same keys either
    // way.
    body["category_id"] = input.categoryId ? Json(*input.categoryId) : Json(nullptr);
    body["shelf_location"] = input.shelf.trimmed().toStdString();
    body["description"] = input.description.trimmed().toStdString();
    body["is_active"] = input.active ? 1 : 0;
    body["product_type"] = input.productType.toStdString();
    body["user_id"] = userId.toStdString();
    return body;
}

// Builds the dialog for a new product, or for `item` when one is given, and waits until it is
// done. The record is taken by value because a coroutine's reference parameter could dangle once
// it is suspended.
QCoro::Task<> ProductManagementScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    const Json record = editing ? *item : Json::object();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("productForm"),
                                      editing ? QStringLiteral("Edit Produk") : QStringLiteral("Tambah Produk"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *code = dialog->addText(QStringLiteral("productCode"), QStringLiteral("Kode Produk"),
                                      master::textOr(record, "product_code", QString()));
    QLineEdit *name = dialog->addText(QStringLiteral("productName"), QStringLiteral("Nama Produk"),
                                      master::textOr(record, "product_name", QString()));
    // A real price shows with its decimal point (500 as "500.0"), as the record holds it.
    QLineEdit *purchase = dialog->addText(QStringLiteral("productPurchasePrice"), QStringLiteral("Harga Beli"),
                                          master::textOr(record, "purchase_price", QString()), QStringLiteral("Rp "));
    QLineEdit *selling = dialog->addText(QStringLiteral("productSellingPrice"), QStringLiteral("Harga Jual"),
                                         master::textOr(record, "selling_price", QString()), QStringLiteral("Rp "));
    for (QLineEdit *price : {purchase, selling}) price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A stored price that is no money (unreadable, absent or below 0) keeps its text and is
    // marked, as the lists mark it, so that a price is typed before the product is saved.
    if (editing) {
        // Left out for a new product, whose still empty price fields would otherwise be marked as
        // soon as the form opens.
        ui::markPriceField(purchase, !Formatters::priceOf(record, "purchase_price"));
        ui::markPriceField(selling, !Formatters::priceOf(record, "selling_price"));
    }
    // A figure that could not be read starts as it came ("5.000"), as a price does, so that
    // "Stok tidak valid" asks for it rather than a lenient reading being saved over the server's.
    const auto figureText = [&record](const char *key) {
        const std::optional<qint64> figure = amounts::wholeFigureOf(json::member(record, key));
        return figure ? QString::number(*figure) : master::textOr(record, key, QString());
    };
    // A new product starts at "0" and not empty, because productBody refuses an empty figure.
    QLineEdit *stock = dialog->addText(QStringLiteral("productStock"), QStringLiteral("Stok"),
                                       editing ? figureText("stock") : QStringLiteral("0"));
    QLineEdit *minStock = dialog->addText(QStringLiteral("productMinStock"), QStringLiteral("Stok Minimum"),
                                          editing ? figureText("min_stock") : QStringLiteral("0"));
    for (QLineEdit *figure : {stock, minStock}) figure->setInputMethodHints(Qt::ImhDigitsOnly);

    QComboBox *category = dialog->addChoice(QStringLiteral("productCategory"), QStringLiteral("Kategori"));
    // The invalid QVariant stands for no category: the submit callback tests for it and then
    // leaves categoryId unset.
    category->addItem(QStringLiteral("Tanpa Kategori"), QVariant());
    for (const Json &c : m_categories) {
        const std::optional<qint64> id = master::idOf(c, "category_id");
        if (id) ui::addChoice(category, master::textOr(c, "category_name", QString()), QVariant::fromValue<qlonglong>(*id));
    }
    if (editing) {
        const std::optional<qint64> own = json::strictInt(json::str(master::textOr(record, "category_id", QString())));
        if (own) {
            const QVariant value = QVariant::fromValue<qlonglong>(*own);
            if (category->findData(value) < 0) {
                // A category the list does not hold is kept and sent back unless another is picked.
                QString label = master::textOr(record, "category_name", QString());
                // With no name in the record, id 7 is labelled "Kategori #7". Id 0 reads "Tanpa
                // Kategori" like the first entry but keeps 0 as its value, so it is sent back as 0
                // and not as null.
                if (label.isEmpty()) label = *own == 0 ? QStringLiteral("Tanpa Kategori") : QStringLiteral("Kategori #%1").arg(*own);
                ui::addChoice(category, label, value);
            }
            // Looked up again because the entry may have been added just above. Without this step
            // the box would stay on its first entry and a save would replace the product's
            // category with null.
            category->setCurrentIndex(category->findData(value));
        }
    }
    QLineEdit *shelf = dialog->addText(QStringLiteral("productShelf"), QStringLiteral("Lokasi Rak"),
                                       master::textOr(record, "shelf_location", QString()));
    QPlainTextEdit *description = dialog->addMultiline(QStringLiteral("productDescription"), QStringLiteral("Deskripsi"),
                                                       master::textOr(record, "description", QString()), 2);
    QCheckBox *active = dialog->addSwitch(QStringLiteral("productActive"), QStringLiteral("Aktif"),
                                          !editing || master::textOr(record, "is_active", QString()) == QLatin1String("1"));
    code->setFocus();

    // The product type is not shown; it travels through unchanged.
    const QString type = master::textOr(record, "product_type", QStringLiteral("regular"));
    const qint64 productId = editing ? master::idOf(record, "product_id").value_or(0) : 0;
    // Handed to save as a QPointer, which turns null if the dialog is destroyed while the request
    // is out.
    QPointer<ui::FormDialog> guard(dialog);
    dialog->setSubmit([this, guard, code, name, purchase, selling, stock, minStock, category, shelf, description, active,
                       type, productId] {
        // The fields are read into plain values before save starts, so the coroutine has no need
        // of the widgets after it suspends.
        FormInput input;
        input.code = code->text();
        input.name = name->text();
        input.purchasePrice = purchase->text();
        input.sellingPrice = selling->text();
        input.stock = stock->text();
        input.minStock = minStock->text();
        const QVariant chosen = category->currentData();
        if (chosen.isValid()) input.categoryId = chosen.toLongLong();
        input.shelf = shelf->text();
        input.description = description->toPlainText();
        input.active = active->isChecked();
        input.productType = type;
        return save(guard, input, productId);
    });
    co_await ui::runForm(dialog);
}

// Checks the input, then lets the list send it; the answer is false when the input is refused
// before anything is sent. The arguments are taken by value so that they live in the coroutine's
// frame while it waits.
QCoro::Task<bool> ProductManagementScreen::save(QPointer<ui::FormDialog> dialog, FormInput input, qint64 productId) {
    // The signed-in user is read once, when the save leaves.
    QString userId;
    // m_auth is a QPointer, so a provider destroyed in the meantime reads as null. Without a
    // provider or a user object the id stays empty and the body carries an empty user_id.
    if (m_auth && m_auth->currentUser().is_object()) userId = master::textOr(m_auth->currentUser(), "user_id", QString());
    const std::variant<Json, QString> built = productBody(input, productId, userId);
    if (const QString *refusal = std::get_if<QString>(&built)) {
        m_list->showFailure(*refusal, dialog);
        co_return false;
    }
    const Json body = std::get<Json>(built);
    ui::ReplyRule rule;
    rule.succeeded = &TransactionService::isSuccess;
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // The closure owns its copy of the body, so it does not matter when the list runs it. Nothing
    // is sent on this line.
    const ui::RecordList::Send send = [body] { return TransactionService::instance().saveProduct(body); };
    co_return co_await m_list->save(send, rule, dialog);
}
