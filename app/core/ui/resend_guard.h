#pragma once
// Keeps a write that moves money or stock from going out twice without the user's word.
//
// Such a write carries no id the server could know it by: when no answer came (or none that
// could be read), it may have been booked, and sending the same form again could book it twice.
// The form keeps its input and says so (unknownMessage); the next send of the very same body
// asks "Kirim Lagi?" ("Tetap Kirim" / "Batal") first. Another body, or a clear answer, ends it.

#include <QCoroTask>
#include <QString>
#include <optional>

#include "core/json.h"
#include "core/write_verdict.h"

class QWidget;

namespace ui {

class ResendGuard {
public:
    // `what`: the write as the user knows it ("Retur", "Pengeluaran", ...).
    explicit ResendGuard(QString what);

    // Before sending `body`: true when it may go; asks first when the last send of this same
    // body had an unknown outcome.
    QCoro::Task<bool> mayResend(QWidget *parent, Json body);
    // After the reply: its verdict as a money or stock write's (writes::Silence::Unknown),
    // with the write's own test of a yes when it has one (half a yes is unknown too);
    // remembers the body when the outcome is unknown, forgets it otherwise.
    writes::Verdict judge(const Json &body, const Json &reply, writes::Rule rule = nullptr);
    // The message of an unknown outcome.
    QString unknownMessage(const writes::Verdict &verdict) const;
    // Whether the last send of this body had an unknown outcome.
    bool isPending(const Json &body) const;

    static inline const QString kAskTitle = QStringLiteral("Kirim Lagi?");
    static inline const QString kAskOk = QStringLiteral("Tetap Kirim");

private:
    QString m_what;
    std::optional<QByteArray> m_unknownBody;
};

} // namespace ui
