#pragma once
// A window hosting one stock screen against the fake back-office, with helpers to find rows,
// answer confirmations and read the snack bar.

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
#include "support/api_fixture.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) {
    *os << '{';
    for (const QString &s : list) *os << '"' << s.toStdString() << "\", ";
    *os << '}';
}
QT_END_NAMESPACE

namespace inventory_test {

inline Json ok(Json data) { return Json{{"success", true}, {"data", std::move(data)}}; }
inline Json pageOf(Json items, Json lastPage = nullptr) {
    Json data{{"items", std::move(items)}};
    if (!lastPage.is_null()) data["last_page"] = lastPage;
    return ok(data);
}

class InventoryFixture : public ApiFixture {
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

    // Puts the screen in the window and waits for `requests` requests and the end of loading.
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
    bool waitRequests(int total, int ms = 5000) { return server.waitForRequests(total, ms); }

    template <class T = QWidget>
    T *find(const char *name) const {
        T *w = window.findChild<T *>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The visible widgets named `name`, top to bottom.
    template <class T = QWidget>
    QList<T *> visible(const char *name) const {
        QList<T *> out;
        for (T *w : window.findChildren<T *>(QString::fromUtf8(name)))
            if (w->isVisible()) out << w;
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        return out;
    }
    // The texts of the labels named `labelName` inside the visible rows named `rowName`.
    QStringList texts(const char *rowName, const char *labelName) const {
        QStringList out;
        for (QWidget *row : visible(rowName)) out << text(row, labelName);
        return out;
    }
    static QString text(QWidget *row, const char *labelName) {
        auto *l = row->findChild<QLabel *>(QString::fromUtf8(labelName));
        return l ? l->text() : QStringLiteral("<none>");
    }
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

    // Answers the open confirmation; false when none opened.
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
        return bar && bar->styleSheet().contains(colour.name(QColor::HexArgb), Qt::CaseInsensitive);
    }
    // Waits for a snack bar with this text; true when it came in `colour`.
    bool snackShows(const QString &text, const QColor &colour) {
        if (!waitFor([&] { return snackText() == text; }, 5000)) {
            ADD_FAILURE() << "snack bar: " << snackText().toStdString() << " (wanted " << text.toStdString() << ")";
            return false;
        }
        return snackIs(colour);
    }
    void clearSnack() { ui::hideSnackBar(&window); }

    // A signed-in user with this record.
    void signIn(Json user) { QCoro::waitFor(auth.updateUser(std::move(user))); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> screen;
    AuthProvider auth;
};

} // namespace inventory_test
