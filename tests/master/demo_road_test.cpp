// The demo back-office's master data as a user meets it: a category, a product in it that the
// terminal's product pull then offers, the managed product list paging over the one catalogue,
// and a new staff member who can sign in with the password it was given.

#include "master_fixture.h"
#include "providers/auth_provider.h"
#include "screens/master/category_screen.h"
#include "screens/master/product_management_screen.h"
#include "screens/master/staff_screen.h"
#include "support/demo_world.h"
#include "widgets/layout/page_table.h"

#include <QScrollArea>
#include <QScrollBar>

// These declarations must match the definitions exactly: a differing parameter list would declare
// another overload and show up as a link error.
void installDemoCore(FakeBackOffice &server, const DemoWorld &world);
void installDemoSync(FakeBackOffice &server, const DemoWorld &world);
void installDemoMaster(FakeBackOffice &server, const DemoWorld &world);
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);

using namespace master_test;

// The installers are all given the same world, so what a screen saves through one group of
// endpoints can be read back through another, as the product pull and the sign-in do below.
class DemoRoadTest : public MasterFixture {
protected:
    // The base class goes first, then the world, since the installers need both the server and the
    // world. The user is set last, and the wait blocks until that has finished, so a test starts
    // with a user in auth.
    void SetUp() override {
        MasterFixture::SetUp();
        world = demo::makeWorld();
        installDemoCore(server, world);
        installDemoSync(server, world);
        installDemoMaster(server, world);
        installDemoAuth(server, world);
        QCoro::waitFor(auth.updateUser(Json{{"user_id", 10}}));
    }
    DemoWorld world;
    AuthProvider auth;
};

TEST_F(DemoRoadTest, ACategoryAndAProductInItReachTheTerminal) {
    // The list comes in pages of 20 and the loop below expects 20, 40 and then the whole
    // catalogue. With 45 products the third page brings the last five; with 40 or fewer there
    // would be no third page to wait for.
    ASSERT_GE(world->products.size(), 45u);
    auto *categories = open(new CategoryScreen);
    clickAdd();
    QPointer<ui::FormDialog> d = form("categoryForm");
    type(d, "categoryName", "Buah Segar");
    submit(d);
    ASSERT_TRUE(waitFor([&] { return rowTexts("categoryRow", "categoryRowName").contains("Buah Segar"); }));
    EXPECT_EQ(snackText(), "Kategori ditambahkan");
    delete categories;

    auto *products = open(new ProductManagementScreen(&auth), 2);
    // The new category is among the six, so the product form below can offer it.
    ASSERT_TRUE(waitFor([&] { return products->categories().size() == 6; }));
    EXPECT_EQ(rows("productRow").size(), 20);
    QScrollBar *bar = products->list()->scrollArea()->verticalScrollBar();
    // Reaching the bottom of the list loads the next page. The bar has no range until the rows are
    // laid out, so its maximum is awaited first. The step ends when the row count is right and the
    // page load is over, so the next scroll is not made during a load.
    for (int expected : {40, int(world->products.size())}) {
        ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        ASSERT_TRUE(waitFor([&] { return rows("productRow").size() == expected && !products->isLoadingNextPage(); }))
            << rows("productRow").size();
    }
    clickAdd();
    d = form("productForm");
    type(d, "productCode", "BUAH-01");
    type(d, "productName", "Apel Malang");
    type(d, "productPurchasePrice", "3000");
    type(d, "productSellingPrice", "4500");
    type(d, "productStock", "24");
    auto *category = field<QComboBox>(d, "productCategory");
    category->setCurrentIndex(category->findText("Buah Segar"));
    submit(d);
    ASSERT_TRUE(closed(d));

    // The terminal's next product pull offers it, in its category.
    const Json pulled = awaitTask(ApiService::instance().get(ApiConstants::syncProducts()));
    const Json *apple = nullptr;
    // The loop variable has to be a reference: apple points into pulled, and the address of a copy
    // would dangle after the pass.
    for (const Json &p : pulled["data"]["products"])
        if (p["product_code"] == "BUAH-01") apple = &p;
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ((*apple)["category_name"], "Buah Segar");
    EXPECT_EQ((*apple)["selling_price"], 4500.0);
}

TEST_F(DemoRoadTest, ANewStaffMemberSignsInWithTheGivenPassword) {
    open(new StaffScreen, 2);
    EXPECT_TRUE(rowTexts("staffRow", "staffRowName").contains("Siti Aminah"));
    clickAdd();
    QPointer<ui::FormDialog> d = form("staffForm");
    type(d, "staffFullName", "Dodi Firmansyah");
    type(d, "staffUsername", "dodi");
    type(d, "staffPassword", "dodi1234");
    submit(d);
    ASSERT_TRUE(waitFor([&] { return rowTexts("staffRow", "staffRowName").contains("Dodi Firmansyah"); }));
    // The row is looked up by name, so the test does not depend on where the list puts a new
    // member. If none matched, row would stay null.
    QWidget *row = nullptr;
    for (QWidget *r : rows("staffRow"))
        if (text(r, "staffRowName") == "Dodi Firmansyah") row = r;
    click(row, "staffReset");
    d = form("staffResetForm");
    type(d, "staffNewPassword", "baru5678");
    submit(d);
    EXPECT_TRUE(waitFor([&] { return snackText() == "Password direset"; }));

    // Signs in with the password from the reset, not with the first one, "dodi1234". The reply can
    // succeed just if the reset reached the accounts that the login reads.
    Json login = Json::object();
    login["identifier"] = "dodi";
    login["password"] = "baru5678";
    const Json reply = awaitTask(ApiService::instance().post(ApiConstants::login(), login));
    EXPECT_EQ(reply["status"], "success") << reply.dump();
}

TEST_F(DemoRoadTest, TheShellBuildsTheFiveMasterPages) {
    PageContext context;
    context.auth = &auth;
    // Pairs of page index and class name. Both the built widget and the table entry are checked
    // against the name, so the two cannot drift apart unnoticed.
    const std::pair<int, const char *> expected[] = {{7, "ProductManagementScreen"}, {11, "PromoScreen"},
                                                     {12, "StaffScreen"}, {18, "CategoryScreen"}, {19, "BranchScreen"}};
    for (const auto &[index, className] : expected) {
        // The page is owned here and destroyed at the end of each pass, before the next one is
        // built.
        std::unique_ptr<QWidget> page(pages::build(index, context));
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->metaObject()->className(), className) << index;
        EXPECT_STREQ(pages::entry(index)->pageClass, className);
    }
}
