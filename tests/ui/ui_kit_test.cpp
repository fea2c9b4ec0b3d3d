/*
 * Drives the UI kit's navigator, snack bars, dialogs, sheets, pickers and labels through real
 * widgets, and checks both what is on show and what a waiting caller receives. Calls that wait for
 * the user follow one order: start the call and keep its task, find the opened widget by its
 * object name, act on it, and then take the answer with QCoro::waitFor. Taking the answer first
 * would wait for a press that never comes. Geometry is read after the event loop has had some
 * turns, through QTest::qWait or waitUntil, since layout and placement may happen there. Widgets
 * given a window as parent are deleted with it, so the tests keep few of them by hand.
 */
#include "core/utils/deferred_resume.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/date_range_picker.h"
#include "core/ui/dialogs.h"
#include "core/ui/navigator.h"
#include "core/ui/pill.h"
#include "core/ui/record_list.h"
#include "core/ui/refresh.h"
#include "core/ui/form_dialog.h"
#include "core/ui/screen_guard.h"
#include "core/ui/shown_text.h"
#include "core/ui/screen_room.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Spins the event loop until `done` holds or 2 s have passed.
template <class F>
bool waitUntil(F done) {
    // The condition is tested before the first wait, so one that already holds costs no time. It
    // is asked once more after the loop, so it must give the same answer when repeated; one that
    // assigns a pointer as it looks is fine.
    for (int i = 0; i < 200 && !done(); ++i) QTest::qWait(10);
    return done();
}

// The route's name serves as text and object name. The page has no parent yet: it is handed to the
// navigator that asked for it, and the tests below see it destroyed after a pop.
QWidget *page(const QString &name) {
    auto *w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

// Each test gets its own window and navigator. The navigator is a child of the window and goes
// with it; a test that deletes it earlier must also clear `nav`, so that no dangling pointer is
// left in the fixture.
struct NavigatorTest : ::testing::Test {
    QWidget window;
    ui::Navigator *nav = new ui::Navigator(&window);
    QStringList built;
    void SetUp() override {
        window.resize(800, 600);
        nav->resize(800, 600);
        // Records each request to build a page before building it. A route without arguments is
        // logged by its name alone, one with arguments has their JSON appended, so "/a" with x = 1
        // becomes "/a{"x":1}".
        nav->setRouteFactory([this](const QString &name, const Json &args) {
            built << name + (args.is_null() ? QString() : json::dump(args));
            return page(name);
        });
    }
};

} // namespace

TEST_F(NavigatorTest, PushPopReturnsTheResult) {
    // On an empty navigator this simply sets the first page, which gives the push below a page to
    // return to: depth 1 here, 2 after it.
    nav->pushAndRemoveAll(QStringLiteral("/"));
    auto task = nav->push(QStringLiteral("/a"), Json{{"x", 1}});
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_EQ(nav->currentName(), QStringLiteral("/a"));
    EXPECT_EQ(built.last(), QStringLiteral("/a{\"x\":1}"));
    // A QPointer turns null by itself once the page is deleted, so it can be asked about the page
    // after the pop, where a plain pointer would dangle.
    QPointer<QWidget> a = nav->currentPage();
    nav->pop(Json{{"ok", true}});
    // The page counts as gone as soon as pop() returns, whether or not the widget itself has been
    // deleted yet. The deletion is waited for separately at the end of the test.
    EXPECT_FALSE(ui::isAlive(a));
    const Json result = QCoro::waitFor(std::move(task));
    EXPECT_EQ(result, (Json{{"ok", true}}));
    EXPECT_EQ(nav->currentName(), QStringLiteral("/"));
    // With "/" alone left there is nothing to go back to, and a further pop() has to be harmless
    // rather than leave the window empty.
    EXPECT_FALSE(nav->canPop());
    nav->pop();   // the last page stays
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(waitUntil([&] { return a.isNull(); }));
}

TEST_F(NavigatorTest, ReplaceAndRemoveAllCompleteWaitersWithNull) {
    nav->pushAndRemoveAll(QStringLiteral("/"));
    auto first = nav->push(QStringLiteral("/a"));
    // The caller waiting on "/a" is answered when its page is replaced. It gets null and does not
    // go on to wait for "/b", so a caller must be ready for a null result from any page it pushes.
    nav->pushReplacement(QStringLiteral("/b"));
    EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/b"}));
    EXPECT_TRUE(QCoro::waitFor(std::move(first)).is_null());
    auto second = nav->push(QStringLiteral("/c"));
    // Clears "/", "/b" and "/c" in one go, so a waiter on the top page is released even though
    // nobody popped that page.
    nav->pushAndRemoveAll(QStringLiteral("/login"));
    EXPECT_EQ(nav->routeNames(), (QStringList{"/login"}));
    EXPECT_TRUE(QCoro::waitFor(std::move(second)).is_null());
}

TEST_F(NavigatorTest, OfFindsTheNearestNavigator) {
    nav->pushAndRemoveAll(QStringLiteral("/"));
    auto *inner = new QWidget(nav->currentPage());
    EXPECT_EQ(ui::Navigator::of(inner), nav);
    // The search goes from a widget up through its parents. The window is above the navigator and
    // not inside it, so it finds none and the caller gets null.
    EXPECT_EQ(ui::Navigator::of(&window), nullptr);
}

TEST_F(NavigatorTest, GuardTurnsFalseWhenThePageIsRemoved) {
    nav->pushAndRemoveAll(QStringLiteral("/"));
    auto t = nav->push(QStringLiteral("/a"));
    ui::ScreenGuard guard(nav->currentPage());
    // A plain child of the page, with no guard of its own: it has to count as gone together with
    // the page that holds it.
    auto *child = new QWidget(nav->currentPage());
    EXPECT_TRUE(guard);
    EXPECT_TRUE(ui::isAlive(child));
    nav->pop();
    EXPECT_FALSE(guard);
    // `child` is a plain pointer, so it must be read here, before the event loop gets a turn in
    // which the popped page and its children can be deleted.
    EXPECT_FALSE(ui::isAlive(child));
    QCoro::waitFor(std::move(t));
}

TEST_F(NavigatorTest, AWaiterGetsNullAtOnceWhenTheNavigatorGoes) {
    // Nothing runs the event loop after this: the waiter must not depend on it.
    nav->pushAndRemoveAll(QStringLiteral("/"));
    // The starting values are the opposite of what is expected, so a waiter that never resumes
    // cannot pass; "unset" in particular tells a delivered null from no result at all. The struct
    // lives in the test and the coroutine writes to it through a pointer, so it must outlast the
    // wait.
    struct Seen {
        bool done = false;
        bool pageAlive = true;
        Json result = "unset";
    } seen;
    // Navigator and output come in as parameters, which are copied into the coroutine's frame, and
    // not as captures, which would live only as long as the lambda object.
    auto wait = [](ui::Navigator *n, Seen *out) -> QCoro::Task<> {
        const QString route = QStringLiteral("/a");
        auto pending = n->push(route);
        // Must follow push(): only then is currentPage() the new page, the one whose removal the
        // guard is to report.
        ui::ScreenGuard guard(n->currentPage());
        out->result = co_await std::move(pending);
        out->pageAlive = bool(guard);
        out->done = true;
    };
    auto task = wait(nav, &seen);
    EXPECT_FALSE(seen.done);
    // The rest of the coroutine runs during this delete, as the checks right after it show. Code
    // that resumes from a push may therefore find its navigator half gone and should ask its guard
    // before touching the page.
    delete nav;
    nav = nullptr;
    EXPECT_TRUE(seen.done);
    EXPECT_TRUE(seen.result.is_null());
    EXPECT_FALSE(seen.pageAlive) << "the page counts as removed when its caller resumes";
}

TEST(SnackBar, ShowsReplacesAndExpires) {
    QWidget window;
    window.resize(800, 600);
    auto *inner = new QWidget(&window);
    // Shown from an inner widget, yet looked up under the window: the bar is placed in the
    // top-level window, whichever widget asks for it.
    ui::showSnackBar(inner, QStringLiteral("Disimpan"), ui::SnackKind::Success, 60);
    QFrame *bar = window.findChild<QFrame *>(QStringLiteral("snackBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(), QStringLiteral("Disimpan"));
    // The sheet names the colour with its alpha part, as #AARRGGBB, so the comparison has to use
    // the same format.
    EXPECT_TRUE(bar->styleSheet().contains(ui::snackColor(ui::SnackKind::Success).name(QColor::HexArgb)));
    // QRect::bottom() is top + height - 1. A bar that ends 16 pixels above the edge of a window
    // 600 high therefore has its bottom at 583.
    EXPECT_EQ(bar->geometry().bottom(), 600 - 16 - 1);

    ui::showSnackBar(inner, QStringLiteral("Gagal menyimpan"), ui::SnackKind::Error);
    // Asks for the current bar and not for a child by name, since the replaced bar may still be a
    // child of the window. The old pointer is from here on compared only, never followed.
    QFrame *current = ui::currentSnackBar(inner);
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current, bar);
    EXPECT_EQ(current->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(), QStringLiteral("Gagal menyimpan"));
    EXPECT_NE(ui::snackColor(ui::SnackKind::Error), ui::snackColor(ui::SnackKind::Warning));

    // A server's message never turns into markup.
    ui::showSnackBar(inner, QStringLiteral("<b>Stok</b> habis"), ui::SnackKind::Error);
    // A QLabel's default format guesses rich text from tags like these; as plain text the tags are
    // shown as characters.
    EXPECT_EQ(ui::currentSnackBar(inner)->findChild<QLabel *>(QStringLiteral("snackBarText"))->textFormat(),
              Qt::PlainText);

    ui::showSnackBar(inner, QStringLiteral("sebentar"), ui::SnackKind::Normal, 30);
    // The short time given to this bar lets it expire well inside the 2 s of waitUntil, after
    // which there is no current bar at all.
    EXPECT_TRUE(waitUntil([&] { return ui::currentSnackBar(inner) == nullptr; }));
}

// A text from the server is cut before a label lays it out: a run of combining marks keeps its
// first few, a long text its first kMaxShownChars characters and an ellipsis; a character
// outside the first plane is never split, and anything short and ordinary stays as it is.
TEST(ShownText, LongTextsAndRunsOfMarksAreCutBeforeLayout) {
    const QChar acute(0x0301);
    // Outside the first plane, this character takes two QChars, a surrogate pair. A cut that
    // counts QChars could leave half of it.
    const QString emoji = QStringLiteral("\U0001F375");
    const QString marks = QStringLiteral("A") + QString(100000, acute) + QStringLiteral("B");
    struct Case {
        const char *name;
        QString in;
        QString out;
    };
    // The limit on marks starts anew with each letter, so 20 marks on "a" and 20 on "b" are both
    // cut to kMaxMarksInARow. In the run of 100,000 the "B" behind the marks is gone too, with no
    // ellipsis added. For the emoji, kMaxShownChars - 1 letters leave room for one more character:
    // the first emoji stays whole although it takes two QChars, and the second gives way to the
    // ellipsis.
    const Case cases[] = {
        {"ordinary", QStringLiteral("Stok habis: Kopi Susu"), QStringLiteral("Stok habis: Kopi Susu")},
        {"a few marks", QStringLiteral("Cafe") + QString(3, acute), QStringLiteral("Cafe") + QString(3, acute)},
        {"100,000 marks", marks, QStringLiteral("A") + QString(ui::kMaxMarksInARow, acute)},
        {"marks on every letter", QStringLiteral("a") + QString(20, acute) + QStringLiteral("b") + QString(20, acute),
         QStringLiteral("a") + QString(ui::kMaxMarksInARow, acute) + QStringLiteral("b") + QString(ui::kMaxMarksInARow, acute)},
        {"a long text", QString(1600000, QLatin1Char('x')), QString(ui::kMaxShownChars, QLatin1Char('x')) + QChar(0x2026)},
        {"an emoji at the cut", QString(ui::kMaxShownChars - 1, QLatin1Char('x')) + emoji + emoji,
         QString(ui::kMaxShownChars - 1, QLatin1Char('x')) + emoji + QChar(0x2026)},
    };
    for (const Case &c : cases) EXPECT_EQ(ui::shownText(c.in), c.out) << c.name;

    // Snack bars and dialogs show what the server says through it.
    QWidget window;
    ui::showSnackBar(&window, marks, ui::SnackKind::Error);
    EXPECT_EQ(ui::currentSnackBar(&window)->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(),
              ui::shownText(marks));
}

// Every kind of widget of the UI kit that shows a server's text shows it cut as ui::shownText
// cuts it, whatever the screen hands in: labels, pills, the parts and accessible name of a list
// row, drop-down entries, a form's error, a confirmation, a snack bar.
TEST(ShownText, EveryKindOfWidgetCutsAServersText) {
    // Exceeds both limits at once, in marks and in length, so a widget that applied only one of
    // the cuts would still show something else than shownText() gives.
    const QString marked = QStringLiteral("Kopi") + QString(100000, QChar(0x0301)) + QString(2000, QLatin1Char('x'));
    const QString shown = ui::shownText(marked);
    // Without this the test could pass for nothing: were the text left as it is, a widget that
    // cuts nothing would match too.
    ASSERT_NE(shown, marked);
    QWidget window;
    // The prefix forms the object names, so part "Name" is found as "kindRowName". Every call
    // builds another row in the same window; the search starts at the new row, so it cannot hit
    // one of an earlier call.
    const auto rowPart = [&](const char *part) {
        ui::RowParts parts;
        parts.prefix = QStringLiteral("kind");
        parts.title = marked;
        parts.avatarText = marked;
        QWidget *row = ui::recordRow(parts, &window);
        return row->findChild<QLabel *>(QStringLiteral("kindRow") + QLatin1String(part));
    };
    struct Case {
        const char *name;
        // Builds the widget and returns a copy of its text, which stays valid after a widget is
        // deleted. The functions capture the locals above by reference and so may run only within
        // this test.
        std::function<QString()> shows;
    };
    const Case cases[] = {
        {"a label", [&] { return ui::sizedLabel(marked, &window, 13, false)->text(); }},
        {"a label that elides", [&] { return ui::sizedLabel(marked, &window, 13, true, true)->text(); }},
        {"an elided label given a new text",
         [&] {
             // Starts empty so that the text arrives through setText() alone; a cut made only in
             // the constructor would let it through whole.
             auto *label = new ui::ElidedLabel(QString(), &window);
             label->setText(marked);
             return label->text();
         }},
        {"a pill", [&] { return (new ui::Pill(marked, ui::PillStyle{QColor(Qt::red)}, QString(), &window))->text(); }},
        {"a pill given a new text",
         [&] {
             // Reads the inner label rather than the pill's own text(), so it is the text handed
             // to the painted widget that is checked.
             auto *pill = new ui::Pill(QString(), ui::PillStyle{QColor(Qt::red)}, QString(), &window);
             pill->setText(marked);
             return pill->label()->text();
         }},
        {"a list row's title", [&] { return rowPart("Name")->text(); }},
        {"a list row's avatar", [&] { return rowPart("Avatar")->text(); }},
        {"a list row's accessible name",
         [&] { return QAccessible::queryAccessibleInterface(rowPart("Name"))->text(QAccessible::Name); }},
        {"a status line",
         [&] {
             return ui::statusLine(marked, Qt::green, QStringLiteral("kindStatus"), &window)
                 ->findChild<QLabel *>(QStringLiteral("kindStatus"))
                 ->text();
         }},
        {"grey text", [&] { return ui::greyText(marked, QStringLiteral("kindGrey"), &window)->text(); }},
        {"a drop-down's entry",
         [&] { return ui::choiceBox(QStringLiteral("kindBox"), QStringLiteral("Cabang"), {{marked, QStringLiteral("1")}}, &window)->itemText(0); }},
        {"an entry added to a drop-down",
         [&] {
             auto *box = new QComboBox(&window);
             ui::addChoice(box, marked, 7);
             return box->itemText(0);
         }},
        {"a form's error",
         [&] {
             auto *form = new ui::FormDialog(&window, QStringLiteral("kindForm"), QStringLiteral("Form"), QStringLiteral("Simpan"));
             form->showError(marked);
             const QString text = form->findChild<QLabel *>(QStringLiteral("formError"))->text();
             // Deleted at once, after its text has been copied, so that this form is not left
             // among the window's children for the cases that follow.
             delete form;
             return text;
         }},
        {"a confirmation's title and message",
         [&] {
             // The task is kept in a variable for as long as the dialog is in use, and the dialog
             // is closed before the task goes out of scope.
             QCoro::Task<bool> asked = ui::confirm(&window, marked, marked, QStringLiteral("Ya"));
             QDialog *dialog = nullptr;
             // The condition stores the dialog it finds, so after the wait `dialog` is either the
             // open one or still null; null gives an empty string, which fails the comparison
             // instead of crashing.
             waitUntil([&] { return (dialog = ui::findOpenDialog(QStringLiteral("confirmDialog"))) != nullptr; });
             if (!dialog) return QString();
             const QString title = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text();
             const QString message = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text();
             // Closes the dialog once both texts are read, so that a later search for an open
             // "confirmDialog" does not find this one.
             dialog->reject();
             // Two labels are reported through one value: if they differ, the empty string makes
             // the case fail, and if they agree, the loop below compares the shared text.
             return title == message ? title : QString();
         }},
        {"a snack bar",
         [&] {
             ui::showSnackBar(&window, marked, ui::SnackKind::Error);
             return ui::currentSnackBar(&window)->findChild<QLabel *>(QStringLiteral("snackBarText"))->text();
         }},
    };
    // Compared inside EXPECT_TRUE, a failure prints the case's name and not the texts, of which an
    // uncut one has more than 100,000 characters.
    for (const Case &c : cases) EXPECT_TRUE(c.shows() == shown) << c.name;
}

// A badge or chip keeps its size: a short text shown whole, a long one (set at once, set later,
// or under a style sheet's font) cut at the same width with the whole text as its tooltip, and
// a short text set after a long one shrinks it again.
TEST(Pill, KeepsItsSizeWhateverItsText) {
    const QString longText = QString(300, QLatin1Char('W'));
    const QString shortText = QStringLiteral("Aktif");
    QWidget window;
    window.resize(1600, 200);
    auto *row = new QHBoxLayout(&window);
    struct Case {
        const char *name;
        std::function<QLabel *()> make;
        QString shown;
    };
    // `then` equal to `first` means that the text is set once, by the constructor. Otherwise
    // setText() follows before the pill joins the row, so the two orders, short to long and long
    // to short, are both covered.
    const auto pill = [&](const QString &first, const QString &then) {
        auto *p = new ui::Pill(first, ui::PillStyle{QColor(Qt::red)}, QStringLiteral("check"), &window);
        if (then != first) p->setText(then);
        row->addWidget(p);
        return p->label();
    };
    const auto chip = [&](const QString &text) {
        auto *label = new ui::ElidedLabel(text, &window);
        // Qt applies a style sheet's font when the widget is polished. A width worked out from the
        // default font before that would be too small for this text.
        label->setStyleSheet(QStringLiteral("font-size: 30px; font-weight: bold;"));
        ui::keepChipSize(label);
        row->addWidget(label);
        return static_cast<QLabel *>(label);
    };
    const QList<Case> cases = {
        {"a pill with a short text", [&] { return pill(shortText, shortText); }, shortText},
        {"a pill with a long text", [&] { return pill(longText, longText); }, longText},
        {"a pill given a long text", [&] { return pill(shortText, longText); }, longText},
        {"a pill given a short text after a long one", [&] { return pill(longText, shortText); }, shortText},
        {"a chip with its font from a style sheet", [&] { return chip(longText); }, longText},
    };
    QList<QLabel *> labels;
    // Labels are kept in the order of the cases, which the loop below relies on when it pairs them
    // by index. All of them share one row, so each must hold its size beside the others.
    for (const Case &c : cases) labels << c.make();
    window.show();
    // Widths mean nothing until the window is on screen and its layout has run, so the test stops
    // here if the window never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        QLabel *label = labels[i];
        const QFontMetrics metrics(label->font());
        // The cap is 24 average characters of the label's own font: at an average of 10 pixels,
        // 240. A long text has to land between half of that and the whole, here 120 to 240, so a
        // badge squeezed by its row fails as well as one that is too wide.
        const int widest = metrics.averageCharWidth() * 24;
        EXPECT_EQ(label->text(), c.shown) << c.name;
        if (c.shown == shortText) {
            EXPECT_GE(label->width(), metrics.horizontalAdvance(shortText)) << c.name;
            // Also holds for the pill that had a long text before: the tooltip of the cut text
            // must be cleared when a text that fits replaces it.
            EXPECT_TRUE(label->toolTip().isEmpty()) << c.name;
        } else {
            EXPECT_LE(label->width(), widest) << c.name;
            EXPECT_GE(label->width(), widest / 2) << c.name;
            EXPECT_EQ(label->toolTip(), longText) << c.name;
        }
    }
    // The style sheet's 30 px font, not the default one, sets the chip's width.
    EXPECT_EQ(labels.last()->font().pixelSize(), 30);
    EXPECT_EQ(labels.last()->maximumWidth(), QFontMetrics(labels.last()->font()).averageCharWidth() * 24);
}

// A drop-down is as wide as its entries while they are short; a long entry (a branch or
// supplier name of hundreds of characters) leaves it at the width of ui::kChoiceChars.
TEST(Choice, ALongEntryLeavesTheBoxItsWidth) {
    QWidget window;
    auto *box = new QComboBox(&window);
    ui::addChoice(box, QStringLiteral("Cabang Pusat"), 1);
    // Measured with the short entry alone, as the width the long entry is compared with
    // afterwards.
    const int shortWidth = box->sizeHint().width();
    EXPECT_LT(shortWidth, box->fontMetrics().averageCharWidth() * ui::kChoiceChars);
    ui::addChoice(box, QString(3000, QLatin1Char('W')), 2);
    const int longWidth = box->sizeHint().width();
    EXPECT_GE(longWidth, shortWidth);
    // A generous upper limit: "W" is wider than the average character, and the ten extra leave
    // room for the box's frame and arrow. Against 3000 characters it still shows clearly whether
    // the entry set the width.
    EXPECT_LE(longWidth, box->fontMetrics().horizontalAdvance(QString(ui::kChoiceChars + 10, QLatin1Char('W'))));
    // A layout does not go below the minimum hint, so a long entry must not raise that either.
    EXPECT_LE(box->minimumSizeHint().width(), longWidth);
    EXPECT_EQ(box->itemText(1), ui::shownText(QString(3000, QLatin1Char('W'))));
}

// A window with what a bar must leave uncovered at its bottom centre, or what it may cover.
TEST(SnackBar, LeavesControlsAndFiguresUncovered) {
    struct Case {
        const char *name;
        std::function<QWidget *(QWidget *window)> under;  // placed across the bottom centre
        bool mayCover;
    };
    // A list long enough to have rows across the whole strip given to it below, so the bar would
    // lie over items and not over an empty part.
    const auto listOfItems = [](QWidget *window) -> QWidget * {
        auto *list = new QListWidget(window);
        for (int i = 0; i < 40; ++i) list->addItem(QStringLiteral("Produk %1").arg(i));
        return list;
    };
    // The two labels are of the same class and get the same place, so it is what they say that
    // decides: an amount must stay readable, a plain note may be covered. In the same way, a
    // button that can be pressed is kept clear and a disabled one is not.
    const QList<Case> cases = {
        {"nothing", [](QWidget *) -> QWidget * { return nullptr; }, true},
        {"pay button", [](QWidget *w) -> QWidget * { return new QPushButton(QStringLiteral("BAYAR SEKARANG"), w); }, false},
        {"disabled button",
         [](QWidget *w) -> QWidget * {
             auto *b = new QPushButton(QStringLiteral("Simpan"), w);
             b->setEnabled(false);
             return b;
         },
         true},
        {"floating add button",
         [](QWidget *w) -> QWidget * {
             auto *b = new QPushButton(QStringLiteral("Tambah"), w);
             // Marks the button as one that floats over the page. It is still a control, so the
             // bar has to keep off it as well.
             b->setProperty(ui::kFloatsProperty, true);
             return b;
         },
         false},
        {"total", [](QWidget *w) -> QWidget * { return new QLabel(QStringLiteral("Total Rp 151.000"), w); }, false},
        {"plain text", [](QWidget *w) -> QWidget * { return new QLabel(QStringLiteral("Catatan pembelian"), w); }, true},
        {"list", listOfItems, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        QWidget *under = c.under(&window);
        // Spans x 100 to 699 and y 480 to 589. A bar in its usual place is centred at x 400 with
        // its bottom at 583, so it would lie on this widget unless it moves.
        if (under) under->setGeometry(100, 480, 600, 110);
        window.show();
        QFrame *bar = ui::showSnackBar(&window, QStringLiteral("Nasi Bungkus Ayam ditambahkan ke keranjang"));
        QTest::qWait(20);
        ASSERT_TRUE(bar->isVisible());
        // Holds for every case: a bar that gives way must not be pushed out of the window.
        EXPECT_TRUE(window.rect().contains(bar->geometry()));
        if (c.mayCover) {
            EXPECT_EQ(bar->geometry().bottom(), 600 - 16 - 1);
            EXPECT_NEAR(bar->geometry().center().x(), 400, 1);
        } else {
            // Only 10 pixels are left below the widget, so the bar has to go above it. Its centre
            // is checked next, since a step to the side would also clear the overlap.
            EXPECT_FALSE(bar->geometry().intersects(under->geometry()));
            EXPECT_NEAR(bar->geometry().center().x(), 400, 1) << "it rises rather than leave the centre";
        }
    }
}

// A long product name keeps the bar to two lines ending in "…", the whole text as its tooltip;
// where a list fills the window, the bar covers its rows rather than the pay button or the total.
TEST(SnackBar, KeepsToTwoLinesAndNeverCoversThePayButtonOrTheTotal) {
    QWidget window;
    window.resize(1024, 700);
    auto *list = new QListWidget(&window);
    for (int i = 0; i < 200; ++i) list->addItem(QStringLiteral("Produk %1").arg(i));
    // The list takes the whole window, so no place is free of it. This forces a choice, in which
    // the list has to yield to the button and the amount.
    list->setGeometry(window.rect());
    auto *total = new QLabel(QStringLiteral("Rp 36.000"), &window);
    total->setGeometry(700, 580, 300, 30);
    auto *pay = new QPushButton(QStringLiteral("BAYAR SEKARANG"), &window);
    pay->setGeometry(700, 620, 300, 48);
    window.show();
    // 100 times 18 characters and 24 more make 1824, far beyond two lines at this window's width.
    const QString text = QStringLiteral("Nasi Bungkus Ayam ").repeated(100) + QStringLiteral("ditambahkan ke keranjang");
    QFrame *bar = ui::showSnackBar(&window, text);
    QTest::qWait(20);
    // findChild() looks for a QLabel by name; the cast then tells whether it is the kind that
    // limits its lines, and gives access to shownLines().
    auto *label = dynamic_cast<ui::ClampedLabel *>(bar->findChild<QLabel *>(QStringLiteral("snackBarText")));
    ASSERT_NE(label, nullptr) << "a label that grows to as many lines as the text takes";
    EXPECT_EQ(label->text(), ui::shownText(text));
    EXPECT_EQ(label->toolTip(), ui::shownText(text));
    const QStringList lines = label->shownLines(label->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    // Two lines plus a fixed allowance of 32 pixels: with a line spacing of 20 the bar may be 72
    // high at most, so a third line would not fit.
    EXPECT_LE(bar->height(), 2 * label->fontMetrics().lineSpacing() + 2 * 14 + 4);
    EXPECT_TRUE(window.rect().contains(bar->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(pay->geometry()));
    EXPECT_FALSE(bar->geometry().intersects(total->geometry()));
}

TEST(SnackBar, MovesWhenAControlComesUnderIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    QFrame *bar = ui::showSnackBar(&window, QStringLiteral("Keranjang ditahan"));
    QTest::qWait(20);
    auto *pay = new QPushButton(QStringLiteral("PROSES TRANSAKSI"), &window);
    // Larger than the bar by 40 pixels at each side and 10 above and below, so the bar overlaps it
    // wherever it was placed and can pass only by moving.
    pay->setGeometry(bar->geometry().adjusted(-40, -10, 40, 10));
    pay->show();
    // The button, created later, would otherwise be stacked above the bar.
    bar->raise();
    // No further call to showSnackBar() is made: the bar has to notice the new control by itself
    // while it is on show.
    EXPECT_TRUE(waitUntil([&] { return !bar->geometry().intersects(pay->geometry()); }));
}

TEST_F(NavigatorTest, ASnackBarGoesWithItsScreenUnlessTheScreenClosed) {
    window.show();
    nav->pushAndRemoveAll(QStringLiteral("/terminal"));
    // A screen that another takes the place of takes its bar along.
    ui::showSnackBar(nav->currentPage(), QStringLiteral("Teh Botol ditambahkan ke keranjang"));
    // The task is kept, since its page is popped further down and its answer is checked at the
    // end.
    auto checkout = nav->push(QStringLiteral("/checkout"));
    QTest::qWait(20);
    EXPECT_EQ(ui::currentSnackBar(&window), nullptr);
    // A screen that closes leaves its outcome over the one shown next.
    ui::showSnackBar(nav->currentPage(), QStringLiteral("Transaksi berhasil"));
    nav->pop();
    QTest::qWait(20);
    QFrame *bar = ui::currentSnackBar(&window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // pop() without a value answers the waiting caller with null.
    EXPECT_TRUE(QCoro::waitFor(std::move(checkout)).is_null());
}

// An outcome told by what closes right after (a sheet, a dialog, an inner view of the page)
// stays over the page beneath for its time; a page that another takes the place of takes its
// bar along.
TEST(SnackBar, AnOutcomeOutlivesWhatClosesAfterTellingIt) {
    struct Case {
        const char *name;
        // Shows "Hasil" from something of `page` that then closes (or from `page` before
        // something takes its place).
        std::function<void(QWidget *page, ui::Navigator *nav)> run;
        // Whether the bar is expected to be on show in the window once `run` and what follows from
        // it are over.
        bool stays;
    };
    // Two views in one stack with the second in front. The bar is told from `detail`, and going
    // back to index 0 hides that view while the page itself stays.
    const auto innerViews = [](QWidget *page) {
        auto *views = new QStackedWidget(page);
        auto *list = new QLabel(QStringLiteral("Daftar"), views);
        auto *detail = new QLabel(QStringLiteral("Rincian"), views);
        views->addWidget(list);
        views->addWidget(detail);
        views->setCurrentWidget(detail);
        views->resize(page->size());
        views->show();
        return std::make_pair(views, detail);
    };
    // Opens the dialog without anyone waiting for its answer. Whoever calls this closes and
    // deletes it. `field` stands for the inner widget from which a screen would tell its outcome.
    const auto dialogOver = [](QWidget *page) {
        auto *dialog = new QDialog(page);
        auto *field = new QLabel(QStringLiteral("Isian"), dialog);
        (void)ui::awaitDialog(dialog);
        QTest::qWait(10);
        return std::make_pair(dialog, field);
    };
    const Case cases[] = {
        {"a sheet",
         [](QWidget *page, ui::Navigator *) {
             auto *content = new QLabel(QStringLiteral("Rincian"));
             auto sheet = ui::BottomSheet::show(page, content);
             QTest::qWait(10);
             ui::showSnackBar(content, QStringLiteral("Hasil"), ui::SnackKind::Success);
             // The outcome is told first and the sheet closed right after, with no turn of the
             // event loop between the two.
             ui::BottomSheet::of(content)->closeWith(Json(true));
             EXPECT_EQ(QCoro::waitFor(std::move(sheet)), Json(true));
         },
         true},
        {"a dialog",
         [&](QWidget *page, ui::Navigator *) {
             auto [dialog, field] = dialogOver(page);
             ui::showSnackBar(field, QStringLiteral("Hasil"), ui::SnackKind::Success);
             EXPECT_EQ(ui::currentSnackBar(field)->window(), dialog) << "shown in the dialog while it is open";
             // The bar is inside the dialog's own window at this moment and would be deleted with
             // it. It has to move to the window beneath, which the check of its parent at the end
             // confirms.
             dialog->accept();
             dialog->deleteLater();
         },
         true},
        {"a dialog closed before its outcome",
         [&](QWidget *page, ui::Navigator *) {
             auto [dialog, field] = dialogOver(page);
             dialog->accept();
             // The dialog is already closed here, but `field` still exists because the deletion
             // comes later. A bar shown from it must go to the page's window and not into the
             // hidden dialog.
             ui::showSnackBar(field, QStringLiteral("Hasil"), ui::SnackKind::Success);
             dialog->deleteLater();
         },
         true},
        {"an inner view of the page",
         [&](QWidget *page, ui::Navigator *) {
             auto [views, detail] = innerViews(page);
             ui::showSnackBar(detail, QStringLiteral("Hasil"), ui::SnackKind::Success);
             // Nothing is deleted or popped in this case; the view that told the outcome is merely
             // hidden.
             views->setCurrentIndex(0);
         },
         true},
        {"the page itself, popped",
         [](QWidget *page, ui::Navigator *nav) {
             ui::showSnackBar(page, QStringLiteral("Hasil"), ui::SnackKind::Success);
             // Popped, the page leaves "/" in view, and the bar stays over that.
             nav->pop();
         },
         true},
        {"a page another takes the place of",
         [](QWidget *page, ui::Navigator *nav) {
             ui::showSnackBar(page, QStringLiteral("Hasil"));
             (void)nav->push(QStringLiteral("/lain"));
         },
         false},
        {"a sheet of a page another takes the place of",
         [](QWidget *page, ui::Navigator *nav) {
             auto *content = new QLabel(QStringLiteral("Rincian"));
             (void)ui::BottomSheet::show(page, content);
             QTest::qWait(10);
             ui::showSnackBar(content, QStringLiteral("Hasil"));
             // Closing the sheet alone would let the bar stay over the page, as in the first case.
             // The push that follows replaces that page, and the bar must go along although it was
             // told from the sheet.
             ui::BottomSheet::of(content)->closeWith();
             (void)nav->push(QStringLiteral("/lain"));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        // A new window and navigator for each case, so a bar left by one cannot be taken for that
        // of the next.
        auto *nav = new ui::Navigator(&window);
        nav->resize(800, 600);
        nav->setRouteFactory([](const QString &name, const Json &) { return page(name); });
        window.show();
        // "/" lies below "/halaman" so that the case which pops its page has another to return to;
        // the last page would not be popped.
        nav->pushAndRemoveAll(QStringLiteral("/"));
        (void)nav->push(QStringLiteral("/halaman"));
        QTest::qWait(10);
        c.run(nav->currentPage(), nav);
        QTest::qWait(50); // a few turns: whatever follows the close has run
        QFrame *bar = ui::currentSnackBar(&window);
        if (!c.stays) {
            EXPECT_EQ(bar, nullptr);
            continue;
        }
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        // A bar that still belonged to a dialog or sheet would disappear with it, so it must be a
        // child of the window itself.
        EXPECT_EQ(bar->parentWidget(), &window);
        EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(), QStringLiteral("Hasil"));
    }
}

// Restores the platform's available geometry when a test ends.
struct AvailableGeometry {
    // Setting the area in the constructor and clearing it in the destructor also covers a test
    // that an ASSERT ends early, so no later test is measured against this screen.
    explicit AvailableGeometry(QRect area) { ui::setAvailableGeometryForTesting(area); }
    ~AvailableGeometry() { ui::setAvailableGeometryForTesting(std::nullopt); }
};

TEST(Dialogs, FitTheScreenCentredOverTheirWindow) {
    // A screen with a desktop panel of 40 at the bottom, the window filling it.
    AvailableGeometry panel(QRect(0, 0, 1600, 860));
    QWidget window;
    // The window is 900 high and the available area 860, so the lowest 40 pixels of the window lie
    // under the panel, where a dialog must not reach.
    window.setGeometry(0, 0, 1600, 900);
    window.show();
    // A widget's geometry() leaves out the frame that the window system draws. The allowance is
    // added on each side, so that the title bar too is required to be on the screen.
    const auto frameOf = [](QWidget *d) { return d->geometry().marginsAdded(ui::frameAllowance(d)); };
    const auto form = [&](int fields) {
        auto *dialog = new ui::FormDialog(&window, QStringLiteral("testForm"), QStringLiteral("Tambah Produk"),
                                          QStringLiteral("Simpan"));
        for (int i = 0; i < fields; ++i) dialog->addText(QStringLiteral("field%1").arg(i), QStringLiteral("Isian %1").arg(i));
        return dialog;
    };

    // A long form: inside the room, its body scrolls and its buttons stay in view, also once the
    // screen is 1024x768 and the window at its smallest.
    auto *tall = form(30);
    // The form is open from here on and the task is answered only by the reject() below. It stays
    // open through both screen sizes, so the second round checks a form that is already shown.
    auto closedTall = ui::runForm(tall);
    QTest::qWait(20);
    for (const QRect area : {QRect(0, 0, 1600, 860), QRect(0, 0, 1024, 728)}) {
        // The screen shrinks before the window does. The second area, 728 high, is the 768 of the
        // window less the 40 of the panel.
        ui::setAvailableGeometryForTesting(area);
        window.resize(area.width(), 768);
        QTest::qWait(20);
        EXPECT_TRUE(area.contains(frameOf(tall))) << area.width() << ": " << frameOf(tall).bottom();
        for (QPushButton *b : {tall->submitButton(), tall->cancelButton()})
            EXPECT_TRUE(tall->rect().contains(QRect(b->mapTo(tall, QPoint()), b->size())));
        // A maximum above 0 means that the fields are taller than the visible part, so it is the
        // body that gives way and not the buttons.
        EXPECT_GT(tall->findChild<QScrollArea *>(QStringLiteral("formScroll"))->verticalScrollBar()->maximum(), 0);
    }
    // Growing while shown, it is held inside.
    const QRect area(0, 0, 1024, 728);
    // Forces a height of 688 on the open dialog, which grows it from where it stands. Without a
    // correction its lower edge could slip past the area.
    tall->setMinimumHeight(area.height() - 40);
    QTest::qWait(20);
    EXPECT_TRUE(area.contains(frameOf(tall))) << frameOf(tall).bottom();
    tall->reject();
    EXPECT_FALSE(QCoro::waitFor(std::move(closedTall)));

    // A short form shows every field without scrolling, centred over the window.
    auto *shortForm = form(4);
    auto closedShort = ui::runForm(shortForm);
    QTest::qWait(20);
    // A scroll maximum of 0 means that all four fields fit, so a short form is not made smaller
    // than it needs to be.
    EXPECT_EQ(shortForm->findChild<QScrollArea *>(QStringLiteral("formScroll"))->verticalScrollBar()->maximum(), 0);
    EXPECT_NEAR(shortForm->geometry().center().x(), window.geometry().center().x(), 1);
    EXPECT_NEAR(shortForm->geometry().center().y(), window.geometry().center().y(), 1);
    shortForm->reject();
    EXPECT_FALSE(QCoro::waitFor(std::move(closedShort)));
}

TEST(Dialogs, ConfirmAnswersByButton) {
    QWidget window;
    for (const char *button : {"dialogOk", "dialogCancel"}) {
        auto task = ui::confirm(&window, QStringLiteral("Keluar Aplikasi?"), QStringLiteral("Apakah Anda ingin menutup aplikasi?"),
                                QStringLiteral("Keluar"));
        // Searched without a wait: the dialog is open by the time confirm() returns its task.
        QDialog *d = ui::findOpenDialog(QStringLiteral("confirmDialog"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->text(), QStringLiteral("Batal"));
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Keluar"));
        QTest::mouseClick(d->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        // The answer is true for "dialogOk" alone, so the expected value follows from the name of
        // the button pressed.
        EXPECT_EQ(QCoro::waitFor(std::move(task)), QString::fromLatin1(button) == QLatin1String("dialogOk"));
    }
}

TEST(Dialogs, DialogDestroyedWithItsParentCountsAsCancel) {
    // Allocated by hand because it has to be deleted in the middle of the test, while the dialog
    // is still open.
    auto *window = new QWidget;
    auto task = ui::confirm(window, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("Ya"));
    ASSERT_NE(ui::findOpenDialog(QStringLiteral("confirmDialog")), nullptr);
    // The dialog goes with its parent and no button was ever pressed. The waiting caller must
    // still be answered, with false, or waitFor() below would never return.
    delete window;
    EXPECT_FALSE(QCoro::waitFor(std::move(task)));
    // With no parent at all the message still opens and is closed by its button, so it can be used
    // before there is a window.
    auto message = ui::showMessageDialog(nullptr, QStringLiteral("Info"), QStringLiteral("Selesai"));
    QDialog *d = ui::findOpenDialog(QStringLiteral("messageDialog"));
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);
    QCoro::waitFor(std::move(message));
}

TEST(BottomSheet, ClosesWithAResultOrDismissesWithNull) {
    QWidget window;
    window.resize(800, 600);
    auto *content = new QPushButton(QStringLiteral("Pilih"));
    // The handler finds its sheet through the content, at the moment of the click. The sheet does
    // not exist yet when the two are connected.
    QObject::connect(content, &QPushButton::clicked, [content] { ui::BottomSheet::of(content)->closeWith(Json("A")); });
    auto task = ui::BottomSheet::show(&window, content);
    auto *sheet = window.findChild<ui::BottomSheet *>(QStringLiteral("bottomSheet"));
    ASSERT_NE(sheet, nullptr);
    // In a window 600 high a bottom of 599 is the lowest row, so the sheet has come to rest at the
    // edge. Only then is its content pressed.
    EXPECT_TRUE(waitUntil([&] { return sheet->geometry().bottom() == 599; }));
    QTest::mouseClick(content, Qt::LeftButton);
    EXPECT_EQ(QCoro::waitFor(std::move(task)), Json("A"));

    auto dismissed = ui::BottomSheet::show(&window, new QLabel(QStringLiteral("x")));
    QWidget *scrim = nullptr;
    // The first sheet's scrim may still be a child of the window, hidden. isHidden() is asked
    // rather than isVisible() because the window itself is never shown, and isVisible() would be
    // false for both.
    for (auto *w : window.findChildren<QWidget *>(QStringLiteral("bottomSheetScrim")))
        if (!w->isHidden()) scrim = w;
    ASSERT_NE(scrim, nullptr);
    // A point near the top left corner, well away from the sheet at the bottom, so the press lands
    // on the scrim.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(QCoro::waitFor(std::move(dismissed)).is_null());
}

TEST(DateRangePicker, PicksARangeWithinLimits) {
    QWidget window;
    ui::DateRangeOptions options;
    options.firstDate = QDate(2024, 1, 1);
    options.lastDate = QDate(2024, 12, 31);
    options.initialRange = std::make_pair(QDate(2024, 3, 1), QDate(2024, 3, 5));
    options.language = ui::PickerLanguage::Indonesian;
    auto task = ui::pickDateRange(&window, options);
    auto *d = qobject_cast<ui::DateRangePickerDialog *>(ui::findOpenDialog(QStringLiteral("dateRangePicker")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Simpan"));
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->text(), QStringLiteral("Batal"));
    auto *calendar = d->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    // The calendar's limits keep the mouse inside the range; chooseDate() is a separate way in and
    // is tested for the same limits below.
    EXPECT_EQ(calendar->minimumDate(), options.firstDate);
    EXPECT_EQ(calendar->maximumDate(), options.lastDate);
    EXPECT_EQ(d->range(), options.initialRange);

    d->chooseDate(QDate(2025, 1, 1));              // beyond the last day: ignored
    // A full range is already chosen, so this pick begins a new one and clears the end. Of the
    // four picks, 1 January 2025 is dropped, 10 June starts, 2 June is earlier and becomes the
    // start, and 20 June closes the range: 2 to 20 June.
    d->chooseDate(QDate(2024, 6, 10));             // a new start
    EXPECT_EQ(d->end(), QDate());
    d->chooseDate(QDate(2024, 6, 2));              // before the start: starts again
    EXPECT_EQ(d->start(), QDate(2024, 6, 2));
    d->chooseDate(QDate(2024, 6, 20));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);
    const auto range = QCoro::waitFor(std::move(task));
    // A confirmed dialog gives a range and a cancelled one an empty optional, so it is checked
    // before it is read.
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, QDate(2024, 6, 2));
    EXPECT_EQ(range->second, QDate(2024, 6, 20));
}

TEST(DateRangePicker, CancelGivesNothingAndEnglishTexts) {
    auto task = ui::pickDateRange(nullptr, {});
    auto *d = qobject_cast<ui::DateRangePickerDialog *>(ui::findOpenDialog(QStringLiteral("dateRangePicker")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Save"));
    // No initial range was given, so there is nothing to save until a first date is picked.
    EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("dialogOk"))->isEnabled());
    d->chooseDate(QDate(2024, 2, 2));
    // One pick is already a complete answer: the missing end is taken to be the start, which gives
    // a range of a single day.
    EXPECT_EQ(d->range(), std::make_pair(QDate(2024, 2, 2), QDate(2024, 2, 2)));
    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
    // Cancel discards the day that was picked; the caller gets an empty optional and not the
    // one-day range.
    EXPECT_FALSE(QCoro::waitFor(std::move(task)));
}

TEST(RefreshAction, F5AndButtonRunOneReloadAtATime) {
    QWidget window;
    window.resize(400, 300);
    auto *page = new QWidget(&window);
    page->resize(400, 300);
    int runs = 0;
    // The count goes up before the pause, as soon as a reload starts, so a second reload running
    // beside the first would show in `runs`. The pause keeps the reload open long enough for the
    // second click to fall into it.
    auto *action = new ui::RefreshAction(page, [&runs]() -> QCoro::Task<> {
        ++runs;
        coro::Pause pause{50};
        co_await pause;
    });
    window.show();
    page->setFocus();
    QTest::mouseClick(action->button(), Qt::LeftButton);
    EXPECT_TRUE(action->isRefreshing());
    QTest::mouseClick(action->button(), Qt::LeftButton);   // ignored while running
    EXPECT_TRUE(waitUntil([&] { return !action->isRefreshing(); }));
    EXPECT_EQ(runs, 1);
    QTest::keyClick(page, Qt::Key_F5);
    // Both conditions are needed: isRefreshing() could also be false because the key has not
    // started anything yet.
    EXPECT_TRUE(waitUntil([&] { return !action->isRefreshing() && runs == 2; }));
    EXPECT_EQ(runs, 2);
}

// Where an elided label cuts a text too long for it: at the end by default; in the middle for a
// code, so that rows whose codes differ only at their end still tell apart; before a kept end,
// so that a code and the time after it both read. Whole wherever it fits.
TEST(ElidedLabelCut, TheModeAndTheKeptEndDecideWhatStays) {
    const QString ellipsis(QChar(0x2026));
    // The tail to be kept, a separator dot and the time. Its length in characters is what the
    // third case passes as the kept end.
    const QString opened = QStringLiteral(" \u00b7 Dibuka 05 Agu 2025 10:00");
    const struct {
        const char *name;
        QString text;
        Qt::TextElideMode mode;
        int keptEnd;
        QString start, end; // what the cut text begins and ends with
    } cases[] = {
        {"at the end", QStringLiteral("RTR-20250803-0000000002"), Qt::ElideRight, 0, QStringLiteral("RTR-"), ellipsis},
        {"in the middle", QStringLiteral("RTR-20250803-0000000002"), Qt::ElideMiddle, 0, QStringLiteral("RTR-"),
         QStringLiteral("0002")},
        {"before a kept end", QStringLiteral("SH-2025080500000000000000000042") + opened, Qt::ElideRight, int(opened.size()),
         QStringLiteral("SH-2"), ellipsis + opened},
    };
    for (const auto &c : cases) {
        ui::ElidedLabel label(c.text);
        label.setElideMode(c.mode);
        label.setKeptEnd(c.keptEnd);
        const QFontMetrics metrics(label.font());
        const int whole = metrics.horizontalAdvance(c.text);
        // Two pixels more than the text needs, so rounding cannot cause a cut where it should be
        // shown whole.
        EXPECT_EQ(label.drawnText(whole + 2), c.text) << c.name;
        // Without a kept end the room is two thirds of the text, 200 of 300 pixels for instance.
        // With one it has to hold the tail and about eleven characters of the code, so that the
        // "SH-2" expected at the start still fits before the ellipsis.
        const int narrow = c.keptEnd > 0 ? metrics.horizontalAdvance(opened + QStringLiteral("SH-20250805")) : whole * 2 / 3;
        const QString cut = label.drawnText(narrow);
        EXPECT_NE(cut, c.text) << c.name;
        EXPECT_TRUE(cut.contains(ellipsis)) << c.name << ": " << cut.toStdString();
        // The ellipsis counts towards the width: the cut text as a whole has to fit the room it
        // was given.
        EXPECT_LE(metrics.horizontalAdvance(cut), narrow) << c.name;
        EXPECT_TRUE(cut.startsWith(c.start)) << c.name << ": " << cut.toStdString();
        EXPECT_TRUE(cut.endsWith(c.end)) << c.name << ": " << cut.toStdString();
    }
}
