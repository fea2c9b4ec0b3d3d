#pragma once
// The rows of the customer debt report and the list that shows them: the debtors prepared
// once per load (their texts, their lower-case search keys, their amounts), the search over
// them, and a table model and view with a fixed number column and proportional columns.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTableView>

#include "core/json.h"

namespace debt {

struct Debtor {
    QString name;          // "-" when absent or null
    QString identity;      // "-" when absent, null or empty
    QString rfid;          // "" when absent, null or empty
    QString nameKey, identityKey, rfidKey; // lower case, "" when absent or null (searched)
    double balance = 0;    // amounts::figureOf: 0 when absent, NaN (unknown) when unreadable
    double debt = 0;
};

Debtor prepare(const Json &record);
QList<Debtor> prepareAll(const Json &items);
// The positions of the debtors whose name, identity or RFID number holds the search text
// (trimmed, lower case) anywhere; every position for an empty query.
QList<int> filter(const QList<Debtor> &rows, const QString &searchText);

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Name, Identity, Balance, Debt };

    explicit ListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}
    // The debtors and the positions shown, in order. `wide` adds the identity column.
    void setRows(const QList<Debtor> *rows, QList<int> shown, bool wide);
    bool isWide() const { return m_wide; }
    // The debtor of a row; nullptr outside.
    const Debtor *debtor(int row) const;
    // The column a model column stands for (the identity column exists only when wide).
    Column columnKind(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const QList<Debtor> *m_rows = nullptr;
    QList<int> m_shown;
    bool m_wide = true;
};

// The list: a tinted header band, lines 56 high in the reply's order, a thin divider indented
// 16 between two lines. "NO" is 40 wide; the other columns share the rest 3 : 2 : 2 (: 2).
class ListView : public QTableView {
    Q_OBJECT
public:
    explicit ListView(ListModel *model, QWidget *parent = nullptr);
    ListModel *listModel() const { return m_model; }
    void layoutColumns();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ListModel *m_model;
};

} // namespace debt
