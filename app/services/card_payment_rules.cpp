#include "services/card_payment_rules.h"

#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "core/write_verdict.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString todayOf(const QDate &today) { return today.toString(QStringLiteral("yyyy-MM-dd")); }

double figureOr(const Json &record, const char *key, double fallback) { return cardFigure(record, key).valueOr(fallback); }

// The record's figures that the rules and the local update read.
constexpr const char *kCardFigureKeys[] = {"transaction_limit", "daily_limit", "balance", "outstanding_debt", "spent_today"};

bool anyUnreadableFigure(const Json &customer) {
    for (const char *key : kCardFigureKeys)
        if (cardFigure(customer, key).unreadable()) return true;
    return false;
}

QString statusText(const Json &map) {
    const Json *status = json::member(map, "status");
    return status && !status->is_null() ? json::text(*status).trimmed().toLower() : QString();
}

// The first message among the maps that is a text with something in it.
QString messageOf(std::initializer_list<const Json *> maps) {
    for (const Json *map : maps) {
        const Json *message = map ? json::member(*map, "message") : nullptr;
        if (!message || message->is_null()) continue;
        const QString text = json::boundedText(*message).trimmed();
        if (!text.isEmpty()) return text;
    }
    return QString();
}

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
double spentTodayOnRecord(const Json &customer, const QDate &today) {
    if (!isSpendingDate(json::textOf(customer, "spent_today_date"), today)) return 0.0;
    return figureOr(customer, "spent_today", 0.0);
}

} // namespace

CardFigure cardFigure(const Json *value) {
    CardFigure figure;
    if (!value || value->is_null()) return figure;
    const std::optional<double> amount = amounts::readAmount(*value);
    if (amount && std::abs(*amount) <= amounts::kMaxWhole) {
        figure.state = CardFigure::State::Read;
        figure.value = *amount;
    } else {
        figure.state = CardFigure::State::Unreadable;
    }
    return figure;
}

bool isSpendingDate(const QString &text, const QDate &today) {
    // A date, then optionally a time (hours and minutes, seconds, a fraction) and a zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})(?:[ T]\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 40) return false;
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch()) return false;
    const QDate written = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!written.isValid()) return false;
    if (written == today) return true;
    if (match.captured(2).isEmpty()) return false;
    // With a zone: the moment on the local clock.
    QString iso = trimmed;
    iso[10] = QLatin1Char('T');
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return moment.isValid() && moment.toLocalTime().date() == today;
}

bool sameCustomerKind(const QString &kind, const QString &other) {
    return kind.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
}

Json limitCheckOf(const Json &reply) {
    const auto refusal = [](const QString &message) {
        return Json{{"status", "error"}, {"message", json::str(message.isEmpty() ? QStringLiteral("Gagal cek limit.") : message)}};
    };
    if (!reply.is_object()) return refusal(QString());
    const Json *data = json::member(reply, "data");
    // A list where the limit data would be is no limit check (a list reply arrives wrapped so).
    if (data && data->is_array()) return refusal(messageOf({&reply}));
    const bool dataIsMap = data && data->is_object();
    Json limit = dataIsMap ? *data : reply;
    const QString status = statusText(limit);
    if (json::member(limit, "status") && !json::member(limit, "status")->is_null()) limit["status"] = json::str(status);
    const bool saysFailure = writes::saysFailure(reply) || (dataIsMap && writes::saysFailure(*data));
    if (saysFailure && status != QLatin1String("pin_required")) return refusal(messageOf({&reply, dataIsMap ? data : nullptr}));
    return limit;
}

double roundToCents(double value) { return std::round(value * 100.0) / 100.0; }

Json evaluateOnlineRfidPayment(const Json &customer, const Json &limitCheck, double amount, double liveBalance) {
    if (isBlocked(customer)) return refused(QStringLiteral("Kartu RFID pelanggan diblokir."));
    if (!std::isfinite(liveBalance)) return refused(kUnreadableCardBalance);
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
    // A limit, balance, debt or spending that stands but cannot be read is not checked as if it
    // were absent: the card is checked with the server instead.
    if (anyUnreadableFigure(customer) || !std::isfinite(spentToday)) return refused(kUnreadableCardFigures);

    const CardFigure perSale = cardFigure(customer, "transaction_limit");
    if (perSale.present() && perSale.value > 0 && amount > perSale.value)
        return refused(QStringLiteral("Melebihi limit transaksi offline (Maks: ") + Formatters::currency(perSale.value) +
                       QStringLiteral("). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN."));

    const double daily = figureOr(customer, "daily_limit", 0.0);
    if (daily > 0) {
        double spent = spentToday;
        if (spent <= 0 && cardFigure(customer, "spent_today").present() &&
            isSpendingDate(json::textOf(customer, "spent_today_date"), date))
            spent = figureOr(customer, "spent_today", 0.0);
        if (spent + amount > daily)
            return refused(QStringLiteral("Melebihi limit harian offline (Sisa limit: ") +
                           Formatters::currency(std::max(0.0, daily - spent)) +
                           QStringLiteral("). Sambungkan internet untuk verifikasi PIN."));
    }

    const double balance = std::max(0.0, figureOr(customer, "balance", 0.0));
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
    const double balance = roundToCents(std::max(0.0, figureOr(customer, "balance", 0.0) - paidFromBalance));
    const double debt = roundToCents(figureOr(customer, "outstanding_debt", 0.0) + debtAmount);
    const double spent = roundToCents(spentTodayOnRecord(customer, date) + amount);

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
