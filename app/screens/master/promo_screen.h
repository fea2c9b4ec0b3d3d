#pragma once
// Promotions (page 11, "Promo & Diskon"): every promotion from "products/promos", filtered in
// memory by a search in name and code and by a status (active, inactive, expired), created and
// changed in a form dialog, deleted after a confirmation.
//
// Expiry is judged against the screen's clock (the current local time unless one is given):
// a promotion is expired when its `end_date` reads as a date or date-time before that instant;
// a date without a time stands for 00:00 of that day.
//
// Objects: "promoScreen", "promoSearch" (clear action "promoSearchClear"), "promoStatusFilter"
// (values "all", "active", "inactive", "expired"), the list parts of ui::RecordList with prefix
// "promo"; per row "promoRow", "promoRowName", "promoRowCode", "promoRowStatus",
// "promoRowDiscount", "promoRowTerms", "promoEdit", "promoDelete". Form: "promoForm" with
// "promoName", "promoCode", "promoType", "promoValue" (caption "promoValueLabel"),
// "promoMinPurchase", "promoMaxDiscount", "promoUsageLimit", the date tiles "promoStart" and
// "promoEnd", and "promoActive".

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class FormDialog;
class RecordList;
} // namespace ui

class PromoScreen : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit PromoScreen(QWidget *parent = nullptr, Clock clock = {});

    QCoro::Task<> loadData();
    Json filteredPromos() const;
    bool isExpired(const Json &promo) const;
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(Json promoId);

    // "10%" for a percentage, rupiah otherwise.
    static QString discountText(const Json &promo);
    // The period tiles' range of choice.
    static QDate firstPickableDate() { return QDate(2024, 1, 1); }
    static QDate lastPickableDate() { return QDate(2030, 1, 1); }

    ui::RecordList *list() const { return m_list; }
    bool isLoading() const;

private:
    bool passes(const Json &record) const;
    QWidget *buildRow(const Json &record, QWidget *parent);
    QPushButton *dateTile(const QString &objectName, const QString &caption, std::optional<QDate> date, QWidget *parent);
    QCoro::Task<> pickTileDate(QPointer<QPushButton> tile);
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, Json body);

    Clock m_clock;
    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QString m_searchText;
    QString m_statusFilter = QStringLiteral("all");
};
