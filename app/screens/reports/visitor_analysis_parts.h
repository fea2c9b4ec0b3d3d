#pragma once
// Pieces of the visitor analysis page: its totals with their fallbacks, the three-tab bar
// with row counts, and the hourly distribution card.

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/json.h"

class QPushButton;

namespace ui {
class Pill;
}

namespace reports::visitor {

struct Totals {
    qint64 visits = 0;
    double revenue = 0;
    double averagePerDay = 0;
};

// The summary's figures, each falling back to the daily rows: visits from `total_trx` when
// at least 1, else the sum of the days' `trx` (`transaction_count` when absent or null), cut
// to a whole number; revenue from `total_revenue` when above 0 or unreadable (unknown, NaN), else
// the sum of the days' `revenue` (unknown when one of them is unreadable);
// the average from `avg_per_day` when above 0, else visits per daily row (0 without rows).
Totals totals(const Json &summary, const Json &dailyRows);
// A visit count grouped like money without the currency: 1234 -> "1.234".
QString groupedCount(qint64 count);
// The type's colour: santri blue, asatidz or ustadz purple, else invalid (the text colour).
QColor typeColor(const QString &customerType);
// "08:00" from an `hour_of_day` of 8.
QString hourLabel(const Json *hourOfDay);

// One tab of the bar: key, label, icon and the count shown in its pill.
struct Tab {
    QString key;
    QString label;
    QString icon;
    qsizetype count = 0;
};

// Three buttons in a row: the active one filled with the accent, white bold text, raised;
// the others flat and grey. Each carries a pill with its count (countPill). Objects:
// "visitorTabs", the buttons "tab<Key>" ("tabDaily").
class TabBar : public QWidget {
    Q_OBJECT
public:
    TabBar(const QList<Tab> &tabs, const QString &active, QWidget *parent = nullptr);
    QString active() const { return m_active; }
    void setActive(const QString &key);
    QPushButton *button(const QString &key) const;
    ui::Pill *countPill(const QString &key) const;

signals:
    void selected(const QString &key);

private:
    void restyle();

    struct Entry {
        QString key;
        QPushButton *button = nullptr;
        ui::Pill *pill = nullptr;
        QList<QWidget *> inks; // icon and label, recoloured with the state
    };
    QList<Entry> m_entries;
    QString m_active;
};

// "DISTRIBUSI JAM KUNJUNGAN": one tile 58 wide per hour row, in the order received, in a row
// that scrolls sideways. Each tile: the hour, a bar 3 high filled to count / peak, the count.
// Objects: "hourlyDistribution", tiles "hourTile" (property "fraction"), with "hourLabel",
// "hourBar" and "hourCount".
class HourlyDistribution : public QFrame {
    Q_OBJECT
public:
    explicit HourlyDistribution(const Json &hourRows, QWidget *parent = nullptr);
};

} // namespace reports::visitor
