// The connection test screen: the addresses fixed into the build, the running state and the
// result card for an answer that passes, answers of the wrong form and an untrusted server.

#include <QProgressBar>

#include "settings_fixture.h"

#include "core/constants/api_constants.h"
#include "core/tls_config.h"
#include "screens/settings/diagnostic_screen.h"

using namespace settings_test;

namespace {

// Builds on the general screen fixture, since the screen is opened directly and not through the
// settings page.
class DiagnosticTest : public profile_test::ScreenFixture {
protected:
    DiagnosticScreen *openScreen() { return open<DiagnosticScreen>([] { return new DiagnosticScreen; }); }
    // A missing label and a hidden one both give an empty string, so comparing with a real text
    // also proves that the label is shown.
    QString text(const QString &objectName) const {
        auto *label = find<QLabel>(objectName);
        return label && label->isVisibleTo(window.get()) ? label->text() : QString();
    }
    void press() { QTest::mouseClick(find<QPushButton>("testConnectionButton"), Qt::LeftButton); }
};

} // namespace

TEST_F(DiagnosticTest, HealthAnswerPassesAtOnce) {
    DiagnosticScreen *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text("baseUrlText"), "Base URL: " + ApiConstants::baseUrl());
    EXPECT_EQ(text("apiEndpointText"), "API Endpoint: " + ApiConstants::baseUrl() + "api/v1/");
    EXPECT_FALSE(find<QWidget>("diagnosticResultCard")->isVisibleTo(screen));

    // The 300 ms delay keeps the test running long enough for the checks after press() to see the
    // busy state.
    server.enqueue("GET", "/api/v2/health", FakeReply::json(j(R"({"success": true})")).withDelay(300));
    press();
    // Checked without waiting: the click itself has to switch the screen to its running state.
    EXPECT_TRUE(screen->isTesting());
    EXPECT_FALSE(find<QPushButton>("testConnectionButton")->isEnabled());
    EXPECT_TRUE(find<QProgressBar>("testConnectionSpinner")->isVisibleTo(screen));
    ASSERT_TRUE(waitFor([&] { return !screen->isTesting(); }));
    EXPECT_EQ(text("diagnosticOutcome"), "Berhasil");
    EXPECT_EQ(text("diagnosticUrl"), "URL: " + ApiConstants::baseUrl());
    EXPECT_EQ(text("diagnosticMessage"), "Pesan: Terhubung ke server");
    EXPECT_EQ(text("diagnosticStatusCode"), "Status Code: 200");
    // A good first answer ends the test after one request, whereas the answer without JSON below
    // leads to three.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(find<QPushButton>("testConnectionButton")->isEnabled());

    // A second test starts by clearing the old result.
    server.enqueue("GET", "/api/v2/health", FakeReply::json(j(R"({"success": true})")).withDelay(300));
    press();
    EXPECT_FALSE(find<QWidget>("diagnosticResultCard")->isVisibleTo(screen));
    // Waits for the delayed reply so that the test does not end with a request still open.
    EXPECT_TRUE(waitFor([&] { return !screen->isTesting(); }));
}

TEST_F(DiagnosticTest, FailuresShowTheReasonWithoutAStatusCode) {
    DiagnosticScreen *screen = openScreen();
    // The arrange step runs just before the button is pressed. The message is given without its
    // "Pesan: " prefix, and the last field is how many requests the server should have recorded.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
        int requests;
    };
    // The cases share one screen and the loop undoes none of their set-up, so the order counts.
    // The certificate case stands last because no request gets through after it: the TLS handshake
    // fails before any HTTP is sent, hence 0.
    const std::vector<Case> cases = {
        {"200 but no JSON anywhere", [&] { server.on("GET", "/*", FakeReply::text("<html>ok</html>", 200, "text/html")); },
         QStringLiteral("Server merespons tetapi format tidak valid."), 3},
        // The development-certificate exception is off unless the build turns it on.
        {"untrusted certificate", [&] { tls::setExtraCaCertificatesForTesting({}); ApiService::resetNetworkForTesting(); },
         tls::kLocalSslMessage, 0},
    };
    for (const Case &c : cases) {
        c.arrange();
        // Makes the count belong to this case alone; otherwise the three requests of the first
        // case would be added to the second.
        server.clearRequests();
        press();
        // On the second pass this relies on press() dropping the earlier result at once, or the
        // wait would end on the old one.
        ASSERT_TRUE(waitFor([&] { return screen->result().has_value(); }, 10000)) << c.name;
        EXPECT_EQ(text("diagnosticOutcome"), "Gagal") << c.name;
        EXPECT_EQ(text("diagnosticMessage"), "Pesan: " + c.message) << c.name;
        EXPECT_EQ(text("diagnosticUrl"), "URL: " + ApiConstants::baseUrl()) << c.name;
        // Looks for the label itself, because text() could not tell a hidden label from one that
        // was never made.
        EXPECT_EQ(find<QLabel>("diagnosticStatusCode"), nullptr) << c.name;
        EXPECT_EQ(server.requestCount(), c.requests) << c.name;
    }
}
