// The list-and-form pieces: the floating add button, the debounced search, the digits field,
// the form dialog that saves while open, and the record list with its save road.

#include "core/utils/deferred_resume.h"
#include "core/ui/debouncer.h"
#include "core/ui/digits_field.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/record_list.h"
#include "core/ui/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/await_task.h"

namespace {

// Gives the same empty string when no bar is shown and when the bar has no child named
// snackBarText, so an expected "" stands for no visible note, not for a bar with empty text.
QString snackText(QWidget *w) {
    QFrame *bar = ui::currentSnackBar(w);
    auto *label = bar ? bar->findChild<QLabel *>(QStringLiteral("snackBarText")) : nullptr;
    return label ? label->text() : QString();
}

// Holds just the two fields that the fixture's filter and row builder read. The flag is the
// integer 1 or 0, because the filter compares it with 1.
Json named(const char *name, int active) { return Json{{"name", name}, {"is_active", active}}; }

// A reply after a short wait, like the server's.
QCoro::Task<Json> later(Json reply, int ms = 20) {
    // The reply is taken by value so that it lives in the coroutine frame during the pause. A
    // reference could dangle once the caller's temporary is gone.
    coro::Pause pause{ms};
    co_await pause;
    co_return reply;
}

// The delay leaves a stretch between the click and the answer in which a test can look at the busy
// dialog.
QCoro::Task<bool> answerAfter(bool ok, int ms = 30) {
    coro::Pause pause{ms};
    co_await pause;
    co_return ok;
}

} // namespace

// The test scrolls in two ways. setValue() only moves the bar, while triggerAction() also emits
// actionTriggered, as an arrow or page click does, so it stands in for the user.
TEST(FloatingAddButton, FoldsWhileTheUserScrollsDownAndUnfoldsBackUp) {
    QWidget window;
    window.resize(400, 300);
    auto *area = new QScrollArea(&window);
    area->setGeometry(0, 0, 400, 300);
    auto *content = new QWidget;
    // 3000 px of content in a 300 px window leaves ample range for the positions 500 and 200 used
    // below.
    content->setMinimumHeight(3000);
    area->setWidget(content);
    // This lives on the stack although the window is its parent, so it must be declared after the
    // window. It is then destroyed first and leaves the parent's child list; the other way round,
    // the window would delete a stack object.
    ui::FloatingAddButton button(&window);
    button.watch(area);
    window.show();
    QScrollBar *bar = area->verticalScrollBar();
    // With an empty range the bar would clamp each value to 0 and the scroll steps below would
    // prove nothing.
    ASSERT_GT(bar->maximum(), 0);

    EXPECT_TRUE(button.isExtended());
    EXPECT_EQ(button.text(), "Tambah");
    bar->setValue(500); // the program scrolls: nothing changes
    EXPECT_TRUE(button.isExtended());
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // the user scrolls towards the end
    EXPECT_FALSE(button.isExtended());
    EXPECT_EQ(button.text(), "");
    EXPECT_EQ(button.toolTip(), "Tambah");
    // Jumping to the very start by program does not unfold the button. The move to 200 then leaves
    // room above, so that the page step can really go upwards.
    bar->setValue(0);
    EXPECT_FALSE(button.isExtended());
    bar->setValue(200);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub); // and back towards the start
    EXPECT_TRUE(button.isExtended());
    // It stays at the lower right of its parent.
    EXPECT_EQ(button.geometry().right(), window.width() - 16 - 1);
    // QRect::bottom() is top + height - 1, so a 16 px gap in the 300 px window puts it at 283.
    EXPECT_EQ(button.geometry().bottom(), window.height() - 16 - 1);
}

TEST(FloatingAddButton, ThePageUnderItEndsAboveIt) {
    // A page like the list screens': margins, a list of rows, a button floating over its lower
    // right (the kit's, or a screen's own at another distance). At rest and scrolled to the end,
    // no row lies under the button: the list ends above it.
    struct Case {
        const char *name;
        // True uses the kit's button, which watches the list. False uses a plain push button that
        // is registered through keepPageClear() and that the test places itself.
        bool kitButton;
        // The order is left, top, right, bottom. The bottom margin also decides the last check of
        // each case.
        QMargins page;
    };
    for (const Case &c : {Case{"kit button", true, {24, 0, 24, 24}}, Case{"own button", false, {24, 0, 24, 16}},
                          Case{"no page margins", true, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *page = new QVBoxLayout(&window);
        page->setContentsMargins(c.page);
        page->setSpacing(16);
        auto *list = new QScrollArea;
        list->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *rows = new QVBoxLayout(content);
        for (int i = 0; i < 30; ++i) {
            auto *row = new QLabel(QStringLiteral("Baris %1").arg(i + 1));
            // 30 rows of 48 px make 1440 px before spacing, more than the tallest window tried
            // (900), so the list has to scroll at each size.
            row->setFixedHeight(48);
            rows->addWidget(row);
        }
        list->setWidget(content);
        page->addWidget(list);
        QPushButton *button = nullptr;
        if (c.kitButton) {
            auto *fab = new ui::FloatingAddButton(&window);
            fab->watch(list);
            button = fab;
        } else {
            button = new QPushButton(QStringLiteral("Tambah"), &window);
            // The 120 x 52 size is used again below to work out the position, so the two places
            // must change together.
            button->setGeometry(QRect(0, 0, 120, 52));
            ui::keepPageClear(button);
        }
        // Content the page adds after the button still ends above it.
        auto *footer = new QLabel(QStringLiteral("Total 30"));
        page->addWidget(footer);
        for (QSize size : {QSize(900, 700), QSize(560, 500), QSize(1400, 900)}) {
            window.resize(size);
            window.show();
            // Keeps the plain button 32 px from the right and bottom edges after each resize: at
            // 900 x 700 it goes to (748, 616), so list and footer must end above y = 616.
            if (!c.kitButton) button->move(size.width() - 120 - 32, size.height() - 52 - 32);
            // Lets pending layout work run before the geometry is read.
            QTest::qWait(0);
            for (const QWidget *under : {static_cast<QWidget *>(list), static_cast<QWidget *>(footer)}) {
                // The button is a direct child of the window, so mapping into window coordinates
                // makes the two rectangles comparable.
                const QRect shown(under->mapTo(&window, QPoint()), under->size());
                // bottom() is the last pixel row inside the widget, so strictly less than the
                // button's top means that not even one row overlaps.
                EXPECT_LT(shown.bottom(), button->geometry().top()) << size.width() << "x" << size.height();
            }
        }
        // Without the button the page's content reaches down to its margin again.
        button->hide();
        QTest::qWait(0);
        // The window still has the last size, 1400 x 900. With a bottom margin of 24 the footer's
        // last row is 900 - 24 - 1 = 875.
        EXPECT_EQ(footer->geometry().bottom(), window.height() - c.page.bottom() - 1);
    }
}

TEST(Debouncer, OnlyTheUsersEditsSearchAfterTheWait) {
    // While this clock is used, time moves only through advance(), so the exact edge of the 300 ms
    // wait can be tested without sleeping.
    ui::DebounceClock clock;
    QLineEdit field;
    QStringList fired;
    ui::Debouncer debouncer(&field, 300, [&](const QString &t) { fired << t; });
    // setText() and clear() emit textChanged but not textEdited; typed keys emit both. That is how
    // edits by the program can be told from the user's.
    field.setText(QStringLiteral("set by the program"));
    field.clear();
    EXPECT_FALSE(debouncer.isPending());

    QTest::keyClicks(&field, "ab");
    EXPECT_TRUE(debouncer.isPending());
    clock.advance(150);
    QTest::keyClicks(&field, "c"); // restarts the wait
    // 449 ms have now passed since "ab" but only 299 since "c", so silence here proves that the
    // new key restarted the wait. One more millisecond completes the 300.
    clock.advance(299);
    EXPECT_TRUE(fired.isEmpty());
    clock.advance(1);
    EXPECT_EQ(fired, QStringList{"abc"});
    EXPECT_FALSE(debouncer.isPending());

    QTest::keyClicks(&field, "d");
    // flush() hands over the current text at once, with no advance of the clock.
    debouncer.flush();
    EXPECT_EQ(fired, (QStringList{"abc", "abcd"}));
    QTest::keyClicks(&field, "e");
    debouncer.cancel();
    // 400 ms is more than the full wait, so a search that cancel() had left pending would have
    // fired and made the count 3.
    clock.advance(400);
    EXPECT_EQ(fired.size(), 2);
}

TEST(Debouncer, WithoutATestClockTheWaitEndsOnTheEventLoop) {
    QLineEdit field;
    QStringList fired;
    ui::Debouncer debouncer(&field, 30, [&](const QString &t) { fired << t; });
    QTest::keyClicks(&field, "ab");
    EXPECT_TRUE(debouncer.isPending());
    // 5000 ms is only the upper limit for a slow machine; the wait ends as soon as the search
    // fires.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fired.isEmpty(); }, 5000));
    EXPECT_EQ(fired, QStringList{"ab"});
}

TEST(DigitsField, KeepsDigitsOnlyWhateverIsTypedOrPasted) {
    ui::DigitsField field;
    // Other characters are dropped one by one: the minus does not negate and the point starts no
    // fraction, which leaves 1234.
    QTest::keyClicks(&field, "1a2-3.4");
    EXPECT_EQ(field.text(), "1234");
    EXPECT_EQ(field.value(), std::optional<qint64>(1234));
    field.clear();
    // The paste drops the currency text and the point between the thousands, giving 1500 and not
    // 1.5.
    QApplication::clipboard()->setText(QStringLiteral("Rp 1.500"));
    field.paste();
    EXPECT_EQ(field.text(), "1500");
    field.clear();
    // An empty field has no value, so callers can tell it from a typed 0.
    EXPECT_EQ(field.value(), std::nullopt);
}

// ---- the form dialog ----

TEST(FormDialog, SavesWhileOpenAndClosesOnlyOnSuccess) {
    QWidget window;
    window.show();
    // Allocated on the heap because the dialog is deleted after it closes, which the last check of
    // this test confirms.
    auto *dialog = new ui::FormDialog(&window, QStringLiteral("testForm"), QStringLiteral("Tambah Data"),
                                      QStringLiteral("Simpan"));
    QLineEdit *name = dialog->addText(QStringLiteral("nameField"), QStringLiteral("Nama"));
    QLineEdit *secret = dialog->addPassword(QStringLiteral("secretField"), QStringLiteral("Password"));
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->findChild<QLabel *>("nameFieldLabel")->buddy(), name);

    int attempts = 0;
    bool accept = false;
    // The flag is read at each call, so setting it to true later changes the answer of the next
    // click only.
    dialog->setSubmit([&]() -> QCoro::Task<bool> {
        ++attempts;
        return answerAfter(accept);
    });
    QPointer<ui::FormDialog> guard(dialog);
    bool closedSaved = false;
    bool finished = false;
    QPointer<QLineEdit> secretGuard(secret);
    // The starting text separates three outcomes: never read, field already deleted, and the
    // wanted empty field.
    QString secretAfterClose = QStringLiteral("<not read>");
    // The closure is kept in a named variable because a coroutine lambda reaches its captures
    // through the closure object, which must outlive each suspension.
    auto run = [&]() -> QCoro::Task<> {
        closedSaved = co_await ui::runForm(dialog);
        // Read before the dialog's deferred deletion.
        secretAfterClose = secretGuard ? secretGuard->text() : QStringLiteral("<deleted>");
        finished = true;
    };
    // The returned task is dropped and the coroutine carries on in the event loop; the finished
    // flag reports its end.
    run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible(); }, 1000));
    QTest::keyClicks(name, "Toko");
    QTest::keyClicks(secret, "rahasia");

    // A refused save: the dialog stays with what was typed; Esc does nothing while it runs.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // No event loop has run since the click, so the 30 ms answer cannot have arrived yet.
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->submitButton()->isEnabled());
    // QDialog calls reject() for the Esc key, so this stands in for pressing it.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 1000));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(), "Toko");
    EXPECT_EQ(secret->text(), "rahasia");
    EXPECT_TRUE(dialog->submitButton()->isEnabled());

    dialog->showError(QStringLiteral("Nama wajib diisi"));
    EXPECT_EQ(dialog->errorText(), "Nama wajib diisi");
    accept = true;
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->errorText(), ""); // a new attempt clears the old text
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 1000));
    EXPECT_TRUE(closedSaved);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(secretAfterClose, ""); // no typed password outlives the dialog
    // Deferred deletion needs the event loop, so the test waits for the guarded pointer to become
    // null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 1000)); // the dialog is deleted
}

TEST(FormDialog, CancelAnswersNo) {
    auto *dialog = new ui::FormDialog(nullptr, QStringLiteral("testForm"), QStringLiteral("Edit"), QStringLiteral("Perbarui"));
    int attempts = 0;
    dialog->setSubmit([&]() -> QCoro::Task<bool> {
        ++attempts;
        return answerAfter(true);
    });
    // Scheduled beforehand because the await below holds the test until the form is answered. With
    // the dialog as context object, the timer cannot fire on a deleted dialog.
    QTimer::singleShot(50, dialog, [dialog] { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); });
    EXPECT_FALSE(awaitTask(ui::runForm(dialog)));
    EXPECT_EQ(attempts, 0);
}

// ---- the record list ----

class RecordListTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(900, 700);
        auto *layout = new QVBoxLayout(&window);
        ui::RecordListOptions options;
        // Object names looked up in these tests, such as thingEmpty, thingCard and thingRowName,
        // start with this prefix, so changing it means changing the lookups too.
        options.prefix = QStringLiteral("thing");
        options.emptyText = QStringLiteral("Tidak ada data");
        options.noMatchText = QStringLiteral("Tidak ada data yang cocok");
        list = new ui::RecordList(options, &window);
        layout->addWidget(list);
        // Reads the query and the flag from the fixture at each call, so a test changes them and
        // then calls redraw(). Names are lowered but the query is not, so queries must be written
        // in lower case.
        list->setFilter([this](const Json &r) {
            return json::textOf(r, "name").toLower().contains(query) && (!activeOnly || json::intOf(r, "is_active") == 1);
        });
        list->setRowBuilder([](const Json &r, QWidget *parent) {
            ui::RowParts parts;
            parts.prefix = QStringLiteral("thing");
            parts.avatarText = json::textOf(r, "name").left(1);
            parts.avatarColor = Qt::darkGreen;
            parts.title = json::textOf(r, "name");
            return ui::recordRow(parts, parent);
        });
        list->setReload([this]() -> QCoro::Task<> { return countReload(); });
        window.show();
    }
    // Logs before it waits, so the event shows that a reload was started, not that it ended.
    QCoro::Task<> countReload() {
        events << QStringLiteral("reload");
        co_await later(Json());
    }
    QStringList shownNames() const {
        QStringList out;
        // isVisibleTo() asks whether the label would show if the list did, so labels that are
        // hidden within the list are left out.
        for (QLabel *l : list->findChildren<QLabel *>("thingRowName"))
            if (l->isVisibleTo(list)) out << l->text();
        return out;
    }
    // The one panel the list area shows.
    QString page() const {
        QStringList shown;
        for (const char *n : {"thingLoading", "thingEmpty", "thingNoMatch", "thingList"}) {
            QWidget *w = list->findChild<QWidget *>(n);
            if (w && w->isVisible()) shown << QString::fromLatin1(n);
        }
        // Two panels visible together would give a text like "thingEmpty+thingList", so comparing
        // with a single name also proves that the others are hidden.
        return shown.join(QLatin1Char('+'));
    }

    QWidget window;
    // Owned by the window through its parent, so the fixture has no delete of its own.
    ui::RecordList *list = nullptr;
    QString query;
    bool activeOnly = false;
    QStringList events;
};

TEST_F(RecordListTest, ShowsOneOfSpinnerEmptyNoMatchOrRowsFilteredOnEveryRedraw) {
    EXPECT_EQ(page(), "thingEmpty");
    EXPECT_EQ(list->findChild<QLabel *>("thingEmptyText")->text(), "Tidak ada data");
    list->setLoading(true);
    EXPECT_EQ(page(), "thingLoading");
    list->setRecords(Json::array({named("Apel", 1), named("anggur", 0), named("Jeruk", 1)}));
    EXPECT_EQ(page(), "thingLoading"); // the spinner alone while loading
    list->setLoading(false);
    EXPECT_EQ(page(), "thingList");
    EXPECT_EQ(shownNames(), (QStringList{"Apel", "anggur", "Jeruk"}));

    // "a" is found in "apel" and "anggur" but not in "jeruk". Switching on activeOnly then drops
    // anggur, whose flag is 0.
    query = QStringLiteral("a");
    list->redraw();
    EXPECT_EQ(shownNames(), (QStringList{"Apel", "anggur"}));
    activeOnly = true;
    list->redraw();
    EXPECT_EQ(shownNames(), QStringList{"Apel"});
    EXPECT_EQ(list->shownRecords().size(), 1u);
    // The records are still there and only the filter hides them, so the no-match panel is
    // expected and not the empty one.
    query = QStringLiteral("zzz");
    list->redraw();
    EXPECT_EQ(page(), "thingNoMatch");
    EXPECT_EQ(list->findChild<QLabel *>("thingNoMatchText")->text(), "Tidak ada data yang cocok");
}

TEST_F(RecordListTest, CompactWindowsDropTheCardAndStackTheFilters) {
    auto *search = new QLineEdit;
    auto *status = new QLineEdit;
    list->setFilterFields({search, status}, {3, 2});
    QApplication::processEvents();
    EXPECT_FALSE(list->isCompact());
    EXPECT_TRUE(list->findChild<QFrame *>("thingCard")->property("card").toBool());
    EXPECT_EQ(search->y(), status->y());
    // Stretches of 3 and 2 give a width ratio of 1.5; the tolerance absorbs spacing and pixel
    // rounding.
    EXPECT_NEAR(double(search->width()) / status->width(), 1.5, 0.1);

    window.resize(560, 700);
    QApplication::processEvents();
    // The switch to compact lies somewhere between 900 and 560 px; this test does not fix the
    // exact width.
    EXPECT_TRUE(list->isCompact());
    EXPECT_FALSE(list->findChild<QFrame *>("thingCard")->property("card").toBool());
    EXPECT_GT(status->y(), search->y());
    EXPECT_EQ(status->width(), search->width());
}

TEST_F(RecordListTest, SaveRoadFollowsTheScreensRule) {
    list->setRecords(Json::array({named("Apel", 1)}));
    ui::ReplyRule rule;
    rule.succeeded = [](const Json &r) { return json::boolOf(r, "ok"); };
    // With this setting the reply's own message is shown if it is non-empty text; otherwise the
    // success or failure text of the rule stands in, as the cases below spell out.
    rule.note = ui::ReplyRule::Note::ReplyMessage;
    rule.successText = QStringLiteral("Berhasil");
    rule.failureText = QStringLiteral("Gagal menyimpan");

    struct Case {
        Json reply;
        bool saved;
        const char *snack;
    } cases[] = {
        {Json{{"ok", true}, {"message", "Tersimpan"}}, true, "Tersimpan"},
        {Json{{"ok", true}, {"message", 42}}, true, "Berhasil"},        // a message that is no text
        {Json{{"ok", true}, {"message", ""}}, true, "Berhasil"},
        {Json{{"ok", true}}, true, "Berhasil"},
        {Json{{"ok", false}, {"message", "Nama sudah dipakai"}}, false, "Nama sudah dipakai"},
        {Json{{"ok", false}, {"message", Json::object()}}, false, "Gagal menyimpan"},
        {Json{{"status", "error"}}, false, "Gagal menyimpan"},
    };
    for (const Case &c : cases) {
        events.clear();
        // Removes the bar of the previous case, so that an old note cannot satisfy this one's
        // check.
        ui::hideSnackBar(&window);
        const Json reply = c.reply;
        const bool saved = awaitTask(list->save([reply] { return later(reply); }, rule));
        EXPECT_EQ(saved, c.saved) << c.reply.dump();
        EXPECT_EQ(snackText(&window), QString::fromUtf8(c.snack)) << c.reply.dump();
        // Only a successful save reloads the list; a refused one leaves the event log empty.
        EXPECT_EQ(events, c.saved ? QStringList{"reload"} : QStringList{}) << c.reply.dump();
        const QColor colour = c.saved ? ui::kSuccessGreen : ui::kFailureRed;
        // HexArgb writes the colour as #AARRGGBB, the spelling the bar's style sheet must contain
        // for this match.
        EXPECT_TRUE(ui::currentSnackBar(&window)->styleSheet().contains(colour.name(QColor::HexArgb)));
    }

    // Fixed note, after the reload or before it; no note at all.
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Dihapus");
    ui::hideSnackBar(&window);
    // The reply carries a message on purpose: a fixed note must show the rule's own text instead.
    awaitTask(list->save([] { return later(Json{{"ok", true}, {"message", "abaikan"}}); }, rule));
    EXPECT_EQ(snackText(&window), "Dihapus");
    rule.note = ui::ReplyRule::Note::None;
    ui::hideSnackBar(&window);
    awaitTask(list->save([] { return later(Json{{"ok", true}, {"message", "abaikan"}}); }, rule));
    EXPECT_EQ(snackText(&window), "");

    // A thrown failure.
    rule.note = ui::ReplyRule::Note::None;
    // This lambda has no co_await or co_return, so it is no coroutine and the exception leaves the
    // call itself, before any task exists. save() has to turn that into an answer of false too.
    const bool saved = awaitTask(list->save([]() -> QCoro::Task<Json> { throw std::runtime_error("putus"); }, rule));
    EXPECT_FALSE(saved);
    // Even with notes switched off a thrown failure is reported, as a fixed lead-in followed by
    // the exception's what() text.
    EXPECT_EQ(snackText(&window), "Terjadi kesalahan: putus");
}
