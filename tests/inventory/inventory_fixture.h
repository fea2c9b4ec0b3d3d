#pragma once
// A window hosting one stock screen against the fake back-office (support/screen_host_fixture.h),
// with helpers for its badges, page bar, search fields and snack bar colours.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/dialogs.h"
#include "core/ui/page_bar.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "screens/inventory/inventory_ui.h"
#include "support/screen_host_fixture.h"

namespace inventory_test {

inline Json ok(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }
inline Json pageOf(Json items, Json lastPage = nullptr) {
    Json data{{"items", std::move(items)}};
    if (!lastPage.is_null()) data["last_page"] = lastPage;
    return ok(data);
}

class InventoryFixture : public ScreenHostFixture {
protected:
    // The colour a label is drawn in.
    static QColor colourOf(QWidget *row, const char *labelName) {
        auto *l = row->findChild<QLabel *>(QString::fromUtf8(labelName));
        return l ? l->palette().color(QPalette::WindowText) : QColor();
    }
    // The label of the first badge named `name` in `row`.
    static QString badgeText(QWidget *row, const char *name) {
        QWidget *b = row->findChild<QWidget *>(QString::fromUtf8(name));
        auto *l = b ? b->findChild<QLabel *>(QStringLiteral("pillText")) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }

    static void click(QWidget *w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    static void triggerClear(QLineEdit *field) {
        auto *clear = field->findChild<QAction *>(field->objectName() + QStringLiteral("Clear"));
        ASSERT_NE(clear, nullptr);
        clear->trigger();
    }

    // The numbers the visible page bar offers ("..." as 0), empty when it is hidden.
    QList<int> pageNumbers() const {
        for (ui::PageBar *bar : window.findChildren<ui::PageBar *>(QStringLiteral("pageBar")))
            if (bar->isVisible()) return bar->shownNumbers();
        return {};
    }
    QString pageSummary() const {
        for (ui::PageBar *bar : window.findChildren<ui::PageBar *>(QStringLiteral("pageBar")))
            if (bar->isVisible()) return bar->findChild<QLabel *>(QStringLiteral("pageBarSummary"))->text();
        return {};
    }
    void clickPage(int page) {
        for (ui::PageBar *bar : window.findChildren<ui::PageBar *>(QStringLiteral("pageBar"))) {
            if (!bar->isVisible()) continue;
            for (QAbstractButton *b : bar->findChildren<QAbstractButton *>(QStringLiteral("pageBarNumber")))
                if (b->property("page").toInt() == page) return click(b);
        }
        ADD_FAILURE() << "no page button " << page;
    }

    // Waits for a snack bar with this text; true when it came in `colour`.
    bool snackShows(const QString &text, const QColor &colour) {
        if (!waitFor([&] { return snackText() == text; }, 5000)) {
            ADD_FAILURE() << "snack bar: " << snackText().toStdString() << " (wanted " << text.toStdString() << ")";
            return false;
        }
        return snackIs(colour);
    }
    // A signed-in user with this record.
    void signIn(Json user) { QCoro::waitFor(auth.updateUser(std::move(user))); }

    AuthProvider auth;
};

} // namespace inventory_test
