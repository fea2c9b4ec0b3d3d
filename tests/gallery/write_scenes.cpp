/*
 * Builds the table of write scenes that the write walk runs, and finds and answers the dialogs
 * that stand in the way of a write. A scene's fill opens its page and enters the values, returning
 * an empty text or what was missing at the first step that failed. Its save makes the sending
 * press and may be called again after a first send, so it reports false when the control is gone.
 * Both work on the Stage passed in and keep nothing between calls, which lets the walk fill one
 * scene twice on the same stage.
 */
#include "write_scenes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include "core/ui/navigator.h"
#include "core/ui/record_list.h"
#include "scenes.h"
#include "screens/purchasing/purchase_form.h"
#include "stage.h"

namespace gallery {

namespace {

// Writes into a shown multi-line field.
bool note(Stage &stage, const QString &name, const QString &text) {
    auto *field = qobject_cast<QPlainTextEdit *>(stage.waitShown(name));
    if (!field) return false;
    field->setPlainText(text);
    return true;
}

// Chooses the entry of a shown drop-down whose text is `text` (empty: its second entry).
bool choose(Stage &stage, const QString &name, const QString &text = QString()) {
    auto *box = qobject_cast<QComboBox *>(stage.waitShown(name));
    if (!box) return false;
    // An empty `text` takes index 1, and findText() gives -1 for a text it does not find. Either
    // index outside the box, such as 1 in a box of one entry, goes to ui::chooseValue() instead of
    // setCurrentIndex().
    const int index = text.isEmpty() ? 1 : box->findText(text);
    if (index < 0 || index >= box->count()) return ui::chooseValue(box, text);
    box->setCurrentIndex(index);
    return true;
}

// Types each (field, text) in turn; the first field that did not appear, or an empty text.
QString typeAll(Stage &stage, const QList<std::pair<QString, QString>> &fields) {
    // Fields are filled in list order and the first failure ends the run, so fields after it stay
    // untouched.
    for (const auto &[name, text] : fields)
        if (!stage.type(name, text)) return missing(name);
    return {};
}

// Presses the shown control of that name; false, at once, when none is shown (a form that
// closed has nothing to press again).
bool press(Stage &stage, const char *button) {
    // findShown() rather than waitShown(), as the walk presses again after a write that may have
    // closed the form. A disabled control counts as nothing to press.
    QWidget *control = stage.findShown(QString::fromLatin1(button));
    return control && control->isEnabled() && stage.click(control);
}

// Takes the form settlementForm() leaves and sets its method to "transfer"; the press of
// formSubmit is left to the scene's save.
QString openSheetItems(Stage &stage) {
    if (QString e = settlementForm(stage); !e.isEmpty()) return e;
    return choose(stage, QStringLiteral("settlementMethod"), QStringLiteral("transfer")) ? QString()
                                                                                          : missing(QStringLiteral("settlementMethod"));
}

QString purchase(Stage &stage) {
    if (QString e = pressOnPage(stage, 13, QStringLiteral("addButton"), QStringLiteral("purchaseForm")); !e.isEmpty()) return e;
    if (!choose(stage, QStringLiteral("purchaseSupplier"))) return missing(QStringLiteral("purchaseSupplier"));
    if (!stage.click(QStringLiteral("purchaseAddItem"))) return missing(QStringLiteral("purchaseAddItem"));
    auto *picker = qobject_cast<ProductPicker *>(stage.waitShown(QStringLiteral("productPicker")));
    if (!picker) return missing(QStringLiteral("productPicker"));
    stage.type(QStringLiteral("productPickerSearch"), QStringLiteral("nasi"));
    // Products may come some time after the search is typed, so this polls for up to 5 s.
    // choose(0) below needs at least one product in the list.
    if (!QTest::qWaitFor([picker] { return !picker->shownProducts().empty(); }, 5000)) return missing(QStringLiteral("a product to buy"));
    picker->choose(0);
    return typeAll(stage, {{QStringLiteral("purchaseLineQty"), QStringLiteral("12")}});
}

// Runs search, result row, quantity and branch in that order; the first step that fails returns
// the name of its own control, which tells the walk how far the form got.
QString transferFilled(Stage &stage) {
    if (QString e = pressOnPage(stage, 21, QStringLiteral("addButton"), QStringLiteral("transferForm")); !e.isEmpty()) return e;
    if (!stage.type(QStringLiteral("transferProductSearch"), QStringLiteral("pulpen"))) return missing(QStringLiteral("transferProductSearch"));
    if (!stage.click(QStringLiteral("transferResultRow"))) return missing(QStringLiteral("transferResultRow"));
    if (!stage.type(QStringLiteral("transferLineQty"), QStringLiteral("10"))) return missing(QStringLiteral("transferLineQty"));
    return choose(stage, QStringLiteral("transferBranch"), QStringLiteral("Kantin Putra")) ? QString() : missing(QStringLiteral("transferBranch"));
}

// Shared by the count and the finalize scenes. It stops with the line input shown but
// empty-handed: typing a count is itself the write that opname-count measures, so it must not
// happen during the fill.
QString opnameSheet(Stage &stage) {
    if (QString e = pressOnPage(stage, 10, QStringLiteral("opnameRow"), QStringLiteral("opnameSheet")); !e.isEmpty()) return e;
    if (!stage.type(QStringLiteral("opnameSheetSearch"), QStringLiteral("air mineral 600"))) return missing(QStringLiteral("opnameSheetSearch"));
    stage.settle();
    return stage.waitShown(QStringLiteral("opnameLineInput")) ? QString() : missing(QStringLiteral("opnameLineInput"));
}

// A form in a dialog of the UI kit, opened by the page's add button and filled.
std::function<QString(Stage &)> dialogForm(int page, const QString &form, QList<std::pair<QString, QString>> fields) {
    // Captures by value because the returned function is stored in the scene table and runs long
    // after this call's parameters are gone.
    return [page, form, fields](Stage &stage) {
        if (QString e = pressOnPage(stage, page, QStringLiteral("addButton"), form); !e.isEmpty()) return e;
        return typeAll(stage, fields);
    };
}

// The entries are positional: id, fill, save, done, form, sale, opensShift, guarded. So a tail of
// `false, false, true` means guarded only, and a tail left out means all three are false. A new
// field in the middle of WriteScene would shift these values.
QList<WriteScene> buildWriteScenes() {
    using S = QString;
    const auto submit = [](Stage &stage) { return press(stage, "formSubmit"); };
    QList<WriteScene> out;
    out.append({S("sale-cash"), [](Stage &stage) {
                    if (QString e = checkoutWithCart(stage); !e.isEmpty()) return e;
                    return stage.click(QStringLiteral("quickCash_Uang Pas")) ? QString() : missing(QStringLiteral("quickCash_Uang Pas"));
                },
                [](Stage &stage) { return press(stage, "processButton"); }, S("Transaksi Berhasil"), {}, true, true});
    // Differs from sale-cash in the payment: this method also needs a customer, so the fill
    // searches "Dewi" and takes the first result before processButton is pressed.
    out.append({S("sale-card"), [](Stage &stage) {
                    if (QString e = checkoutWithCart(stage); !e.isEmpty()) return e;
                    if (!stage.click(QStringLiteral("method_rfid"))) return missing(QStringLiteral("method_rfid"));
                    if (!stage.type(QStringLiteral("customerSearch"), QStringLiteral("Dewi"))) return missing(QStringLiteral("customerSearch"));
                    return stage.click(QStringLiteral("customerResult_0")) ? QString() : missing(QStringLiteral("customerResult_0"));
                },
                [](Stage &stage) { return press(stage, "processButton"); }, S("Transaksi Berhasil"), {}, true, true});
    out.append({S("shift-open"), [](Stage &stage) {
                    if (QString e = openPage(stage, 2); !e.isEmpty()) return e;
                    return typeAll(stage, {{S("shiftCash"), S("500.000")}});
                },
                [](Stage &stage) { return press(stage, "shiftOpenButton"); }, S("Shift berhasil dibuka"), {}});
    // The fill already presses shiftCloseButton, since that only opens the dialog; closeConfirm is
    // the one press left. It needs an open shift but is no sale, hence `false, true`.
    out.append({S("shift-close"), [](Stage &stage) {
                    if (QString e = openPage(stage, 2); !e.isEmpty()) return e;
                    if (QString e = typeAll(stage, {{S("shiftCash"), S("450.000")}}); !e.isEmpty()) return e;
                    if (!stage.click(QStringLiteral("shiftCloseButton"))) return missing(QStringLiteral("shiftCloseButton"));
                    return stage.waitShown(QStringLiteral("shiftCloseDialog")) ? QString() : missing(QStringLiteral("shiftCloseDialog"));
                },
                [](Stage &stage) { return press(stage, "closeConfirm"); }, S("Shift berhasil ditutup"), {}, false, true});
    out.append({S("stock-adjust"), [](Stage &stage) {
                    if (QString e = openPage(stage, 8); !e.isEmpty()) return e;
                    if (!stage.type(S("adjustSearch"), S("roti cok"))) return missing(S("adjustSearch"));
                    if (!stage.click(S("adjustResultRow"))) return missing(S("adjustResultRow"));
                    if (QString e = typeAll(stage, {{S("adjustQty"), S("5")}}); !e.isEmpty()) return e;
                    return note(stage, S("adjustNotes"), S("Salah hitung kemarin")) ? QString() : missing(S("adjustNotes"));
                },
                [](Stage &stage) { return press(stage, "adjustSave"); }, S("Stok berhasil disesuaikan"), {}, false, false, true});
    // Both scenes fill the same journal form and differ in page and message: "expense" uses page
    // 5, "income" page 6. `page` is captured by value, as it ends with its loop turn.
    for (const auto &[id, page, done] : {std::tuple{"expense", 5, "Pengeluaran berhasil disimpan"},
                                         std::tuple{"income", 6, "Pemasukan berhasil disimpan"}})
        out.append({S(id), [page](Stage &stage) {
                        if (QString e = pressOnPage(stage, page, S("journalAdd"), S("journalForm")); !e.isEmpty()) return e;
                        return typeAll(stage, {{S("journalName"), S("Beli sapu lidi")}, {S("journalAmount"), S("75000")}});
                    },
                    [](Stage &stage) { return press(stage, "journalSave"); }, S(done), S("journalForm"), false, false, true});
    // `done` is empty, so with ordinary replies the walk looks for no message and relies on
    // createReturnScreen having gone.
    out.append({S("return"), [](Stage &stage) {
                    if (QString e = returnWizard(stage, 3); !e.isEmpty()) return e;
                    return note(stage, S("reasonField"), S("Barang rusak")) ? QString() : missing(S("reasonField"));
                },
                [](Stage &stage) { return press(stage, "processButton"); }, {}, S("createReturnScreen"), false, false, true});
    out.append({S("transfer-create"), &transferFilled, [](Stage &stage) { return press(stage, "transferSubmit"); },
                S("Transfer berhasil dibuat"), S("transferForm"), false, false, true});
    out.append({S("transfer-receive"), [](Stage &stage) { return openPage(stage, 21); },
                [](Stage &stage) { return press(stage, "transferReceive"); },
                S("Transfer berhasil diterima"), {}});
    // The first press only raises the page's question; the write needs the yes as well. The &&
    // skips the 3 s wait for a question when the button could not be pressed.
    out.append({S("opname-create"), [](Stage &stage) { return openPage(stage, 10); },
                [](Stage &stage) { return press(stage, "addButton") && answerPageQuestion(stage); },
                S("Sesi pemeriksaan berhasil dibuat"), {}, false, false, true});
    // Here typing 118 is the sending step, with no button after it. The findShown() test makes a
    // vanished input return false, as press() does.
    out.append({S("opname-count"), &opnameSheet,
                [](Stage &stage) { return stage.findShown(S("opnameLineInput")) && stage.type(S("opnameLineInput"), S("118"), true); }, S("Data tersimpan"), {}});
    out.append({S("opname-finalize"), &opnameSheet,
                [](Stage &stage) { return press(stage, "opnameFinalize") && answerPageQuestion(stage); },
                S("Pemeriksaan berhasil difinalisasi"), S("opnameSheet")});
    out.append({S("purchase"), &purchase, submit, {}, S("purchaseForm"), false, false, true});
    out.append({S("consignment-settlement"), &openSheetItems, submit, S("Settlement berhasil dibuat"), S("settlementForm"), false,
                false, true});
    // From here on the scenes share dialogForm() and `submit` and set no flags, so the walk does
    // not demand the resend question of them.
    out.append({S("product"),
                dialogForm(7, S("productForm"), {{S("productCode"), S("BUAH-01")}, {S("productName"), S("Apel Malang")},
                                                 {S("productPurchasePrice"), S("3000")}, {S("productSellingPrice"), S("4500")},
                                                 {S("productStock"), S("24")}}),
                submit, {}, S("productForm")});
    out.append({S("category"), dialogForm(18, S("categoryForm"), {{S("categoryName"), S("Buah Segar")}}), submit,
                S("Kategori ditambahkan"), S("categoryForm")});
    out.append({S("supplier"),
                dialogForm(14, S("supplierForm"), {{S("supplierName"), S("Kebun Kurma Barokah")}, {S("supplierPhone"), S("0812 7777")}}),
                submit, S("Supplier berhasil disimpan"), S("supplierForm")});
    out.append({S("staff"),
                dialogForm(12, S("staffForm"), {{S("staffFullName"), S("Dodi Firmansyah")}, {S("staffUsername"), S("dodi")},
                                                {S("staffPassword"), S("dodi1234")}}),
                submit, {}, S("staffForm")});
    return out;
}

// The visible dialogs whose texts hold `text`.
QDialog *dialogHolding(const Stage &stage, const QString &objectName, const std::function<bool(const QString &)> &holds) {
    for (QWidget *surface : stage.surfaces()) {
        auto *dialog = qobject_cast<QDialog *>(surface);
        // An empty `objectName` accepts a dialog of any name.
        if (!dialog || (!objectName.isEmpty() && dialog->objectName() != objectName)) continue;
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) texts << label->text();
        for (const QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) texts << b->text();
        // The texts are joined by line breaks so that a phrase cannot arise from two neighbours: a
        // label "Kirim" beside a button " Lagi?" must not read as "Kirim Lagi?". The first dialog
        // that passes is returned.
        if (holds(texts.join(QLatin1Char('\n')))) return dialog;
    }
    return nullptr;
}

// The one test that parts the two kinds of question: resendQuestion() takes dialogs that pass it,
// answerPageQuestion() those that fail it. Were the resend question answered here, a save would
// confirm the very resend the walk wants to see asked.
bool asksResend(const QString &texts) { return texts.contains(QLatin1String("Kirim Lagi?")); }

} // namespace

const QList<WriteScene> &writeScenes() {
    // Built once and never changed, so the indexes the walk's cases hold, and references to
    // scenes, stay valid.
    static const QList<WriteScene> all = buildWriteScenes();
    return all;
}

QWidget *resendQuestion(const Stage &stage) { return dialogHolding(stage, QString(), &asksResend); }

bool answerPageQuestion(Stage &stage) {
    QDialog *question = nullptr;
    (void)QTest::qWaitFor([&] {
        // The assignment is the condition: the wait ends once a dialog is found, and `question`
        // stays null after 3 s without one, so qWaitFor's own result is not needed.
        return (question = dialogHolding(stage, QStringLiteral("confirmDialog"), [](const QString &t) { return !asksResend(t); }));
    }, 3000);
    if (!question) return false;
    auto *ok = question->findChild<QAbstractButton *>(QStringLiteral("dialogOk"));
    return ok && stage.click(ok);
}

} // namespace gallery
