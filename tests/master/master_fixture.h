#pragma once
// A window hosting one master-data screen against the fake back-office, with helpers to find
// rows, drive the form dialogs and read the snack bar.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/record_list.h"
#include "core/ui/snack_bar.h"
#include "support/screen_host_fixture.h"

namespace master_test {

inline Json ok(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }
inline Json statusOk(Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; }

class MasterFixture : public ScreenHostFixture {
protected:
    // The visible rows named `rowName`, top to bottom.
    QList<QWidget *> rows(const char *rowName) const { return visible(rowName); }
    QStringList rowTexts(const char *rowName, const char *labelName) const { return texts(rowName, labelName); }
    static void click(QWidget *row, const char *buttonName) {
        auto *b = row->findChild<QAbstractButton *>(QString::fromUtf8(buttonName));
        ASSERT_NE(b, nullptr) << buttonName;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clickAdd() {
        auto *add = window.findChild<ui::FloatingAddButton *>(QStringLiteral("addButton"));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
    }

    // The open form dialog with this name (waits for it).
    // (Hold it in a QPointer: a saved form closes and is deleted.)
    QPointer<ui::FormDialog> form(const char *name) {
        ui::FormDialog *d = nullptr;
        waitFor([&] { return (d = qobject_cast<ui::FormDialog *>(ui::findOpenDialog(QString::fromUtf8(name)))); }, 3000);
        EXPECT_NE(d, nullptr) << name;
        return d;
    }
    template <class T>
    static T *field(ui::FormDialog *d, const char *name) {
        T *w = d->findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void type(ui::FormDialog *d, const char *name, const QString &text) {
        auto *edit = field<QLineEdit>(d, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Presses the submit button and waits until the save has answered (a saved form closes
    // and is deleted).
    static void submit(ui::FormDialog *d) {
        QPointer<ui::FormDialog> guard(d);
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([guard] { return !guard || !guard->isBusy(); }, 5000)) << "the save did not answer";
    }
    // Closed: gone, or no longer shown.
    static bool closed(const QPointer<ui::FormDialog> &d) { return !d || !d->isVisible(); }
};

} // namespace master_test
