/*
 * Describes the two journals as data and routes their operations. Each journal is one constant
 * JournalKind, filled by its make function and handed out by reference, so the screen and the form
 * can read texts, keys and colours without asking which journal they serve. The category lookups
 * scan the short list in order, and rowCategory() builds on them. The `income` flag decides how a
 * row's category is shown and which call of TransactionService runs.
 */
#include "screens/finance/journal_kind.h"

#include "screens/finance/finance_ui.h"
#include "services/transaction_service.h"

namespace {

// The three key pointers have no default in the struct, so each make function must set them;
// string literals suit, as they live as long as the program.
JournalKind makeExpense() {
    JournalKind k;
    k.income = false;
    k.idKey = "expense_id";
    k.nameKey = "expense_name";
    k.dateKey = "expense_date";
    k.nameColumn = QStringLiteral("Nama Pengeluaran");
    k.emptyText = QStringLiteral("Belum ada pengeluaran");
    k.loadFailurePrefix = QStringLiteral("Gagal memuat pengeluaran: ");
    k.color = finance_ui::kRed;
    k.chipColor = finance_ui::kRed;
    k.deleteTitle = QStringLiteral("Hapus Pengeluaran");
    k.deleteQuestion = QStringLiteral("Apakah Anda yakin ingin menghapus pengeluaran ");
    k.deleteSuccess = QStringLiteral("Pengeluaran berhasil dihapus");
    k.titleNew = QStringLiteral("Tambah Pengeluaran");
    k.titleEdit = QStringLiteral("Edit Pengeluaran");
    k.nameLabel = QStringLiteral("Nama Pengeluaran");
    k.nameHint = QStringLiteral("Masukkan nama pengeluaran");
    k.nameRequired = QStringLiteral("Nama pengeluaran wajib diisi");
    k.saveSuccess = QStringLiteral("Pengeluaran berhasil disimpan");
    // Each name is stored as key and label alike, so renaming one also changes the value that is
    // sent and the one hasCategory() looks for.
    for (const char *name : {"Operasional", "Gaji", "Listrik", "Air", "Sewa", "Pembelian", "Lainnya"})
        k.categories.append({QString::fromLatin1(name), QString::fromLatin1(name)});
    // Must be a key from the list above, or the form falls back to the first item.
    k.defaultCategory = QStringLiteral("Operasional");
    return k;
}

// Here keys and labels differ. A label can be reworded freely, but after a change of key, rows
// that carry the old one show it raw instead of a label.
JournalKind makeIncome() {
    JournalKind k;
    k.income = true;
    k.idKey = "income_id";
    k.nameKey = "income_name";
    k.dateKey = "income_date";
    k.nameColumn = QStringLiteral("Nama Pemasukan");
    k.emptyText = QStringLiteral("Belum ada pemasukan");
    k.loadFailurePrefix = QStringLiteral("Gagal memuat pemasukan: ");
    k.color = finance_ui::kGreen;
    k.chipColor = finance_ui::kAccent;
    k.deleteTitle = QStringLiteral("Hapus Pemasukan");
    k.deleteQuestion = QStringLiteral("Apakah Anda yakin ingin menghapus pemasukan ");
    k.deleteSuccess = QStringLiteral("Pemasukan berhasil dihapus");
    k.titleNew = QStringLiteral("Tambah Pemasukan");
    k.titleEdit = QStringLiteral("Edit Pemasukan");
    k.nameLabel = QStringLiteral("Nama Pemasukan");
    k.nameHint = QStringLiteral("Masukkan nama pemasukan");
    k.nameRequired = QStringLiteral("Nama pemasukan wajib diisi");
    k.saveSuccess = QStringLiteral("Pemasukan berhasil disimpan");
    k.categories = {
        {QStringLiteral("hibah"), QStringLiteral("Hibah / Sumbangan")},
        {QStringLiteral("titipan"), QStringLiteral("Barang Titipan / Konsinyasi")},
        {QStringLiteral("denda"), QStringLiteral("Denda / Keterlambatan Supplier")},
        {QStringLiteral("modal_awal"), QStringLiteral("Modal Awal / Suntikan Dana")},
        {QStringLiteral("lainnya"), QStringLiteral("Lainnya")},
    };
    k.defaultCategory = QStringLiteral("lainnya");
    return k;
}

} // namespace

// Built on the first call and the same object ever after, so a form may hold the reference.
const JournalKind &JournalKind::expenseJournal() {
    static const JournalKind kind = makeExpense();
    return kind;
}

const JournalKind &JournalKind::incomeJournal() {
    static const JournalKind kind = makeIncome();
    return kind;
}

bool JournalKind::hasCategory(const QString &key) const {
    for (const auto &c : categories)
        if (c.first == key) return true;
    return false;
}

// An empty result means "unknown" to rowCategory(), so no category should have an empty label.
QString JournalKind::labelOf(const QString &key) const {
    for (const auto &c : categories)
        if (c.first == key) return c.second;
    return {};
}

// An expense row shows its text unchecked, even if it is not in the list. For income, "denda"
// becomes "Denda / Keterlambatan Supplier", a null becomes "Lainnya", and an unlisted "bonus"
// stays "bonus".
QString JournalKind::rowCategory(const Json &row) const {
    const Json *v = json::member(row, "category");
    const bool absent = !v || v->is_null();
    if (!income) return absent ? QStringLiteral("-") : json::text(*v);
    const QString key = absent ? QStringLiteral("lainnya") : json::text(*v);
    const QString label = labelOf(key);
    return label.isEmpty() ? key : label;
}

// The texts are taken by value so that the coroutine owns them while it waits; references could
// outlive the caller's strings.
QCoro::Task<Json> JournalKind::loadPage(QString userId, QString startDate, QString endDate, int page) const {
    TransactionService &facade = TransactionService::instance();
    if (income) co_return co_await facade.getIncomesPaginated(userId, startDate, endDate, page);
    co_return co_await facade.getExpensesPaginated(userId, startDate, endDate, page);
}

// The record must carry the keys of this same kind, as JournalForm::record() builds it. It is
// moved on because the coroutine has no further use for its copy.
QCoro::Task<Json> JournalKind::save(Json record) const {
    TransactionService &facade = TransactionService::instance();
    if (income) co_return co_await facade.saveIncome(std::move(record));
    co_return co_await facade.saveExpense(std::move(record));
}

// The bare number does not say which journal it belongs to, so it must be called on the kind whose
// row supplied the id.
QCoro::Task<Json> JournalKind::remove(qint64 id) const {
    TransactionService &facade = TransactionService::instance();
    if (income) co_return co_await facade.deleteIncome(id);
    co_return co_await facade.deleteExpense(id);
}
