// The write walk: every page that writes (write_scenes.h) with its form filled and sent while
// the demo back-office answers every write one way (hostile_replies.h, the write variants),
// and once with its ordinary replies (plain, and as a back-office decorates them: its own
// sentences, the states of the records it echoes), which shows that the scene reaches the write
// and that what the walk takes for a write taken is what the page says then. For each scene and
// variant, once the answer is in (or the client gave up waiting for it):
// - the page says nothing of a write taken: not its own words for it, no new text with
//   "berhasil", no snack bar in green; the form that a write taken closes stays open;
// - a sale stays in the cart or waits in the outbox: it is never lost;
// - where the page asks "Kirim Lagi?" before the same write goes out again, "Batal" sends
//   nothing and "Tetap Kirim" the same write once more; after a write that moves money or
//   stock whose outcome is unknown (no reply, a reply that says yes and no at any level, a
//   yes in another shape or one its own test does not take, no word at all), a second press
//   sends nothing without that question. (After a reply that said no, or a write that names
//   what it changes, the same write may go again.)
// Writes are counted in the back-office's record (every request but reads, sign-ins and the
// card limit check). The sanitizer build runs two variants that cost no waiting.
#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/api_service.h"
#include "core/ui/snack_bar.h"
#include "providers/cart_provider.h"
#include "services/sync/sync_service.h"
#include "support/fake_backoffice.h"
#include "support/qt_print.h"
#include "support/reply_mutants.h"
#include "scenes.h"
#include "stage.h"
#include "watchdog.h"
#include "write_scenes.h"

namespace {

using hostile::Variant;
using gallery::Stage;
using gallery::WriteScene;

const bool kSanitized = gallery::sanitizedBuild();

// How long the client waits for a reply in the late variant's cases: the reply never comes, so
// every send costs this much.
constexpr int kLateTimeoutMs = 1500;

struct WriteCase {
    int scene;
    std::optional<Variant> variant; // nullopt: the ordinary replies
};

// Whether a scene is answered so. A no inside `data` reaches every page. The other shapes of a
// yes that is not one decide between done, refused and unknown on the writes that keep a sale
// or guard their resend (the other pages refuse them, as the verdict's own table tells), and
// half a yes only on the guarded ones (a sale takes any word of success).
bool answers(const WriteScene &scene, Variant variant) {
    switch (variant) {
    case Variant::WriteErrors:
    case Variant::WriteFailedMessage:
    case Variant::WriteDeepFailed:
    case Variant::WriteLooseYes: return scene.sale || scene.guarded;
    case Variant::WriteHalfYes: return scene.guarded;
    default: return true;
    }
}

QList<WriteCase> cases() {
    const QList<Variant> variants =
        kSanitized ? QList<Variant>{Variant::WriteFailedList, Variant::WriteRefusedStatus} : hostile::writeVariants();
    QList<WriteCase> out;
    for (int i = 0; i < int(gallery::writeScenes().size()); ++i) {
        if (!kSanitized) out.append({i, std::nullopt});
        for (Variant v : variants)
            if (answers(gallery::writeScenes().at(i), v)) out.append({i, v});
    }
    return out;
}

// Whether a write that moves money or stock answered so has an unknown outcome: anything but a
// clear no (a refusal without a yes beside it). A server error is none, whatever its words.
bool leavesMoneyUnknown(Variant variant) {
    switch (variant) {
    case Variant::WriteFailedList:
    case Variant::WriteHtmlList: return false;
    default: return true;
    }
}

QString variantName(const std::optional<Variant> &variant) {
    return variant ? hostile::name(*variant) : QStringLiteral("ordinary");
}

// The writes the back-office has had, oldest first.
QList<RecordedRequest> sentWrites(const Stage &stage) {
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : stage.requests())
        if (hostile::isWrite(r)) out << r;
    return out;
}

// What the stage shows: the texts of its visible labels and buttons, and the snack bar.
struct Shown {
    QSet<QString> texts;
    QString snack;
    QString snackColour; // its background, "#aarrggbb"
};

Shown shown(const Stage &stage) {
    Shown out;
    for (QWidget *surface : stage.surfaces()) {
        QList<QWidget *> all = surface->findChildren<QWidget *>();
        all.prepend(surface);
        for (QWidget *w : all) {
            if (!w->isVisible()) continue;
            if (auto *label = qobject_cast<QLabel *>(w)) out.texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w)) out.texts << button->text();
        }
    }
    if (QFrame *bar = stage.window() ? ui::currentSnackBar(stage.window()) : nullptr) {
        if (auto *label = bar->findChild<QLabel *>(QStringLiteral("snackBarText"))) out.snack = label->text();
        static const QRegularExpression background(QStringLiteral("background(?:-color)?:\\s*(#[0-9a-fA-F]{6,8})"));
        out.snackColour = background.match(bar->styleSheet()).captured(1);
    }
    return out;
}

// Green, as a page tells a write taken.
bool isGreen(const QString &colour) {
    const QColor c(colour);
    return c.isValid() && c.hsvHue() >= 80 && c.hsvHue() <= 170 && c.hsvSaturation() >= 100;
}

// Whether `after` shows a new text that holds `words`.
bool showsNew(const Shown &before, const Shown &after, const QString &words) {
    for (const QString &text : after.texts)
        if (!before.texts.contains(text) && text.contains(words, Qt::CaseInsensitive)) return true;
    return false;
}

// Whether `after` tells a write taken that `before` did not: the scene's own words, a text
// with "berhasil", or a new snack bar in green. What tells it, or an empty text.
QString successTold(const WriteScene &scene, const Shown &before, const Shown &after) {
    for (const QString &text : after.texts) {
        if (before.texts.contains(text)) continue;
        if ((!scene.done.isEmpty() && text.contains(scene.done, Qt::CaseInsensitive)) ||
            text.contains(QLatin1String("berhasil"), Qt::CaseInsensitive))
            return QStringLiteral("\"%1\"").arg(text.left(120));
    }
    if (!after.snack.isEmpty() && after.snack != before.snack && isGreen(after.snackColour))
        return QStringLiteral("\"%1\" in green (%2)").arg(after.snack.left(120), after.snackColour);
    return {};
}

// Waits until the writes number more than `count` and their answers are in; false when none
// was sent.
bool awaitWrite(Stage &stage, qsizetype count) {
    const bool sent = QTest::qWaitFor([&] { return sentWrites(stage).size() > count; }, 8000);
    stage.settle(300, 15000);
    return sent;
}

class WriteWalk : public ::testing::TestWithParam<WriteCase> {
protected:
    void TearDown() override {
        ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
        CartProvider::instance().clear();
    }
};

std::string caseName(const ::testing::TestParamInfo<WriteCase> &info) {
    QString id = gallery::writeScenes().at(info.param.scene).id + QLatin1Char('_') + variantName(info.param.variant);
    id.replace(QLatin1Char('-'), QLatin1Char('_'));
    return id.toStdString();
}

} // namespace

TEST_P(WriteWalk, SaysNoSuccessLosesNoSaleAndSendsNothingTwiceUnasked) {
    const WriteScene &scene = gallery::writeScenes().at(GetParam().scene);
    const std::optional<Variant> variant = GetParam().variant;
    const QString where = QStringLiteral("%1 [%2]: ").arg(scene.id, variantName(variant));
    const auto watched = gallery::Watchdog::instance("WRITE WALK").watch(where.chopped(2));

    CartProvider::instance().clear();
    Stage stage({QSize(1600, 900), false, {}, {}, false});
    if (QString e = stage.start(); !e.isEmpty()) FAIL() << e.toStdString();
    if (scene.opensShift) ASSERT_TRUE(stage.ensureShiftOpen()) << "no shift with the ordinary replies";
    stage.settle();
    if (const QString e = scene.fill(stage); !e.isEmpty()) FAIL() << (where + e).toStdString();
    stage.settle();

    const Shown before = shown(stage);
    const int cartBefore = CartProvider::instance().itemCount();
    const size_t outboxBefore = SyncService::instance().outboxCache().size();
    const qsizetype sentBefore = sentWrites(stage).size();
    stage.setHostile(variant);
    if (variant == Variant::WriteLate) ApiService::setTimeoutsForTesting(kLateTimeoutMs, std::nullopt);
    ASSERT_TRUE(scene.save(stage)) << (where + QStringLiteral("nothing to press")).toStdString();
    ASSERT_TRUE(awaitWrite(stage, sentBefore)) << (where + QStringLiteral("the press sent nothing")).toStdString();
    const Shown after = shown(stage);
    const QString told = successTold(scene, before, after);
    const bool formKept = scene.form.isEmpty() || stage.findShown(scene.form) != nullptr;

    // With the ordinary replies, plain or as a back-office decorates them, the page tells the
    // write taken, as the walk reads it.
    if (!variant || *variant == Variant::WriteDecorated) {
        // The page's own words, or (as a page shows the server's message in their place) the
        // back-office's sentence.
        bool ownWords = scene.done.isEmpty() || showsNew(before, after, scene.done);
        if (variant)
            for (const char *sentence : reply_mutants::successSentences())
                ownWords = ownWords || showsNew(before, after, QString::fromUtf8(sentence));
        EXPECT_TRUE(ownWords)
            << (where + QStringLiteral("\"%1\" was not shown; new texts: %2")
                            .arg(scene.done, QStringList((after.texts - before.texts).values()).join(QStringLiteral(" | "))))
                   .toStdString();
        EXPECT_FALSE(!scene.form.isEmpty() && formKept) << (where + scene.form + QStringLiteral(" stayed open")).toStdString();
        if (scene.sale) {
            EXPECT_EQ(CartProvider::instance().itemCount(), 0) << where.toStdString();
            EXPECT_EQ(SyncService::instance().outboxCache().size(), outboxBefore) << (where + QStringLiteral("the sale was queued")).toStdString();
        }
        return;
    }

    QStringList faults;
    if (!told.isEmpty()) faults << where + QStringLiteral("the page tells the write taken: ") + told;
    if (!formKept) faults << where + scene.form + QStringLiteral(" closed as if the write was taken");
    if (scene.sale && CartProvider::instance().itemCount() != cartBefore &&
        SyncService::instance().outboxCache().size() <= outboxBefore)
        faults << where + QStringLiteral("the sale is lost: the cart went from %1 lines to %2 and the outbox holds %3 as before")
                              .arg(cartBefore)
                              .arg(CartProvider::instance().itemCount())
                              .arg(outboxBefore);

    // The same write again.
    const qsizetype sentOnce = sentWrites(stage).size();
    QString again = QStringLiteral("nothing to press again");
    if (formKept && scene.save(stage)) {
        QWidget *question = nullptr;
        (void)QTest::qWaitFor([&] { return (question = gallery::resendQuestion(stage)) || sentWrites(stage).size() > sentOnce; }, 3000);
        again = question ? QStringLiteral("asked \"Kirim Lagi?\"") : QStringLiteral("pressed again without a question");
        if (question) {
            EXPECT_TRUE(stage.click(question->findChild<QAbstractButton *>(QStringLiteral("dialogCancel"))));
            stage.settle();
            if (sentWrites(stage).size() != sentOnce)
                faults << where + QStringLiteral("\"Batal\" on \"Kirim Lagi?\" still sent the write");
            if (scene.save(stage) && (question = stage.waitShown(QStringLiteral("confirmDialog"), 3000)) &&
                gallery::resendQuestion(stage)) {
                EXPECT_TRUE(stage.click(gallery::resendQuestion(stage)->findChild<QAbstractButton *>(QStringLiteral("dialogOk"))));
                if (!awaitWrite(stage, sentOnce) || sentWrites(stage).size() != sentOnce + 1)
                    faults << where + QStringLiteral("\"Tetap Kirim\" sent %1 writes, not one").arg(sentWrites(stage).size() - sentOnce);
            } else {
                faults << where + QStringLiteral("a third press did not ask \"Kirim Lagi?\" again");
            }
        } else {
            stage.settle();
            if (scene.guarded && leavesMoneyUnknown(*variant) && sentWrites(stage).size() > sentOnce)
                faults << where + QStringLiteral("a write whose outcome is unknown was sent again without \"Kirim Lagi?\" (%1)")
                                      .arg(QString::fromUtf8(sentWrites(stage).last().target));
        }
    }
    std::printf("%s%s; %s; %d writes in all\n", qPrintable(where), told.isEmpty() ? "no success told" : "success told",
                qPrintable(again), int(sentWrites(stage).size() - sentBefore));
    std::fflush(stdout);
    stage.reset();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, WriteWalk, ::testing::ValuesIn(cases()), caseName);

// Away from a page and back after a write whose outcome is unknown (every navigation builds the
// page anew): the same write, filled again, asks "Kirim Lagi?" before it goes, and "Batal" sends
// nothing. The income leaves through the dashboard; the purchase presses its own menu entry.
namespace {

struct Reentry {
    const char *scene;
    int via; // the page gone through between the two sends
};

void PrintTo(const Reentry &reentry, std::ostream *out) { *out << reentry.scene << " via page " << reentry.via; }

QList<Reentry> reentries() {
    if (kSanitized) return {{"income", 0}};
    return {{"income", 0}, {"purchase", 13}};
}

class WriteWalkReentry : public ::testing::TestWithParam<Reentry> {
protected:
    void TearDown() override { CartProvider::instance().clear(); }
};

} // namespace

TEST_P(WriteWalkReentry, TheSameWriteAsksAgainOnThePageBuiltAnew) {
    const auto &all = gallery::writeScenes();
    const auto scene = std::find_if(all.begin(), all.end(), [](const WriteScene &s) { return s.id == QLatin1String(GetParam().scene); });
    ASSERT_NE(scene, all.end());
    const QString where = QStringLiteral("%1 [again after going through page %2]: ").arg(scene->id).arg(GetParam().via);
    const auto watched = gallery::Watchdog::instance("WRITE WALK").watch(where.chopped(2));

    Stage stage({QSize(1600, 900), false, {}, {}, false});
    if (QString e = stage.start(); !e.isEmpty()) FAIL() << e.toStdString();
    stage.settle();
    if (const QString e = scene->fill(stage); !e.isEmpty()) FAIL() << (where + e).toStdString();
    stage.settle();
    const qsizetype sentBefore = sentWrites(stage).size();
    stage.setHostile(Variant::WriteEmpty);
    ASSERT_TRUE(scene->save(stage)) << where.toStdString();
    ASSERT_TRUE(awaitWrite(stage, sentBefore)) << (where + QStringLiteral("the press sent nothing")).toStdString();
    const qsizetype sentOnce = sentWrites(stage).size();

    stage.reset(); // the form closed, as its "Batal" does
    if (const QString e = gallery::openPage(stage, GetParam().via); !e.isEmpty()) FAIL() << (where + e).toStdString();
    if (const QString e = scene->fill(stage); !e.isEmpty()) FAIL() << (where + e).toStdString();
    stage.settle();
    ASSERT_TRUE(scene->save(stage)) << (where + QStringLiteral("nothing to press again")).toStdString();
    QWidget *question = nullptr;
    (void)QTest::qWaitFor([&] { return (question = gallery::resendQuestion(stage)) || sentWrites(stage).size() > sentOnce; }, 3000);
    ASSERT_NE(question, nullptr) << (where + QStringLiteral("the same write went again without \"Kirim Lagi?\"")).toStdString();
    EXPECT_TRUE(stage.click(question->findChild<QAbstractButton *>(QStringLiteral("dialogCancel"))));
    stage.settle();
    EXPECT_EQ(sentWrites(stage).size(), sentOnce) << (where + QStringLiteral("\"Batal\" still sent the write")).toStdString();
    stage.reset();
}

INSTANTIATE_TEST_SUITE_P(Pages, WriteWalkReentry, ::testing::ValuesIn(reentries()),
                         [](const ::testing::TestParamInfo<Reentry> &info) { return std::string(info.param.scene); });

// What the walk counts as a write, and what it reads as a page's green.
TEST(WriteWalkRules, WritesAndGreenAreReadAsMeant) {
    const struct {
        const char *method;
        const char *path;
        bool write;
    } requests[] = {
        {"GET", "/api/v1/finance/expenses", false},       {"POST", "/api/v1/auth/login", false},
        {"POST", "/api/v1/terminal/check-santri-limits", false}, {"POST", "/api/v1/transactions", true},
        {"POST", "/api/v1/stock/opname/3/finalize", true}, {"DELETE", "/api/v1/products/7", true},
    };
    for (const auto &r : requests) {
        RecordedRequest request;
        request.method = r.method;
        request.path = r.path;
        request.target = r.path;
        EXPECT_EQ(hostile::isWrite(request), r.write) << r.method << ' ' << r.path;
    }
    for (const auto &[colour, green] : {std::pair{"#ff16a34a", true}, std::pair{"#ff4caf50", true}, std::pair{"#fff44336", false},
                                        std::pair{"#ff323232", false}, std::pair{"#ffff9800", false}, std::pair{"", false}})
        EXPECT_EQ(isGreen(QString::fromLatin1(colour)), green) << colour;
}
