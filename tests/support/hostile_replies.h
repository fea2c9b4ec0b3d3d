#pragma once
// Hostile replies: the demo back-office's own ordinary replies bent one way, so that every
// endpoint answers with what a broken or hostile server could send, without a scripted reply
// per endpoint. The body of every JSON reply is bent whatever its status; other bodies
// (pictures, documents) go out as they are. The envelope's "status" and "success" stay, so
// that the pages take the reply as a success and show what it holds.
//
//   long      one text of each reply 10,000,000 characters long, the others in turn 2,000, 118,
//             64, 4,000 and 90 (within a budget of 14 MiB added to the reply, so that it stays
//             under the client's cap)
//   marks     100,000 combining marks after every text (within a budget of 12 MiB a reply),
//             1,000 after the rest (3 MiB more), then the texts as they are
//   nulls     every text, number and truth value null (objects and lists keep their shape)
//   types     every value of the wrong type: a number as a grouped text ("5.000", "1,5"), a
//             text as a number, a truth value as a text
//   max       every number 1e308
//   min       every number -1e308
//   wide      every number 2^64 (18446744073709551616, one past the largest 64-bit integer)
//   negative  every number but the ids (keys "id" and "..._id") below zero: -|n|, -1 for 0
//   prices    every price (a key that holds "price") unreadable or below zero, in turn: null,
//             "abc", "5.000", "1.500.000", -5000, "" and true; everything else as it is, so
//             that what is in stock could be sold

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"

class FakeBackOffice;

namespace hostile {

enum class Variant { Long, Marks, Nulls, Types, Max, Min, Wide, Negative, Prices };

// Every variant, in the order above.
const QList<Variant> &variants();
QString name(Variant variant);
std::optional<Variant> fromName(const QString &name);

// A reply body bent: JSON texts bent as above, anything else as it is.
QByteArray bend(const QByteArray &body, Variant variant);

// From now on every reply of `server` is bent (nullopt: ordinary replies again). Call it on
// the server's thread.
void install(FakeBackOffice &server, std::optional<Variant> variant);

} // namespace hostile
