#pragma once
// The open items of one consignor, in a bottom sheet: the selection row ("Pilih Semua" and the
// count), the items (a tick box, the product, the sale and when it was paid, quantity times
// unit cost and the line total; a selected row tinted), and the footer with the selected
// total, "Batal" and "Buat Settlement". The rows are painted, not built of widgets, so that a
// supplier with thousands of open items opens at once.
//
// Objects: "openItemsSheet", "sheetSupplierName", "sheetSupplierTotal", "sheetClose",
// "sheetSelectAll", "sheetCount", "sheetItems" (a QListView over OpenItemsModel),
// "sheetEmpty" ("Tidak ada item open"), "sheetTotal", "sheetCancel", "sheetCreate".
// The sheet closes with the result "create" from "Buat Settlement", with none otherwise.

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace consignment {

class ConsignmentState;

class OpenItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        SaleItemIdRole = Qt::UserRole + 1, // the id, or an invalid QVariant when it has none
        SecondLineRole,                    // "sale_code • paid_at"
        QuantityRole,                      // "2.5 x Rp 300"
        LineTotalRole,                     // "Rp 750"
        SelectableRole,
    };

    explicit OpenItemsModel(ConsignmentState *state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The state's items were replaced / some ticks changed (empty: any of them).
    void reload();
    void ticksChanged(const QList<int> &rows);

private:
    ConsignmentState *m_state;
};

class OpenItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 60;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class OpenItemsSheet : public QWidget {
    Q_OBJECT
public:
    OpenItemsSheet(ConsignmentState *state, QWidget *parent = nullptr);

    QListView *view() const { return m_view; }
    OpenItemsModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshSelection(const QList<int> &rows);
    void close(const char *result);

    ConsignmentState *m_state;
    OpenItemsModel *m_model = nullptr;
    QListView *m_view = nullptr;
    QStackedWidget *m_body = nullptr;
    QCheckBox *m_selectAll = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace consignment
