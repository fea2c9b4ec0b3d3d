#include "services/card_payment_rules.h"

#include "core/utils/formatters.h"

#include <algorithm>
#include <cmath>

namespace {

QString todayOf(const QDate &today) { return today.toString(QStringLiteral("yyyy-MM-dd")); }

// A numeric member: numbers as they are, numeric text read as a number; none when
// absent, null or not a number.
std::optional<double> numberOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        bool ok = false;
        const double d = json::text(*value).trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
    }
    return std::nullopt;
}

double numberOr(const Json &record, const char *key, double fallback) { return numberOf(record, key).value_or(fallback); }

bool isBlocked(const Json &customer) {
    const Json *blocked = json::member(customer, "is_blocked");
    return blocked && blocked->is_boolean() && blocked->get<bool>();
}

Json refused(const QString &message) {
    Json out = Json::object();
    out["ok"] = false;
    out["message"] = json::str(message);
    return out;
}

// The record's spending of `today`, 0 when it belongs to another day.
double spentTodayOnRecord(const Json &customer, const QString &today) {
    if (json::textOf(customer, "spent_today_date") != today) return 0.0;
    return numberOr(customer, "spent_today", 0.0);
}

} // namespace

double roundToCents(double value) { return std::round(value * 100.0) / 100.0; }

Json evaluateOnlineRfidPayment(const Json &customer, const Json &limitCheck, double amount, double liveBalance) {
    if (isBlocked(customer)) return refused(QStringLiteral("Kartu RFID pelanggan diblokir."));
    if (amount > liveBalance) return refused(QStringLiteral("Saldo tidak cukup."));

    const Json *statusValue = json::member(limitCheck, "status");
    const QString status = (statusValue && !statusValue->is_null()) ? json::text(*statusValue) : QStringLiteral("ok");
    const Json *messageValue = json::member(limitCheck, "message");
    const bool hasMessage = messageValue && !messageValue->is_null();

    if (status == QLatin1String("error"))
        return refused(hasMessage ? json::text(*messageValue) : QStringLiteral("Gagal cek limit."));

    bool needsPin = false;
    if (status == QLatin1String("pin_required")) {
        const Json *canProceed = json::member(limitCheck, "can_proceed");
        if (canProceed && canProceed->is_boolean() && !canProceed->get<bool>())
            return refused(hasMessage ? json::text(*messageValue) : QStringLiteral("Limit terlampaui dan PIN belum diatur."));
        needsPin = true;
    }

    Json out = Json::object();
    out["ok"] = true;
    out["needs_pin"] = needsPin;
    out["customer"] = customer;
    out["live_balance"] = liveBalance;
    return out;
}

Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday, const QDate &date) {
    if (isBlocked(customer)) return refused(QStringLiteral("Kartu RFID pelanggan diblokir."));

    const std::optional<double> perSale = numberOf(customer, "transaction_limit");
    if (perSale && *perSale > 0 && amount > *perSale)
        return refused(QStringLiteral("Melebihi limit transaksi offline (Maks: ") + Formatters::currency(*perSale) +
                       QStringLiteral("). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN."));

    const double daily = numberOr(customer, "daily_limit", 0.0);
    if (daily > 0) {
        const QString today = todayOf(date);
        double spent = spentToday;
        if (spent <= 0 && numberOf(customer, "spent_today") && json::textOf(customer, "spent_today_date") == today)
            spent = numberOr(customer, "spent_today", 0.0);
        if (spent + amount > daily)
            return refused(QStringLiteral("Melebihi limit harian offline (Sisa limit: ") +
                           Formatters::currency(std::max(0.0, daily - spent)) +
                           QStringLiteral("). Sambungkan internet untuk verifikasi PIN."));
    }

    const double balance = std::max(0.0, numberOr(customer, "balance", 0.0));
    const double debt = amount > balance ? roundToCents(amount - balance) : 0.0;

    Json out = Json::object();
    out["ok"] = true;
    out["debt_amount"] = debt;
    out["customer"] = customer;
    return out;
}

Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday) {
    return evaluateOfflineRfidPayment(customer, amount, spentToday, QDate::currentDate());
}

Json withOfflineRfidFlags(const Json &sale, double debtAmount) {
    Json out = sale.is_object() ? sale : Json::object();
    out["rfid_offline"] = true;
    out["debt_amount"] = debtAmount;
    out["limit_checked_offline"] = true;
    out["pending_verification"] = true;
    return out;
}

Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount, const QDate &date) {
    const QString today = todayOf(date);
    const double paidFromBalance = roundToCents(amount - debtAmount);
    const double balance = roundToCents(std::max(0.0, numberOr(customer, "balance", 0.0) - paidFromBalance));
    const double debt = roundToCents(numberOr(customer, "outstanding_debt", 0.0) + debtAmount);
    const double spent = roundToCents(spentTodayOnRecord(customer, today) + amount);

    Json out = customer.is_object() ? customer : Json::object();
    out["balance"] = balance;
    out["outstanding_debt"] = debt;
    out["spent_today"] = spent;
    out["spent_today_date"] = json::str(today);
    return out;
}

Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount) {
    return applyLocalRfidSale(customer, amount, debtAmount, QDate::currentDate());
}
