#pragma once
// Test environment of everything that talks to the server: a FakeBackOffice on 127.0.0.1,
// ApiConstants pointed at it, its certificate trusted, in-memory preferences and secure
// store, ApiService initialised. Link the test with app_net.
//
//   #include "support/api_fixture.h"
//   class MyTest : public ApiFixture {};
//   TEST_F(MyTest, X) {
//       server.enqueue("GET", "products/simple", FakeReply::json({{"success", true}, {"data", Json::array()}}));
//       Json r = awaitTask(ApiService::instance().get(ApiConstants::productsSimple()));
//       EXPECT_EQ(server.lastRequest().header("Cookie"), "");
//   }

#include <QCoroTask>
#include <gtest/gtest.h>

#include <platform/services.h>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/storage_service.h"
#include "core/tls_config.h"
#include "await_task.h"
#include "fake_backoffice.h"
#include "fake_preferences.h"
#include "fake_secure_store.h"

// The same wiring as an object, for tests that are not fixtures.
class ApiTestEnvironment {
public:
    FakeBackOffice server;
    FakePreferences preferences;
    FakeSecureStore secureStore;
    platform::Services services;

    // Starts the server and installs everything; false when the server could not start.
    bool install() {
        if (!server.start()) return false;
        ApiConstants::setBaseUrlForTesting(server.baseUrl());
        tls::setExtraCaCertificatesForTesting({server.certificate()});
        tls::setAcceptInvalidDevCertificatesForTesting(std::nullopt);
        preferences::setStoreForTesting(&preferences);
        m_previous = &platform::services();
        services = *m_previous;
        services.secureStore = &secureStore;
        platform::setServices(&services);
        QCoro::waitFor(ApiService::init());
        ApiService::resetNetworkForTesting();
        ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
        m_installed = true;
        return true;
    }

    void uninstall() {
        if (!m_installed) return;
        m_installed = false;
        ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
        ApiService::resetNetworkForTesting();
        tls::setAcceptInvalidDevCertificatesForTesting(std::nullopt);
        tls::setExtraCaCertificatesForTesting({});
        ApiConstants::setBaseUrlForTesting(QString());
        preferences::setStoreForTesting(nullptr);
        platform::setServices(m_previous);
        server.stop();
    }

    ~ApiTestEnvironment() { uninstall(); }

private:
    platform::Services *m_previous = nullptr;
    bool m_installed = false;
};

class ApiFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_env.install()) << "fake back-office did not start"; }
    void TearDown() override { m_env.uninstall(); }

    ApiService &api() { return ApiService::instance(); }

private:
    ApiTestEnvironment m_env;

protected:
    FakeBackOffice &server = m_env.server;
    FakePreferences &preferences = m_env.preferences;
    FakeSecureStore &secureStore = m_env.secureStore;
    platform::Services &services = m_env.services;
};
