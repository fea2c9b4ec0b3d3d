#pragma once
// Student-card (RFID savings) payment rules. Pure functions: no state, no input
// or output, no clock other than today's date (which the overloads with a
// `today` argument take from the caller); the arguments are never changed.
//
// Decision maps, keys in order:
//   refused          {ok:false, message}
//   accepted online  {ok:true, needs_pin, customer, live_balance}
//   accepted offline {ok:true, debt_amount, customer}

#include "core/json.h"

#include <QDate>
#include <QString>

// The refusal of an offline card sale whose limits, balance, debt or spending of today stand in
// the record but cannot be read: the till cannot check the card without the server.
inline const QString kUnreadableCardFigures =
    QStringLiteral("Data limit kartu tidak dapat dibaca. Sambungkan internet untuk memeriksa kartu.");
// The refusal of a card sale whose `is_blocked` is neither clearly true nor clearly false.
inline const QString kUnreadableCardBlock = QStringLiteral("Status blokir kartu tidak dapat dibaca.");
// The refusal of a card sale decided online whose balance cannot be read.
inline const QString kUnreadableCardBalance = QStringLiteral("Saldo kartu tidak dapat dibaca.");

// A money figure of the customer record (a limit, the balance, the debt, the spending of today),
// read as the money of a reply is read elsewhere (amounts::readAmount): a number, or a text that
// reads whole as a decimal number ("15000", "15000.5"), no further from 0 than
// amounts::kMaxWhole. A member that is absent or null is absent; any other value that does not
// read ("50.000", "20,000", "Rp 15.000", a flag, 1e300) is unreadable, never taken for a
// smaller figure or for no figure at all.
struct CardFigure {
    enum class State { Absent, Read, Unreadable };
    State state = State::Absent;
    double value = 0.0; // when read
    bool present() const { return state != State::Absent; }
    bool unreadable() const { return state == State::Unreadable; }
    double valueOr(double fallback) const { return state == State::Read ? value : fallback; }
};
CardFigure cardFigure(const Json *value);
inline CardFigure cardFigure(const Json &customer, const char *key) { return cardFigure(json::member(customer, key)); }

// Whether the day of a record's spending (`spent_today_date`) is `today`: a date "yyyy-MM-dd",
// or a date-time on that date with " " or "T" between date and time, with or without a zone
// ("2026-12-16 00:00:00", "2026-12-16T00:00:00+07:00"). A time with a zone counts as today when
// the date written is today or the moment falls on today's local date. No date, or anything
// else, is not today.
bool isSpendingDate(const QString &text, const QDate &today);

// The day of a record's spending (`spent_today_date`): none when absent, null or blank; today or
// another day when it reads as isSpendingDate reads a date; unreadable for anything else (a date
// written another way, "16/12/2026", "16-12-2026", an epoch number).
enum class SpendingDay { None, Today, OtherDay, Unreadable };
SpendingDay spendingDayOf(const Json &customer, const QDate &today);

// Whether two customer kinds (owner_type, else type) are the same kind: compared without letter
// case and without the blanks around them ("Santri " is "santri").
bool sameCustomerKind(const QString &kind, const QString &other);

// The limit-check reply of the online decision, from the reply of the server's limit check as
// the server client answers it. The reply's `data` when that is a map, else the reply itself,
// with its `status` written "ok", "success" or "pin_required" ("pin_required" anywhere asks for
// the PIN), and `can_proceed` false in it when a `can_proceed` or `allowed` anywhere in the reply
// is no clear yes. The whole reply is read at any depth (gates::readWhole, gate Limit): it
// refuses ("error" with the server's message, else "Gagal cek limit.") when the reply is no
// object, its `data` stands and is no map (a list, false, a word), a standing anywhere is no yes
// of the check ("limit_exceeded", "denied", a number), anything marks the card or its owner out,
// or a marker or message says no (unless the PIN is asked for, which keeps its meaning).
Json limitCheckOf(const Json &reply);

// Value times 100, rounded to the nearest whole number (halves away from zero), divided by 100.
double roundToCents(double value);

// While the server is reachable, after the server's limit check (`limitCheck`: status,
// message, can_proceed, allowed). The check lets the sale on only on a yes: status absent, "ok"
// or "success", or "pin_required" (then the PIN is needed); any other status refuses with the
// message, else "Gagal cek limit."; `can_proceed` or `allowed` that stands and is no clear yes
// (gates::flag; null is none) refuses whatever the status. A card blocked in any shape a flag is written in
// is refused, and one whose block cannot be read with kUnreadableCardBlock. A live balance that
// is not a finite figure (the record's could not be read) is refused with
// kUnreadableCardBalance.
Json evaluateOnlineRfidPayment(const Json &customer, const Json &limitCheck, double amount, double liveBalance);

// Without the server, from the local customer record and what the card spent today. A record
// figure that stands but cannot be read (cardFigure), a day of spending that cannot be read
// (spendingDayOf), or a spending of today that is not a finite figure, refuses the sale with
// kUnreadableCardFigures. The card's block is read as online.
Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday, const QDate &today);
Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday);

// A copy of the sale with rfid_offline, debt_amount, limit_checked_offline and
// pending_verification set (added at the end, or replaced where they stood).
Json withOfflineRfidFlags(const Json &sale, double debtAmount);

// The customer record after a card sale stored offline: balance, outstanding_debt,
// spent_today and spent_today_date updated, every other key kept.
Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount, const QDate &today);
Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount);
