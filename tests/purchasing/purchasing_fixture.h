#pragma once
// A window hosting one purchasing screen against the fake back-office (the master-data
// fixture), with the pieces of the consignment screen a test drives: supplier cards, the
// open-items sheet and its painted rows.

#include <QCheckBox>
#include <QListView>
#include <QPlainTextEdit>

#include "core/ui/bottom_sheet.h"
#include "core/ui/pill.h"
#include "master/master_fixture.h"
#include "screens/purchasing/consignment_screen.h"
#include "screens/purchasing/consignment_state.h"
#include "screens/purchasing/open_items_sheet.h"

namespace purchasing_test {

using namespace master_test;

inline Json supplierRow(Json id, const char *name, double total, Json items = 1, Json qty = 1) {
    return Json{{"supplier_id", id}, {"supplier_name", name}, {"total_payable", total}, {"total_items", items}, {"total_qty", qty}};
}
inline Json openItem(Json id, const char *name, Json qty, Json cost) {
    return Json{{"sale_item_id", id},   {"product_name_snapshot", name}, {"sale_code", "TRX-1"},
                {"paid_at", "2025-03-01"}, {"qty", qty},                  {"consignment_unit_cost", cost}};
}
inline Json summaryReply(Json rows, Json total, Json count = nullptr) {
    Json data{{"summary", rows}, {"total_payable", total}};
    if (!count.is_null()) data["total_suppliers"] = count;
    return ok(data);
}
inline Json settlementsReply(Json rows) { return ok(Json{{"settlements", rows}}); }

class PurchasingFixture : public MasterFixture {
protected:
    // Closes every dialog and removes the screen (a test that opens several in turn).
    void closeScreen() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
        QApplication::processEvents();
        delete screen.data();
        QApplication::processEvents();
    }

    // A clock fixed at 10:00 on `day`.
    static std::function<QDateTime()> clockAt(QDate day) {
        return [day] { return QDateTime(day, QTime(10, 0)); };
    }

    // The consignment screen after its combined load (two requests).
    ConsignmentScreen *openConsignment(std::function<QDateTime()> clock = {}) {
        return open(new ConsignmentScreen(nullptr, std::move(clock)), 2);
    }
    // Taps the supplier card named `name` and waits for its sheet.
    consignment::OpenItemsSheet *openSheet(const QString &name) {
        for (QWidget *card : rows("supplierCard"))
            if (text(card, "supplierCardName") == name) {
                QTest::mouseClick(card, Qt::LeftButton);
                consignment::OpenItemsSheet *sheet = nullptr;
                waitFor([&] { return (sheet = window.findChild<consignment::OpenItemsSheet *>()) && sheet->isVisible(); });
                EXPECT_NE(sheet, nullptr) << name.toStdString();
                return sheet;
            }
        ADD_FAILURE() << "no card " << name.toStdString();
        return nullptr;
    }
    // Clicks a painted row of the sheet.
    static void clickItem(consignment::OpenItemsSheet *sheet, int row) {
        QListView *view = sheet->view();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    static QString itemData(consignment::OpenItemsSheet *sheet, int row, int role) {
        return sheet->model()->data(sheet->model()->index(row, 0), role).toString();
    }
    static QString sheetText(consignment::OpenItemsSheet *sheet, const char *name) {
        auto *label = sheet->findChild<QLabel *>(QString::fromUtf8(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    static void pressSheetButton(consignment::OpenItemsSheet *sheet, const char *name) {
        auto *b = sheet->findChild<QAbstractButton *>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

} // namespace purchasing_test
