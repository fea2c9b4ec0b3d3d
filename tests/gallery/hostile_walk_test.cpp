// The hostile page walk: the gallery's scenes again, with the demo back-office bending every
// reply one way (support/hostile_replies.h) from the moment the scene opens. The stage signs
// in, and opens the shift of the scenes that need one, with the ordinary replies; then every
// reply is bent. For each scene and variant:
// - the program keeps running (a crash ends the program and fails it);
// - once the page has loaded, no turn of the UI thread takes more than 100 ms of the thread's
//   own processor time while the page is painted, a key is typed into its first field and
//   taken back, and every shown widget is asked its accessible name, text and value, one
//   widget a turn as a screen reader asks (processor time, not the wall clock: a loaded
//   machine only makes the thread wait for a processor, which is not the page's work; a turn
//   over the limit is looked at again, and only a second one is a fault). Each part starts
//   once the page has settled (no request and no busy turn for 300 ms); a search the typing
//   starts on the server is a load, let go between the typing and the questions and measured
//   apart, as the page's loading is;
// - resident memory, once the page has loaded and been used, has grown since before the scene
//   opened by at most 64 MiB more than the ordinary replies make it grow;
// - no amount reads "Rp 0" where the ordinary replies show none (a value that could not be
//   read, or a sum that is not finite, is not a zero);
// - nothing unreadable is sellable: in the terminal's scenes every line in the cart has an id
//   the sale can name and a finite price of at least zero, and there is none at all when every
//   id or price was unreadable or below zero (every variant but the texts');
// - under the prices' variant, every price reads as money or as the terminal marks one it
//   cannot sell: no amount below zero, no price label that reads "—" alone, and every
//   "Harga tidak valid" with its reason (the tooltip) beside it.
// Each case prints its figures (the longest turns while loading, while a search typed in loads
// and once loaded, the memory, the amounts at Rp 0); a fault names the scene, the variant, the
// widget and what is wrong.
// The sanitizer build only looks for crashes and reports, money and what is sellable: its
// code runs several times slower and its allocator holds freed memory back, so turns and
// resident memory are not the program's there.
#include <malloc.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/api_activity.h"
#include "core/ui/debouncer.h"
#include "core/ui/painted_lines.h"
#include "core/utils/formatters.h"
#include "core/utils/trace.h"
#include "providers/cart_provider.h"
#include "support/qt_print.h"
#include "scenes.h"
#include "stage.h"
#include "watchdog.h"

namespace {

using hostile::Variant;

const bool kMeasured = !gallery::sanitizedBuild();

// The longest turn of the UI thread once a page has loaded, in ms of its processor time.
constexpr double kLongestTurnMs = 100.0;
// A turn longer than this is work of the page's, not a page at rest.
constexpr double kBusyTurnMs = 20.0;
// Longer than any page waits for the typing to stop before it searches.
constexpr int kLongestSearchWaitMs = 10 * 1000;
// What a hostile variant may add to resident memory over what the ordinary replies add to the
// same scene, from before the scene opens to its page loaded and used.
constexpr double kMemoryBoundMiB = 64.0;
// What the ordinary replies add (BREVOLAN_HOSTILE_WALK_ORDINARY=1, a fresh process): a few MiB
// at most, but the transaction history builds a row of widgets for each of the demo's sales.
double ordinaryGrowthMiB(const QString &sceneId) {
    return sceneId == QLatin1String("page-03-detail-transaksi") ? 61.0 : 2.0;
}

// BREVOLAN_HOSTILE_WALK_ORDINARY=1: every case with the ordinary replies, for the figures to
// compare with (turns and memory; the amounts are not compared then).
bool ordinaryOnly() { return qEnvironmentVariableIntValue("BREVOLAN_HOSTILE_WALK_ORDINARY") == 1; }

struct HostileCase {
    int scene;
    Variant variant;
};

// Every scene under one variant of the texts (long and marks in turn down the list) and one of
// the numbers (nulls, types, max, min, wide and negative in turn), so that every page meets
// both kinds and every variant pages of every kind; the terminal's scenes, where money is
// sold, under every variant. The sanitizer build leaves the texts' variants out: they are
// there for the turns and the memory, which it does not measure.
// The scenes that show products' prices, besides the terminal's: walked under the prices'
// variant too.
bool showsProductPrices(const QString &sceneId) {
    static const QStringList ids = {QStringLiteral("page-07-data-produk"), QStringLiteral("picker-purchase-product"),
                                    QStringLiteral("return-3-detail")};
    return ids.contains(sceneId);
}

QList<HostileCase> cases() {
    using V = Variant;
    const QList<V> texts = kMeasured ? QList<V>{V::Long, V::Marks} : QList<V>{};
    const QList<V> numbers = {V::Nulls, V::Types, V::Max, V::Min, V::Wide, V::Negative};
    QList<HostileCase> out;
    const QList<gallery::Scene> &scenes = gallery::scenes();
    for (const int i : gallery::sceneIndexes(false)) {
        if (scenes[i].id == QLatin1String("terminal-cart") || scenes[i].id == QLatin1String("checkout")) {
            for (V v : hostile::variants())
                if (kMeasured || !(v == V::Long || v == V::Marks)) out.append({i, v});
            continue;
        }
        if (!texts.isEmpty()) out.append({i, texts[i % texts.size()]});
        out.append({i, numbers[i % numbers.size()]});
        if (showsProductPrices(scenes[i].id)) out.append({i, V::Prices});
    }
    return out;
}

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0.0;
}

// Runs the event loop (and only it: no work of the test's own in between) for `ms`.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest stretch of the UI thread's processor time between two turns of its event loop
// (a 1 ms timer that every turn runs), and what the test was doing then.
class TurnWatch {
public:
    TurnWatch() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    // Watches from now on (again, after stop(): the longest turn so far is kept).
    void start() {
        m_last = trace::threadProcessorMs();
        m_timer.start();
    }
    void stop() {
        tick();
        m_timer.stop();
    }
    void setPhase(const QString &phase) { m_phase = phase; }
    double longestMs() const { return m_longest; }
    QString longestDuring() const { return m_longestDuring; }

private:
    void tick() {
        const double now = trace::threadProcessorMs();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestDuring = m_phase;
        }
        m_last = now;
    }
    QTimer m_timer;
    double m_last = 0, m_longest = 0;
    QString m_phase, m_longestDuring;
};

// Spins until the page has settled: for 300 ms no request has run and no turn of the UI
// thread has taken more than kBusyTurnMs of its processor time (at most `timeoutMs`). The
// wall clock's quiet alone is not enough: the turns that follow a reply (its rows shown, laid
// out, painted) come after it, sooner or later as the machine is busy, and would fall into
// the next measurement.
void spinUntilSettled(int timeoutMs = 15000) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    while (total.elapsed() < timeoutMs) {
        TurnWatch turns;
        turns.start();
        spin(20);
        turns.stop();
        if (api_activity::requestsRunning() > 0 || turns.longestMs() > kBusyTurnMs) quiet.restart();
        else if (quiet.elapsed() >= 300) return;
    }
}

QString describe(const QWidget *w) {
    QStringList names;
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty()) names.prepend(p->objectName());
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
           QLatin1Char(')');
}

QList<QWidget *> shownWidgets(const gallery::Stage &stage) {
    QList<QWidget *> out;
    for (QWidget *surface : stage.surfaces()) {
        out << surface;
        for (QWidget *w : surface->findChildren<QWidget *>())
            if (w->isVisible()) out << w;
    }
    return out;
}

struct LoadedTurns {
    double longestMs = 0;
    QString during;
    double slowestQueryMs = 0;
    QString slowestWidget;
    double searchLoadMs = 0; // the longest turn of the load the typing's search brought
};

// What a user does on a loaded page, with the UI thread's turns watched: a paint, a key typed
// into its first field and taken back, and every shown widget asked its accessible name,
// description and value (and its first children's names), one widget a turn. A search the
// typing starts on the server (after the page's wait for the typing to stop) is a load: it
// comes between the typing and the questions, its turns measured apart, as a page's loading is.
LoadedTurns loadedTurns(const gallery::Stage &stage) {
    LoadedTurns out;
    TurnWatch turns;
    turns.start();
    turns.setPhase(QStringLiteral("painting the page"));
    for (QWidget *surface : stage.surfaces()) surface->update();
    spin(100);
    QLineEdit *field = nullptr;
    for (QWidget *w : shownWidgets(stage))
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isEnabled() && !edit->isReadOnly()) {
            field = edit;
            break;
        }
    if (field) {
        turns.setPhase(QStringLiteral("typing into ") + describe(field));
        field->setFocus();
        // The page's wait for the typing to stop runs on the walk's clock: the search starts
        // when the walk says, never in the middle of the typing's turns.
        ui::DebounceClock searchClock;
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_Backspace}) {
            const QString text = key == Qt::Key_A ? QStringLiteral("a") : QString();
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            spin(50);
            spinUntilSettled();
        }
        turns.stop();
        TurnWatch searchLoad;
        searchLoad.start();
        searchClock.advance(kLongestSearchWaitMs);
        spinUntilSettled();
        searchLoad.stop();
        out.searchLoadMs = searchLoad.longestMs();
        turns.start();
    }
    turns.setPhase(QStringLiteral("asking every widget its accessible name, text and value"));
    // Each question is posted by the one before it: questions posted together would all be
    // answered in one turn of the event loop.
    QList<QPointer<QWidget>> toAsk;
    for (QWidget *shown : shownWidgets(stage)) toAsk << shown;
    qsizetype answered = 0;
    QObject asker;
    std::function<void()> askNext = [&] {
        if (answered >= toAsk.size()) return;
        const QPointer<QWidget> w = toAsk[answered++];
        if (w) { // not gone meanwhile
            const double start = trace::threadProcessorMs();
            if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w)) {
                (void)a->text(QAccessible::Name);
                (void)a->text(QAccessible::Description);
                (void)a->text(QAccessible::Value);
                for (int i = 0; i < std::min(a->childCount(), 50); ++i)
                    if (QAccessibleInterface *child = a->child(i)) (void)child->text(QAccessible::Name);
            }
            if (const double took = trace::threadProcessorMs() - start; took > out.slowestQueryMs) {
                out.slowestQueryMs = took;
                out.slowestWidget = describe(w);
            }
        }
        QTimer::singleShot(0, &asker, askNext);
    };
    QTimer::singleShot(0, &asker, askNext);
    QElapsedTimer asking;
    asking.start();
    while (answered < toAsk.size() && asking.elapsed() < 20000) spin(20);
    turns.stop();
    out.longestMs = turns.longestMs();
    out.during = turns.longestDuring();
    return out;
}

// Every amount that reads "Rp 0", by where it is shown: a label's or button's text, a column
// of a list or table (its shown rows), a line a delegate paints.
QMap<QString, QString> zeroAmounts(const gallery::Stage &stage) {
    static const QRegularExpression zero(QStringLiteral("(?<![\\w.,])-?Rp\\s?-?0(?![\\d.,])"));
    QMap<QString, QString> out;
    const auto note = [&](const QString &where, const QString &text) {
        if (text.contains(zero)) out.insert(where, text.left(120));
    };
    for (QWidget *w : shownWidgets(stage)) {
        if (auto *label = qobject_cast<QLabel *>(w)) note(describe(w), label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) note(describe(w), button->text());
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model() || qobject_cast<QHeaderView *>(w)) continue;
        QAbstractItemModel *model = view->model();
        const auto *painter = dynamic_cast<const ui::PaintsLines *>(view->itemDelegate());
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = model->index(row, column, view->rootIndex());
                if (!view->visualRect(index).intersects(view->viewport()->rect())) continue;
                note(QStringLiteral("%1 column %2").arg(describe(view)).arg(column), index.data().toString());
                if (!painter || column != 0) continue;
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.rect = view->visualRect(index);
                option.font = view->font();
                const ui::PaintedItem item = painter->paintedLines(option, index);
                for (qsizetype k = 0; k < item.lines.size(); ++k)
                    note(QStringLiteral("%1 painted line %2").arg(describe(view)).arg(k), item.lines[k].text);
            }
    }
    return out;
}

// What is wrong with the prices shown, by where: an amount below zero anywhere (a label's or
// button's text, a line a delegate paints), a price label ("...Price") that reads "—" alone, a
// "Harga tidak valid" without its reason.
QStringList priceFaults(const gallery::Stage &stage) {
    static const QRegularExpression negative(QStringLiteral("-\\s?Rp|Rp\\s?-"));
    QStringList out;
    const auto look = [&](const QString &where, const QString &text) {
        if (text.contains(negative)) out << QStringLiteral("%1 shows an amount below zero: \"%2\"").arg(where, text.left(120));
    };
    for (QWidget *w : shownWidgets(stage)) {
        if (auto *button = qobject_cast<QAbstractButton *>(w)) look(describe(w), button->text());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            look(describe(w), label->text());
            if (label->objectName().contains(QLatin1String("Price"), Qt::CaseInsensitive) &&
                label->text().trimmed() == Formatters::kUnknown)
                out << describe(w) + QStringLiteral(" shows a price as \"\u2014\" alone");
            if (label->text().contains(Formatters::kInvalidPrice) && label->toolTip().isEmpty())
                out << describe(w) + QStringLiteral(" shows \"Harga tidak valid\" without its reason");
        }
        auto *view = qobject_cast<QAbstractItemView *>(w);
        const auto *painter = view && view->model() ? dynamic_cast<const ui::PaintsLines *>(view->itemDelegate()) : nullptr;
        if (!painter) continue;
        const int rows = std::min(view->model()->rowCount(view->rootIndex()), 200);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (!view->visualRect(index).intersects(view->viewport()->rect())) continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(index);
            option.font = view->font();
            for (const ui::PaintedLine &line : painter->paintedLines(option, index).lines)
                look(QStringLiteral("%1 row %2").arg(describe(view)).arg(row), line.text);
        }
    }
    return out;
}

// Where "Rp 0" is a true zero: a figure over nothing the page can count, whatever replies
// made it so. An empty cart's total; the return wizard's refund estimate while no item's
// quantity can be entered (every item refused for its refund price, or with nothing left to
// return). Anywhere else, and with something to count, "Rp 0" is looked at as any other.
struct TrueZero {
    const char *shownBy; // the object name of the label that shows the figure
    std::function<bool(const QList<QWidget *> &shown)> nothingCounted;
};

const QList<TrueZero> &trueZeros() {
    static const QList<TrueZero> all = {
        {"cartTotal", [](const QList<QWidget *> &) { return CartProvider::instance().items().isEmpty(); }},
        {"estimateValue", [](const QList<QWidget *> &shown) {
             return std::none_of(shown.cbegin(), shown.cend(), [](const QWidget *w) {
                 return w->objectName() == QLatin1String("qtyField") && w->isEnabled();
             });
         }},
    };
    return all;
}

// The amounts of `zeros` (by where they are shown, as zeroAmounts names them) that are true
// zeros on the page of `shown` widgets.
QStringList trueZeroAmounts(const QMap<QString, QString> &zeros, const QList<QWidget *> &shown) {
    QStringList out;
    for (auto it = zeros.cbegin(); it != zeros.cend(); ++it)
        for (const TrueZero &rule : trueZeros()) {
            const QString named = QLatin1String(rule.shownBy) + QStringLiteral(" (");
            if ((it.key().startsWith(named) || it.key().contains(QLatin1Char('/') + named)) && rule.nothingCounted(shown))
                out << it.key();
        }
    return out;
}

// Opens the scene on a fresh stage: signed in (and its shift open) with the ordinary replies,
// then `variant` from the scene's opening on. An empty text, or why the scene could not be
// shown (which is no fault of the program under a hostile variant: a page may refuse what it
// cannot read).
QString openScene(gallery::Stage &stage, const gallery::Scene &scene, std::optional<Variant> variant) {
    if (QString e = stage.start(); !e.isEmpty()) return QStringLiteral("the stage did not start: ") + e;
    if (scene.opensShift && !stage.ensureShiftOpen()) return QStringLiteral("no shift could be opened");
    stage.settle();
    stage.setHostile(variant);
    return scene.open(stage);
}

class HostileWalk : public ::testing::TestWithParam<HostileCase> {};

std::string caseName(const ::testing::TestParamInfo<HostileCase> &info) {
    QString id = gallery::scenes().at(info.param.scene).id + QLatin1Char('_') + hostile::name(info.param.variant);
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id.toStdString();
}

} // namespace

TEST_P(HostileWalk, KeepsRunningQuickSmallAndHonestAboutMoney) {
    const gallery::Scene &scene = gallery::scenes().at(GetParam().scene);
    const Variant variant = GetParam().variant;
    const QString where = QStringLiteral("%1 [%2]: ").arg(scene.id, hostile::name(variant));
    const auto watched = gallery::Watchdog::instance("HOSTILE WALK").watch(where.chopped(2));
    QStringList faults;

    CartProvider::instance().clear();
    // What earlier cases let go of is destroyed and given back to the system now, not during
    // this case's measured turns (the history's thousands of rows take a while to free).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    gallery::Stage stage({QSize(1600, 900), false, {}, {}, true});
    if (QString e = stage.start(); !e.isEmpty()) FAIL() << e.toStdString();
    if (scene.opensShift) ASSERT_TRUE(stage.ensureShiftOpen()) << "no shift with the ordinary replies";
    stage.settle();
    const double before = residentMiB();
    if (!ordinaryOnly()) stage.setHostile(variant);
    TurnWatch loading;
    loading.start();
    if (const QString e = scene.open(stage); !e.isEmpty())
        std::printf("%s%s (the walk goes on with what is shown)\n", qPrintable(where), qPrintable(e));
    spinUntilSettled();
    loading.stop();

    // Once loaded. A turn over the limit is looked at a second time: a page that cannot bear
    // its texts is slow every time, while a single long turn of the test process itself (an
    // allocator giving memory back after earlier cases) is not the page's.
    LoadedTurns turns = loadedTurns(stage);
    if (turns.longestMs > kLongestTurnMs) {
        const LoadedTurns again = loadedTurns(stage);
        if (again.longestMs <= kLongestTurnMs) std::printf("%sa long turn once (%.0f ms), not again (%.0f ms)\n",
                                                           qPrintable(where), turns.longestMs, again.longestMs);
        turns = again;
    }
    const double after = residentMiB();
    const QMap<QString, QString> zeros = zeroAmounts(stage);
    std::printf("%slongest turn %.0f ms loading, %.0f ms searching, %.0f ms loaded (%s); resident memory %+.1f MiB; "
                "%d amounts at Rp 0\n",
                qPrintable(where), loading.longestMs(), turns.searchLoadMs, turns.longestMs, qPrintable(turns.during),
                after - before, int(zeros.size()));
    std::fflush(stdout);

    if (kMeasured && turns.longestMs > kLongestTurnMs)
        faults << where + QStringLiteral("a turn of the UI thread took %1 ms of its processor time while %2, twice "
                                         "(the slowest accessibility query: %3, %4 ms)")
                              .arg(turns.longestMs, 0, 'f', 0)
                              .arg(turns.during, turns.slowestWidget)
                              .arg(turns.slowestQueryMs, 0, 'f', 0);
    if (const double bound = ordinaryGrowthMiB(scene.id) + kMemoryBoundMiB; kMeasured && after - before > bound)
        faults << where + QStringLiteral("resident memory grew by %1 MiB (from %2 to %3), more than %4 "
                                         "(%5 over what the ordinary replies add)")
                              .arg(after - before, 0, 'f', 1)
                              .arg(before, 0, 'f', 1)
                              .arg(after, 0, 'f', 1)
                              .arg(bound)
                              .arg(kMemoryBoundMiB);

    const QStringList trueZeroKeys = trueZeroAmounts(zeros, shownWidgets(stage));

    // Nothing unreadable is sellable.
    if (scene.opensShift && !ordinaryOnly()) {
        const QList<CartItem> lines = CartProvider::instance().items();
        // Every variant but the texts' leaves no product both named and priced as meant: the
        // numbers' make every id or price unreadable (or a price below zero), the prices'
        // every price.
        const bool nothingSellable = variant != Variant::Long && variant != Variant::Marks;
        for (const CartItem &line : lines)
            if (!std::isfinite(line.price) || line.price < 0 || !CartProvider::isSellableId(line.productId, line.variantId) ||
                nothingSellable)
                faults << where + QStringLiteral("\"%1\" went into the cart as product %2 at %3 (the server's id or "
                                                 "price could not be read as meant, or the price is below zero)")
                                      .arg(line.name.left(60), line.productId.left(30))
                                      .arg(line.price);
    }

    if (variant == Variant::Prices && !ordinaryOnly())
        for (const QString &fault : priceFaults(stage)) faults << where + fault;

    // No "Rp 0" that the ordinary replies do not show as well.
    stage.reset();
    if (!zeros.isEmpty() && !ordinaryOnly()) {
        CartProvider::instance().clear();
        gallery::Stage ordinary({QSize(1600, 900), false, {}, {}, true});
        const QString e = openScene(ordinary, scene, std::nullopt);
        ASSERT_TRUE(e.isEmpty()) << "with the ordinary replies: " << e.toStdString();
        ordinary.settle();
        const QMap<QString, QString> usual = zeroAmounts(ordinary);
        for (auto it = zeros.cbegin(); it != zeros.cend(); ++it)
            if (!usual.contains(it.key()) && !trueZeroKeys.contains(it.key()))
                faults << where + QStringLiteral("%1 shows \"%2\" (with the ordinary replies it shows no Rp 0)")
                                      .arg(it.key(), it.value());
        ordinary.reset();
    }
    CartProvider::instance().clear();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, HostileWalk, ::testing::ValuesIn(cases()), caseName);

// The walk's true zeros hold only where their page has nothing to count.
TEST(HostileWalkRules, RpZeroIsATrueZeroOnlyOverNothingCounted) {
    QWidget page;
    page.setObjectName(QStringLiteral("page"));
    auto *estimate = new QLabel(QStringLiteral("Rp 0"), &page);
    estimate->setObjectName(QStringLiteral("estimateValue"));
    auto *total = new QLabel(QStringLiteral("Rp 0"), &page);
    total->setObjectName(QStringLiteral("cartTotal"));
    auto *other = new QLabel(QStringLiteral("Rp 0"), &page);
    other->setObjectName(QStringLiteral("refundTotal"));
    auto *refusedRow = new QWidget(&page); // an item refused for its price: its field disabled
    auto *refused = new QLineEdit(refusedRow);
    refused->setObjectName(QStringLiteral("qtyField"));
    refused->setEnabled(false);
    auto *spentRow = new QWidget(&page); // nothing left to return: the whole row greyed
    auto *spent = new QLineEdit(spentRow);
    spent->setObjectName(QStringLiteral("qtyField"));
    spentRow->setEnabled(false);
    auto *openRow = new QWidget(&page);
    auto *open = new QLineEdit(openRow);
    open->setObjectName(QStringLiteral("qtyField"));
    const QMap<QString, QString> zeros = {{describe(estimate), QStringLiteral("Rp 0")},
                                          {describe(total), QStringLiteral("Rp 0")},
                                          {describe(other), QStringLiteral("Rp 0")}};

    CartProvider::instance().clear();
    const QList<QWidget *> nothingToReturn = {estimate, total, other, refused, spent};
    EXPECT_EQ(trueZeroAmounts(zeros, nothingToReturn), (QStringList{describe(total), describe(estimate)}));

    const QList<QWidget *> oneToReturn = {estimate, total, other, refused, spent, open};
    ASSERT_TRUE(CartProvider::instance().addItem(QStringLiteral("12"), QStringLiteral("Teh"), 5000.0));
    EXPECT_TRUE(trueZeroAmounts(zeros, oneToReturn).isEmpty());
    CartProvider::instance().clear();
}
