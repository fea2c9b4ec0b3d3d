// Writes whose outcome is unknown, remembered outside their pages: the same write as the server
// would book it, kept across a page rebuilt and a program restarted (a new store on the same
// file), for the user who sent it, until a clear answer or a day.
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "core/database/local_database.h"
#include "core/ui/dialogs.h"
#include "core/ui/resend_guard.h"
#include "core/unknown_writes.h"
#include "services/sync/unknown_writes_table.h"
#include "store_fixture.h"

using namespace store_test;
using writes::UnknownWrites;

TEST(CanonicalForm, AWriteIsReadAsTheServerWouldBookIt) {
    const struct {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        // Ids ticked in another order, or sent as text.
        {R"({"supplier_id":4,"sale_item_ids":[9102,9101]})", R"({"sale_item_ids":[9101,9102],"supplier_id":4})", true},
        {R"({"sale_item_ids":["9101",9102,9101]})", R"({"sale_item_ids":[9102,9101]})", true},
        {R"({"sale_item_ids":[9101,9102]})", R"({"sale_item_ids":[9101,9103]})", false},
        // One amount however it is written.
        {R"({"amount":5000})", R"({"amount":5000.0})", true},
        {R"({"amount":5000})", R"({"amount":" 5000 "})", true},
        {R"({"amount":"5000.50"})", R"({"amount":5000.5})", true},
        {R"({"amount":5000})", R"({"amount":5000.5})", false},
        {R"({"amount":5000})", R"({"amount":5001})", false},
        // Texts without their blanks; an empty one is none.
        {R"({"name":"Beli sapu lidi ","notes":""})", R"({"name":"Beli sapu lidi","notes":null})", true},
        {R"({"name":"Beli sapu lidi","notes":"  "})", R"({"name":"Beli sapu lidi"})", true},
        {R"({"name":"Beli sapu lidi"})", R"({"name":"Beli Sapu Lidi"})", false},
        {R"({"code":"A-7"})", R"({"code":"A-07"})", false},
        // Lines in another order are the same purchase; a line there twice is not.
        {R"({"items":[{"product_id":1,"qty":2,"unit_cost":3000},{"product_id":5,"qty":"1","unit_cost":1500.0}]})",
         R"({"items":[{"unit_cost":1500,"qty":1,"product_id":5},{"product_id":"1","qty":2.0,"unit_cost":"3000"}]})", true},
        {R"({"items":[{"product_id":1,"qty":2}]})", R"({"items":[{"product_id":1,"qty":2},{"product_id":1,"qty":2}]})", false},
        {R"({"items":[{"product_id":1,"qty":2}]})", R"({"items":[{"product_id":1,"qty":3}]})", false},
        {R"({"transfer_id":31})", R"({"transfer_id":32})", false},
    };
    for (const auto &c : cases) {
        const QByteArray a = writes::canonicalForm(Json::parse(c.a));
        const QByteArray b = writes::canonicalForm(Json::parse(c.b));
        EXPECT_EQ(a == b, c.same) << c.a << " / " << c.b << " gave " << a.toStdString() << " / " << b.toStdString();
    }
}

namespace {

const Json kUnanswered = Json::object(); // a reply that could not be read
const Json kBooked = Json{{"success", true}, {"message", "Settlement berhasil dibuat"}};
const Json kRefused = Json{{"success", false}, {"message", "Ditolak"}};

Json settlement(Json ids) {
    return Json{{"supplier_id", 4}, {"sale_item_ids", std::move(ids)}, {"settlement_date", "2026-12-16"},
                {"payment_method", "transfer"}, {"notes", ""}};
}

// The memory of one run of the program over the database file.
class Session {
public:
    Session(const QString &path, const QDateTime *now, const Json *user) : database(path) {
        memory.setClock([now] { return *now; });
        memory.setUserSource([user] { return *user; });
        memory.setStore(std::make_shared<sync_store::UnknownWritesTable>(database));
    }
    ui::ResendGuard page(const char *kind = "consignment_settlement") {
        return ui::ResendGuard(QString::fromLatin1(kind), QStringLiteral("Settlement"), memory);
    }
    db::LocalDatabase database; // finishes its queued statements when the run ends
    UnknownWrites memory;
};

// A press on the page's send button: whether the write may go, once answered.
QCoro::Task<> press(ui::ResendGuard &page, QWidget *parent, Json body, bool *mayGo, bool *answered) {
    *mayGo = co_await page.mayResend(parent, body);
    *answered = true;
}

class UnknownWritesTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("brevolan_local.db")); }
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
    Json user = Json{{"user_id", 7}, {"full_name", "Siti"}};
};

} // namespace

TEST_F(UnknownWritesTest, TheQuestionOutlivesThePageAndTheProgramForItsUserAlone) {
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        {
            ui::ResendGuard page = run.page();
            EXPECT_TRUE(page.judge(settlement({9101, 9102}), kUnanswered).unknown());
        }
        // The page built anew knows the same settlement, its items ticked in another order.
        ui::ResendGuard page = run.page();
        EXPECT_TRUE(page.isPending(settlement({9102, 9101})));
        EXPECT_FALSE(page.isPending(settlement({9101})));
        EXPECT_FALSE(run.page("purchase").isPending(settlement({9101, 9102})));
        // A clear answer to another write ends nothing.
        EXPECT_TRUE(page.judge(settlement({9101}), kRefused).refused());
        EXPECT_TRUE(page.isPending(settlement({9101, 9102})));
    }
    {
        // Started again: a press before the store was read waits for it, and asks.
        Session run(path(), &now, &user);
        QWidget parent;
        ui::ResendGuard page = run.page();
        EXPECT_FALSE(run.memory.isLoaded());
        bool answered = false, mayGo = true;
        QCoro::Task<> pressed = press(page, &parent, settlement({9102, 9101}), &mayGo, &answered);
        QDialog *ask = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (ask = ui::findOpenDialog(QStringLiteral("confirmDialog"))); }, 5000));
        EXPECT_EQ(ask->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), ui::ResendGuard::kAskTitle);
        QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
        EXPECT_FALSE(mayGo);
        EXPECT_TRUE(page.isPending(settlement({9101, 9102})));

        // Another user signed in on the same till does not inherit the question.
        user = Json{{"user_id", "8"}};
        EXPECT_FALSE(page.isPending(settlement({9101, 9102})));
        user = Json{{"id", "7"}};
        EXPECT_TRUE(page.isPending(settlement({9101, 9102})));

        // A clear answer ends it, for this run and the next.
        EXPECT_TRUE(page.judge(settlement({9101, 9102}), kBooked).done());
        EXPECT_FALSE(page.isPending(settlement({9101, 9102})));

        // A write on its way when its page goes has an unknown outcome.
        {
            ui::ResendGuard leaving = run.page();
            QCoro::Task<> sent = press(leaving, &parent, settlement({9103}), &mayGo, &answered);
            EXPECT_TRUE(mayGo);
        }
        EXPECT_TRUE(run.page().isPending(settlement({9103})));
    }
    Session run(path(), &now, &user);
    wait(run.memory.ready());
    EXPECT_FALSE(run.page().isPending(settlement({9101, 9102})));
    EXPECT_TRUE(run.page().isPending(settlement({9103})));
}

TEST_F(UnknownWritesTest, TheQuestionEndsADayAfterTheLastSend) {
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        ui::ResendGuard page = run.page();
        page.judge(settlement({9101}), kUnanswered);
        page.judge(settlement({9102}), kUnanswered);
        now = now.addSecs(20 * 3600);
        page.judge(settlement({9101}), kUnanswered); // sent again after "Tetap Kirim", again unanswered
        now = now.addSecs(UnknownWrites::kKeepSeconds - 1);
        EXPECT_TRUE(page.isPending(settlement({9101})));
        EXPECT_FALSE(page.isPending(settlement({9102})));
    }
    // The file holds the last send too: a restart a day after the first send still asks.
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        EXPECT_TRUE(run.page().isPending(settlement({9101})));
        EXPECT_FALSE(run.page().isPending(settlement({9102})));
        now = now.addSecs(1);
        EXPECT_FALSE(run.page().isPending(settlement({9101})));
    }
    // What a day has passed over is gone after a restart too, and from the file.
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        EXPECT_FALSE(run.page().isPending(settlement({9101})));
    }
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT count(*) FROM unknown_writes")), QStringLiteral("0"));
}

// A file of an older run without the table, or with rows this program would not have written,
// reads as holding no unanswered write; nothing is made in it until one is noted.
TEST_F(UnknownWritesTest, AFileWithoutTheTableOrWithBadRowsHoldsNoQuestion) {
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        EXPECT_FALSE(run.page().isPending(settlement({9101})));
    }
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'unknown_writes'")), QStringLiteral("0"));
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        run.page().judge(settlement({9101}), kUnanswered);
    }
    // A row this program would not have written is dropped, from the file too.
    sqlExec(path(), QStringLiteral("UPDATE unknown_writes SET fingerprint = upper(fingerprint)"));
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        EXPECT_FALSE(run.page().isPending(settlement({9101})));
    }
    EXPECT_EQ(sqlValue(path(), QStringLiteral("SELECT count(*) FROM unknown_writes")), QStringLiteral("0"));
}

// Past the bound of one kind, the write sent longest ago is forgotten, in this run and the next;
// the writes just sent, and those of another kind, are kept.
TEST_F(UnknownWritesTest, PastItsBoundAKindForgetsItsOldestWrite) {
    {
        Session run(path(), &now, &user);
        wait(run.memory.ready());
        run.page("purchase").judge(settlement({8000}), kUnanswered);
        ui::ResendGuard page = run.page();
        for (int i = 0; i <= UnknownWrites::kMostPerKind; ++i) {
            now = now.addSecs(60);
            page.judge(settlement({9000 + i}), kUnanswered);
        }
        EXPECT_FALSE(page.isPending(settlement({9000})));
        for (int i = 1; i <= UnknownWrites::kMostPerKind; ++i) EXPECT_TRUE(page.isPending(settlement({9000 + i}))) << i;
        EXPECT_TRUE(run.page("purchase").isPending(settlement({8000})));
    }
    Session run(path(), &now, &user);
    wait(run.memory.ready());
    EXPECT_FALSE(run.page().isPending(settlement({9000})));
    EXPECT_TRUE(run.page().isPending(settlement({9001})));
    EXPECT_TRUE(run.page().isPending(settlement({9000 + UnknownWrites::kMostPerKind})));
    EXPECT_TRUE(run.page("purchase").isPending(settlement({8000})));
}
