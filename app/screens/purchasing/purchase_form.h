#pragma once
// The create form of a purchase ("Tambah Pembelian"): supplier, date, type, payment status,
// source of funds, invoice number, notes and item lines of product, quantity and unit cost.
// It saves while it stays open: a refused save shows its text and keeps every field and line.
//
// Objects: "purchaseForm" (ui::FormDialog: "formSubmit" is "Simpan Pembelian"),
// "purchaseSupplier", "purchaseDate", "purchaseType", "purchaseStatus", "purchaseSource",
// "purchaseShiftNote", "purchaseInvoice", "purchaseNotes", "purchaseLines", per line
// "purchaseLine" with "purchaseLineName", "purchaseLineQty", "purchaseLineCost",
// "purchaseLineDelete"; "purchaseAddItem" ("Tambah Item"), "purchaseSubtotal",
// "purchaseLinesError" (shown while a line's quantity or cost is no number as typed).
// Product picker: "productPicker" with "productPickerClose" ("Tutup": no choice),
// "productPickerSearch", "productPickerList" (rows
// "productPickerRow" with "productPickerName", "productPickerCode", "productPickerPrice"),
// "productPickerError".

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "core/json.h"
#include "core/ui/form_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QVBoxLayout;

namespace purchasing {
class DayField;
}

class PurchaseForm : public ui::FormDialog {
    Q_OBJECT
public:
    // `suppliers`: supplier records; `products`: product records, offered by the picker until
    // the user searches.
    PurchaseForm(QWidget *parent, Json suppliers, Json products, std::function<QDateTime()> clock = {});
    ~PurchaseForm() override;

    // The body of "purchases/create" as the form stands.
    Json body() const;
    // A supplier is chosen, there is a line, and every line's quantity and unit cost were read
    // as typed.
    bool canSave() const;
    // Sum of quantity times unit cost over the lines.
    double subtotal() const;
    int lineCount() const { return int(m_lines.size()); }

    // Adds a line for a product record (quantity 1, unit cost its purchase price).
    void addLine(const Json &product);
    // Opens the product picker and adds the product chosen.
    QCoro::Task<> pickItem();

    // A number typed into a line's field: the text read as a real; none when it is no finite
    // number or is thousands grouped by "." ("5.000" would read as 5).
    static std::optional<double> readNumber(const QString &text);

    // Shown under the lines while a quantity or unit cost is no number as typed.
    static inline const QString kUnreadLinesMessage =
        QStringLiteral("Qty dan Harga harus berupa angka (tanpa titik ribuan) agar dapat Simpan Pembelian.");

private:
    struct Line {
        Json productId;
        QString name;
        Json qty;
        Json unitCost;
        bool qtyRead = true;  // the quantity field holds a number as typed
        bool costRead = true; // the unit cost field holds a number as typed
        QWidget *row = nullptr;
    };
    void removeLine(const std::shared_ptr<Line> &line);
    void refresh();
    // Every line's quantity and unit cost were read as typed.
    bool linesRead() const;

    Json m_suppliers;
    Json m_products;
    std::function<QDateTime()> m_clock;
    QList<std::shared_ptr<Line>> m_lines;
    QComboBox *m_supplier = nullptr;
    purchasing::DayField *m_date = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QComboBox *m_source = nullptr;
    QWidget *m_shiftNote = nullptr;
    QLineEdit *m_invoice = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QLabel *m_subtotal = nullptr;
    QLabel *m_unreadLines = nullptr;
};

// The product picker: a search over the products offered and, 300 ms after the user stops
// typing, over the server's whole catalogue ("products" with `search`).
class ProductPicker : public QDialog {
    Q_OBJECT
public:
    ProductPicker(QWidget *parent, Json products);

    // The product chosen (after the dialog was accepted).
    const Json &chosen() const { return m_chosen; }
    // The products shown now, in order.
    Json shownProducts() const { return m_shown; }
    // Chooses a shown product by its row, as a click does.
    void choose(int row);
    bool isSearching() const { return m_searching > 0; }

private:
    void filter();
    QCoro::Task<> search(QString text);

    Json m_products;
    Json m_found = Json::array(); // the server's matches of `m_foundFor`
    QString m_foundFor;
    Json m_shown = Json::array();
    Json m_chosen;
    int m_searching = 0;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_error = nullptr;
};

// Opens the picker; the product chosen, or nullopt when it was closed without one.
QCoro::Task<std::optional<Json>> pickProduct(QWidget *parent, Json products);
