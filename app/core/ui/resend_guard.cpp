#include "core/ui/resend_guard.h"

#include "core/ui/dialogs.h"

namespace ui {

ResendGuard::ResendGuard(QString what) : m_what(std::move(what)) {}

bool ResendGuard::isPending(const Json &body) const { return m_unknownBody && *m_unknownBody == json::dumpBytes(body); }

QCoro::Task<bool> ResendGuard::mayResend(QWidget *parent, Json body) {
    if (!isPending(body)) co_return true;
    const QString message = QStringLiteral("Pengiriman sebelumnya tidak mendapat jawaban yang jelas: %1 mungkin sudah "
                                           "tercatat. Kirim lagi hanya jika %1 belum ada di daftar.")
                                .arg(m_what);
    const ConfirmStyle style = ConfirmStyle::warning();
    const bool yes = co_await confirm(parent, kAskTitle, message, kAskOk, style);
    co_return yes;
}

writes::Verdict ResendGuard::judge(const Json &body, const Json &reply, writes::Rule rule) {
    const writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Unknown, rule);
    if (verdict.unknown()) m_unknownBody = json::dumpBytes(body);
    else m_unknownBody.reset();
    return verdict;
}

QString ResendGuard::unknownMessage(const writes::Verdict &verdict) const {
    const QString why = verdict.noAnswer ? QStringLiteral("Tidak ada jawaban dari server")
                                         : QStringLiteral("Jawaban server tidak dapat dibaca");
    return QStringLiteral("%1: %2 mungkin sudah tercatat. Periksa daftar sebelum mengirim lagi.").arg(why, m_what);
}

} // namespace ui
