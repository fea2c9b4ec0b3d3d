#include "services/card_payment_rules.h"

#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "core/utils/gate_words.h"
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

// The card's block, read in the shapes a server writes a flag (gates::flag): blocked by true, 1,
// "1", "true", "yes", "ya"; free when absent, null or clearly false; anything else cannot be
// read, and the card is not let pay on it.
enum class Block { Free, Blocked, Unreadable };

Block blockOf(const Json &customer) {
    const Json *blocked = json::member(customer, "is_blocked");
    if (!blocked || blocked->is_null()) return Block::Free;
    const std::optional<bool> flag = gates::flag(*blocked);
    if (!flag) return Block::Unreadable;
    return *flag ? Block::Blocked : Block::Free;
}

// The refusal for a card whose block says no (or cannot be read); none for a free card.
std::optional<QString> blockRefusal(const Json &customer) {
    switch (blockOf(customer)) {
    case Block::Free: return std::nullopt;
    case Block::Blocked: return QStringLiteral("Kartu RFID pelanggan diblokir.");
    case Block::Unreadable: return kUnreadableCardBlock;
    }
    return kUnreadableCardBlock;
}

// A limit check's permission (`can_proceed`, `allowed`): absent says nothing; anything but a
// clear yes (null included) says no.
bool deniedByFlag(const Json &map) {
    for (const char *key : {"can_proceed", "allowed"}) {
        const Json *v = json::member(map, key);
        if (v && gates::flag(*v) != true) return true;
    }
    return false;
}

Json refused(const QString &message) {
    Json out = Json::object();
    out["ok"] = false;
    out["message"] = json::str(message);
    return out;
}

// The record's spending of `today`, 0 when it belongs to another day (or to no day it names).
double spentTodayOnRecord(const Json &customer, const QDate &today) {
    if (spendingDayOf(customer, today) != SpendingDay::Today) return 0.0;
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

namespace {

SpendingDay spendingDayOfText(const QString &text, const QDate &today) {
    // A date, then optionally a time (hours and minutes, seconds, a fraction) and a zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})(?:[ T]\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed.size() > 40) return SpendingDay::Unreadable;
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch()) return SpendingDay::Unreadable;
    const QDate written = QDate::fromString(match.captured(1), Qt::ISODate);
    if (!written.isValid()) return SpendingDay::Unreadable;
    if (written == today) return SpendingDay::Today;
    if (match.captured(2).isEmpty()) return SpendingDay::OtherDay;
    // With a zone: the moment on the local clock.
    QString iso = trimmed;
    iso[10] = QLatin1Char('T');
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid()) return SpendingDay::Unreadable;
    return moment.toLocalTime().date() == today ? SpendingDay::Today : SpendingDay::OtherDay;
}

} // namespace

bool isSpendingDate(const QString &text, const QDate &today) { return spendingDayOfText(text, today) == SpendingDay::Today; }

SpendingDay spendingDayOf(const Json &customer, const QDate &today) {
    const Json *date = json::member(customer, "spent_today_date");
    if (!date || date->is_null()) return SpendingDay::None;
    // A number (an epoch, a year) names no day the way the record's dates are written.
    if (!date->is_string()) return SpendingDay::Unreadable;
    const QString text = json::text(*date);
    if (text.trimmed().isEmpty()) return SpendingDay::None;
    return spendingDayOfText(text, today);
}

bool sameCustomerKind(const QString &kind, const QString &other) {
    return kind.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
}

namespace {

enum class LimitWord { Absent, Pass, PinRequired, Other };

// A limit check's status: absent, a yes ("ok", "success"), "pin_required", or anything else
// (another word, a failure, a value that is no text). Letter case, blanks, underscores and
// hyphens aside.
LimitWord limitWordOf(const Json &map) {
    const gates::Status status = gates::statusOf(map);
    if (!status.present) return LimitWord::Absent;
    if (!status.word) return LimitWord::Other;
    if (*status.word == "ok" || *status.word == "success") return LimitWord::Pass;
    if (*status.word == "pinrequired") return LimitWord::PinRequired;
    return LimitWord::Other;
}

} // namespace

Json limitCheckOf(const Json &reply) {
    const auto refusal = [](const QString &message) {
        return Json{{"status", "error"}, {"message", json::str(message.isEmpty() ? QStringLiteral("Gagal cek limit.") : message)}};
    };
    if (!reply.is_object()) return refusal(QString());
    const Json *data = json::member(reply, "data");
    // Limit data that is no map (a list, as a list reply arrives wrapped, false, a word) is no
    // limit check.
    if (data && !data->is_object()) return refusal(messageOf({&reply}));
    const bool dataIsMap = data != nullptr;
    Json limit = dataIsMap ? *data : reply;
    const QString message = messageOf({dataIsMap ? data : nullptr, &reply});

    // The whole reply, at any depth, says yes: every standing is "ok", "success" (or the
    // markers' "sukses", "berhasil") or "pin_required", and nothing marks the card or its owner
    // out or is a word the check does not know. A marker or message that says no refuses too,
    // unless the PIN is asked for (the server refuses the sale without it, and says so).
    const gates::Reading whole = gates::readWhole(reply, gates::Gate::Limit);
    if (whole.out || whole.failedTop || whole.failedStanding || whole.unknown) return refusal(message);
    if (whole.no && !whole.pinRequired) return refusal(message);

    if (whole.pinRequired) {
        limit["status"] = "pin_required";
    } else if (const gates::Status own = gates::statusOf(limit); own.present) {
        // A yes of the markers ("sukses", "berhasil") inside the limit is its "ok".
        const bool plain = own.word && (*own.word == "ok" || *own.word == "success");
        limit["status"] = plain ? json::str(QString::fromStdString(*own.word)) : Json("ok");
    }
    // A no to going on anywhere in the reply holds for the limit.
    if (whole.notAllowed) limit["can_proceed"] = false;
    return limit;
}

double roundToCents(double value) { return std::round(value * 100.0) / 100.0; }

Json evaluateOnlineRfidPayment(const Json &customer, const Json &limitCheck, double amount, double liveBalance) {
    if (const std::optional<QString> refusal = blockRefusal(customer)) return refused(*refusal);
    if (!std::isfinite(liveBalance)) return refused(kUnreadableCardBalance);
    if (amount > liveBalance) return refused(QStringLiteral("Saldo tidak cukup."));

    const Json *messageValue = json::member(limitCheck, "message");
    const bool hasMessage = messageValue && !messageValue->is_null();
    const auto refusedWith = [&](const QString &fallback) {
        return refused(hasMessage ? json::text(*messageValue) : fallback);
    };

    // The check lets the sale on only on a yes: no status, "ok" or "success", or "pin_required"
    // that asks for the PIN; a `can_proceed` or `allowed` that is no clear yes refuses whatever
    // the status says.
    bool needsPin = false;
    switch (limitWordOf(limitCheck)) {
    case LimitWord::Absent:
    case LimitWord::Pass:
        if (deniedByFlag(limitCheck)) return refusedWith(QStringLiteral("Gagal cek limit."));
        break;
    case LimitWord::PinRequired:
        if (deniedByFlag(limitCheck)) return refusedWith(QStringLiteral("Limit terlampaui dan PIN belum diatur."));
        needsPin = true;
        break;
    case LimitWord::Other: return refusedWith(QStringLiteral("Gagal cek limit."));
    }

    Json out = Json::object();
    out["ok"] = true;
    out["needs_pin"] = needsPin;
    out["customer"] = customer;
    out["live_balance"] = liveBalance;
    return out;
}

Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday, const QDate &date) {
    if (const std::optional<QString> refusal = blockRefusal(customer)) return refused(*refusal);
    // A limit, balance, debt, spending or day of spending that stands but cannot be read is not
    // checked as if it were absent: the card is checked with the server instead.
    if (anyUnreadableFigure(customer) || !std::isfinite(spentToday) ||
        spendingDayOf(customer, date) == SpendingDay::Unreadable)
        return refused(kUnreadableCardFigures);

    const CardFigure perSale = cardFigure(customer, "transaction_limit");
    if (perSale.present() && perSale.value > 0 && amount > perSale.value)
        return refused(QStringLiteral("Melebihi limit transaksi offline (Maks: ") + Formatters::currency(perSale.value) +
                       QStringLiteral("). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN."));

    const double daily = figureOr(customer, "daily_limit", 0.0);
    if (daily > 0) {
        double spent = spentToday;
        if (spent <= 0 && cardFigure(customer, "spent_today").present() && spendingDayOf(customer, date) == SpendingDay::Today)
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
