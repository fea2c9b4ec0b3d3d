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
#include "support/api_fixture.h"

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) {
    *os << '{';
    for (const QString &s : list) *os << '"' << s.toStdString() << "\", ";
    *os << '}';
}
QT_END_NAMESPACE

namespace master_test {

inline Json ok(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }
inline Json statusOk(Json data) { return Json{{"status", "success"}, {"data", std::move(data)}}; }

class MasterFixture : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        window.resize(1100, 800);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
        QApplication::processEvents();
        delete screen.data();
        ApiFixture::TearDown();
    }

    // Puts the screen in the window; `requests`: how many requests its first load sends.
    template <class S>
    S *open(S *s, int requests = 1) {
        screen = s;
        layout->addWidget(s);
        EXPECT_TRUE(server.waitForRequests(requests, 5000)) << "got " << server.requestCount();
        EXPECT_TRUE(QTest::qWaitFor([s] { return !s->isLoading(); }, 5000));
        return s;
    }

    template <class F>
    static bool waitFor(F done, int ms = 5000) {
        return QTest::qWaitFor(done, ms);
    }
    bool waitRequests(int total) { return server.waitForRequests(total, 5000); }

    template <class T>
    T *find(const char *name) const {
        T *w = window.findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The visible rows named `rowName`, top to bottom.
    QList<QWidget *> rows(const char *rowName) const {
        QList<QWidget *> out;
        for (QWidget *w : window.findChildren<QWidget *>(QString::fromUtf8(rowName)))
            if (w->isVisible()) out << w;
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y(); });
        return out;
    }
    QStringList rowTexts(const char *rowName, const char *labelName) const {
        QStringList out;
        for (QWidget *row : rows(rowName)) out << text(row, labelName);
        return out;
    }
    static QString text(QWidget *row, const char *labelName) {
        auto *l = row->findChild<QLabel *>(QString::fromUtf8(labelName));
        return l ? l->text() : QStringLiteral("<none>");
    }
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
    // Presses the submit button and waits until the save has answered.
    // Presses the submit button and waits until the save has answered (a saved form closes
    // and is deleted).
    static void submit(ui::FormDialog *d) {
        QPointer<ui::FormDialog> guard(d);
        QTest::mouseClick(d->submitButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([guard] { return !guard || !guard->isBusy(); }, 5000)) << "the save did not answer";
    }
    // Closed: gone, or no longer shown.
    static bool closed(const QPointer<ui::FormDialog> &d) { return !d || !d->isVisible(); }
    // Answers the open confirmation.
    bool answerConfirm(bool yes, const QString &expectedTitle = QString()) {
        QDialog *d = nullptr;
        waitFor([&] { return (d = ui::findOpenDialog(QStringLiteral("confirmDialog"))); }, 3000);
        if (!d) return false;
        if (!expectedTitle.isEmpty()) EXPECT_EQ(d->findChild<QLabel *>("dialogTitle")->text(), expectedTitle);
        QTest::mouseClick(d->findChild<QPushButton *>(yes ? "dialogOk" : "dialogCancel"), Qt::LeftButton);
        return true;
    }

    QString snackText() const {
        QFrame *bar = ui::currentSnackBar(const_cast<QWidget *>(&window));
        auto *label = bar ? bar->findChild<QLabel *>(QStringLiteral("snackBarText")) : nullptr;
        return label ? label->text() : QString();
    }
    bool snackIs(const QColor &colour) const {
        QFrame *bar = ui::currentSnackBar(const_cast<QWidget *>(&window));
        return bar && bar->styleSheet().contains(colour.name(QColor::HexArgb));
    }
    void clearSnack() { ui::hideSnackBar(&window); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> screen;
};

} // namespace master_test
