#include "core/ui/resend_guard.h"

#include <QPointer>
#include <QWidget>

#include "core/ui/dialogs.h"

namespace ui {

ResendGuard::ResendGuard(QString kind, QString what, writes::UnknownWrites &memory)
    : m_kind(std::move(kind)), m_what(std::move(what)), m_memory(&memory) {}

bool ResendGuard::isPending(const Json &body) const { return m_memory->isPending(m_kind, body); }

QCoro::Task<bool> ResendGuard::mayResend(QWidget *parent, Json body) {
    // The guard lives in its page: after a wait only these copies are read.
    const QString kind = m_kind;
    const QString what = m_what;
    writes::UnknownWrites *memory = m_memory;
    const QPointer<QWidget> page(parent);
    if (!memory->isLoaded()) {
        // What earlier runs left is read at start-up; a press this early waits for it.
        co_await memory->ready();
        if (parent && !page) co_return false;
    }
    if (memory->isPending(kind, body)) {
        const QString message = QStringLiteral("Pengiriman sebelumnya tidak mendapat jawaban yang jelas: %1 mungkin sudah "
                                               "tercatat. Kirim lagi hanya jika %1 belum ada di daftar.")
                                    .arg(what);
        const ConfirmStyle style = ConfirmStyle::warning();
        const bool yes = co_await confirm(parent, kAskTitle, message, kAskOk, style);
        if (!yes || (parent && !page)) co_return false;
    }
    // On its way: until its answer is read the outcome is unknown, also when the page is left
    // (or the program ends) before it comes.
    memory->note(kind, body);
    co_return true;
}

writes::Verdict ResendGuard::judge(const Json &body, const Json &reply, writes::Rule rule) {
    const writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Unknown, rule);
    remember(body, verdict);
    return verdict;
}

void ResendGuard::remember(const Json &body, const writes::Verdict &verdict) {
    if (verdict.unknown()) m_memory->note(m_kind, body);
    else m_memory->forget(m_kind, body);
}

QString ResendGuard::unknownMessage(const writes::Verdict &verdict) const {
    // The server's own words tell the user what to look for ("Stok dikunci").
    return writes::unknownWarning(verdict, QStringLiteral("%1 mungkin sudah tercatat. Periksa daftar sebelum mengirim lagi.").arg(m_what));
}

} // namespace ui
