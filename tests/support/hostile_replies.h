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
//
// The write variants leave every read as it is and answer every write (any method but GET,
// sign-ins and the card limit check aside) in place of its ordinary reply, after the demo has
// done what the write asks (so that a reply that never comes stands for a write the server may
// well have booked):
//
//   write-list             200 []
//   write-failed-list      200 [{"success":false,"message":"...ditolak"}]
//   write-html-list        the same list as text/html
//   write-refused          markers that disagree: {"success":false,"status":"success",...}
//   write-refused-status   the mirror: {"success":true,"status":"error",...}
//   write-error            500 {"status":"error","message":...}
//   write-empty            200 {}
//   write-late             no reply: held until the client gives up
//   write-data-failed      a yes with a no inside `data`: {"success":true,"data":{"status":"failed",...}}
//   write-errors           a yes beside `errors`: {"success":true,"errors":{"items":[...]}}
//   write-failed-message   a yes in a message of failure: {"success":true,"status":"success",
//                          "message":"Transaksi gagal: stok habis"}
//   write-loose-yes        success written as a figure, then as a text, in turn:
//                          {"success":1,"message":"Tersimpan"}, {"success":"true",...}
//   write-half-yes         a yes that no write's own test takes: {"status":"Sukses",...} (the
//                          pages take `success` true or `status` "success"; a sale takes any
//                          word of success)
//   write-decorated        the ordinary reply as a back-office decorates its yes, write after
//                          write: a sentence of its own in `message`, a state of the record it
//                          echoes in `data.status` (when the record has none), `warnings`, an
//                          empty `errors`, a `status` 200 beside `success` true. A success
//                          still: the pages take the write as they do with the ordinary reply

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"

class FakeBackOffice;
struct RecordedRequest;

namespace hostile {

enum class Variant {
    Long, Marks, Nulls, Types, Max, Min, Wide, Negative, Prices,
    WriteList, WriteFailedList, WriteHtmlList, WriteRefused, WriteRefusedStatus, WriteError, WriteEmpty, WriteLate,
    WriteDataFailed, WriteErrors, WriteFailedMessage, WriteLooseYes, WriteHalfYes, WriteServerErrorYes, WriteDeepFailed,
    WriteDecorated
};

// Every variant that bends replies, in the order above.
const QList<Variant> &variants();
// Every write variant, in the order above.
const QList<Variant> &writeVariants();
bool isWriteVariant(Variant variant);
// The server's refusal the write variants carry.
inline constexpr const char *kWriteRefusal = "Stok sedang dikunci, permintaan ditolak";
// A request the write variants answer: not a read, a sign-in nor the card limit check.
bool isWrite(const RecordedRequest &request);
QString name(Variant variant);
std::optional<Variant> fromName(const QString &name);

// The text the long variant lengthened into `text`: its first word when `text` is that word
// over and over (the last time perhaps cut short, as the client cuts long texts); `text` itself
// otherwise. The demo finds a record by a code it gave lengthened, as it does by the code.
QString unlengthened(const QString &text);

// A reply body bent: JSON texts bent as above, anything else as it is (a write variant
// leaves every body as it is).
QByteArray bend(const QByteArray &body, Variant variant);

// From now on every reply of `server` is bent, or every write answered as above (nullopt:
// ordinary replies again). Call it on the server's thread.
void install(FakeBackOffice &server, std::optional<Variant> variant);

} // namespace hostile
