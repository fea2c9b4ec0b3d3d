#pragma once
// A window hosting one screen against the fake back-office, with helpers to wait for its
// loads, find its rows and labels, answer confirmations and read the snack bar.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/dialogs.h"
#include "core/ui/screen_guard.h"
#include "core/ui/snack_bar.h"
#include "support/api_fixture.h"
#include "support/qt_print.h"
#include "support/screen_probe.h"


class ScreenHostFixture : public ApiFixture {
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

    // Puts the screen in the window and waits for `requests` requests (its first load) and the
    // end of loading.
    template <class S>
    S *open(S *s, int requests = 1) {
        screen = s;
        s->setProperty(ui::kScreenProperty, true); // a page, as the shell holds it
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

    // Answers the open confirmation; false when none opened.
    bool answerConfirm(bool yes, const QString &expectedTitle = QString()) {
        QDialog *d = nullptr;
        waitFor([&] { return (d = ui::findOpenDialog(QStringLiteral("confirmDialog"))); }, 3000);
        if (!d) return false;
        if (!expectedTitle.isEmpty()) EXPECT_EQ(d->findChild<QLabel *>("dialogTitle")->text(), expectedTitle);
        QTest::mouseClick(d->findChild<QPushButton *>(yes ? "dialogOk" : "dialogCancel"), Qt::LeftButton);
        return true;
    }

    QString snackText() const { return test_support::snackText(const_cast<QWidget *>(&window)); }
    bool snackIs(const QColor &colour) const { return test_support::snackHasColour(const_cast<QWidget *>(&window), colour); }
    void clearSnack() { ui::hideSnackBar(&window); }

    QWidget window;
    QVBoxLayout *layout = nullptr;
    QPointer<QWidget> screen;
};
