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

// Value times 100, rounded to the nearest whole number (halves away from zero), divided by 100.
double roundToCents(double value);

// While the server is reachable, after the server's limit check
// (`limitCheck`: status "error" / "pin_required" / anything else, message, can_proceed).
Json evaluateOnlineRfidPayment(const Json &customer, const Json &limitCheck, double amount, double liveBalance);

// Without the server, from the local customer record and what the card spent today.
Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday, const QDate &today);
Json evaluateOfflineRfidPayment(const Json &customer, double amount, double spentToday);

// A copy of the sale with rfid_offline, debt_amount, limit_checked_offline and
// pending_verification set (added at the end, or replaced where they stood).
Json withOfflineRfidFlags(const Json &sale, double debtAmount);

// The customer record after a card sale stored offline: balance, outstanding_debt,
// spent_today and spent_today_date updated, every other key kept.
Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount, const QDate &today);
Json applyLocalRfidSale(const Json &customer, double amount, double debtAmount);
