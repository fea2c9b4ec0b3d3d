// Every area of the demo data over one world: what `fake-backoffice --demo` serves.
#include "demo_world.h"

// Puts the demo replies of fourteen areas on one fake server, each installer getting the same
// server and the same world. The installers are declared here by hand instead of through a header,
// so a definition whose parameter types differ from its line here leaves the call in installAll
// without a target and the program fails to link.
void installDemoCore(FakeBackOffice &server, const DemoWorld &world);
void installDemoHistory(FakeBackOffice &server, const DemoWorld &world);
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);
void installDemoSync(FakeBackOffice &server, const DemoWorld &world);
void installDemoSell(FakeBackOffice &server, const DemoWorld &world);
void installDemoMaster(FakeBackOffice &server, const DemoWorld &world);
void installDemoFinance(FakeBackOffice &server, const DemoWorld &world);
void installDemoReports(FakeBackOffice &server, const DemoWorld &world);
void installDemoAnalytics(FakeBackOffice &server, const DemoWorld &world);
void installDemoReturns(FakeBackOffice &server, const DemoWorld &world);
void installDemoShell(FakeBackOffice &server, const DemoWorld &world);
void installDemoInventory(FakeBackOffice &server, const DemoWorld &world);
void installDemoSettings(FakeBackOffice &server, const DemoWorld &world);
void installDemoPurchasing(FakeBackOffice &server, const DemoWorld &world);

namespace demo {

// A new area needs two entries: its declaration above and its call here. A declaration alone still
// compiles and links, but the area's routes are then not registered by this function.
void installAll(FakeBackOffice &server, const DemoWorld &world) {
    installDemoCore(server, world);
    installDemoHistory(server, world);
    installDemoAuth(server, world);
    installDemoSync(server, world);
    installDemoSell(server, world);
    installDemoMaster(server, world);
    installDemoFinance(server, world);
    installDemoReports(server, world);
    installDemoAnalytics(server, world);
    installDemoReturns(server, world);
    installDemoShell(server, world);
    installDemoInventory(server, world);
    installDemoSettings(server, world);
    installDemoPurchasing(server, world);
}

} // namespace demo
