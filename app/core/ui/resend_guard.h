#pragma once
// Keeps a write that moves money or stock from going out twice without the user's word.
//
// Such a write carries no id the server could know it by: when no answer came (or none that
// could be read), it may have been booked, and sending the same write again could book it
// twice. The form keeps its input and says so (unknownMessage); the next send of the same
// write asks "Kirim Lagi?" ("Tetap Kirim" / "Batal") first. The memory of such writes is the
// process's (writes::UnknownWrites), not the page's: leaving the page, coming back or
// starting the program again keeps the question, for the user who sent the write; a write on
// its way counts as one with an unknown outcome until its answer is read, so leaving the page
// before the answer comes keeps the question too. A clear answer to the same write ends it
// (also the answer to a send the user allowed), as does a day.
// "The same write" is the write as the server would book it (writes::canonicalForm).

#include <QCoroTask>
#include <QString>

#include "core/json.h"
#include "core/unknown_writes.h"
#include "core/write_verdict.h"

class QWidget;

namespace ui {

class ResendGuard {
public:
    // `kind`: the write's key in the memory ("income", "purchase", ...); `what`: the write as
    // the user knows it ("Retur", "Pengeluaran", ...).
    ResendGuard(QString kind, QString what, writes::UnknownWrites &memory = writes::UnknownWrites::shared());

    // Before sending `body`: true when it may go; asks first when the last send of this same
    // write had an unknown outcome. A write let go is taken as sent, its outcome unknown until
    // judge() reads its answer: the caller sends it at once. The guard may be gone when it
    // returns (it reads nothing of itself after waiting).
    QCoro::Task<bool> mayResend(QWidget *parent, Json body);
    // After the reply: its verdict as a money or stock write's (writes::Silence::Unknown),
    // with the write's own test of a yes when it has one (half a yes is unknown too);
    // remembers the write when the outcome is unknown, forgets it otherwise.
    writes::Verdict judge(const Json &body, const Json &reply, writes::Rule rule = nullptr);
    // The message of an unknown outcome.
    QString unknownMessage(const writes::Verdict &verdict) const;
    // Whether the last send of this write had an unknown outcome.
    bool isPending(const Json &body) const;

    static inline const QString kAskTitle = QStringLiteral("Kirim Lagi?");
    static inline const QString kAskOk = QStringLiteral("Tetap Kirim");

private:
    void remember(const Json &body, const writes::Verdict &verdict);

    QString m_kind;
    QString m_what;
    writes::UnknownWrites *m_memory;
};

} // namespace ui
