/*
 * Runs the whole program inside the test process, on doubles and a demo back-office, so that a
 * picture or a walk can drive it like a user. start() builds the scene from the bottom up: server,
 * platform doubles, process-wide services, sign-in and last the window. The destructor takes it
 * down in the opposite direction. What is on screen is worked out anew by surfaces() at each call,
 * and the finding, clicking, painting and closing methods rest on it. Actions wait through the
 * event loop, and settle() tells when the requests they set off have ended. Since the services
 * belong to the process, one stage at a time can have a scene.
 */
#include "stage.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSslCertificate>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "core/api_activity.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "core/unknown_writes.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/navigator.h"
#include "core/ui/screen_room.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "providers/cart_provider.h"
#include "routes/app_state.h"
#include "routes/velmor_app.h"
#include "services/sync/sync_service.h"
#include "services/sync/unknown_writes_table.h"
#include "support/await_task.h"
#include "support/fake_backoffice.h"
#include "support/fake_bluetooth_link.h"
#include "support/fake_connectivity.h"
#include "support/fake_preferences.h"
#include "support/fake_print_dialog.h"
#include "support/fake_secure_store.h"
#include "support/fake_window_manager.h"
#include "support/server_thread.h"
#include "widgets/common/auth_guard.h"
#include "widgets/layout/main_layout.h"
#include "widgets/layout/side_nav_bar.h"
#include "widgets/layout/top_navbar.h"

namespace gallery {

namespace {

// The demo data every stage starts from, made once a day: seeding it costs far more than a copy.
DemoWorld freshWorld() {
    // Both live as long as the process. The date is compared at each call, so a run that passes
    // midnight gets data made for the new day instead of yesterday's.
    static DemoWorld prototype;
    static QDate madeOn;
    if (!prototype || madeOn != QDate::currentDate()) {
        madeOn = QDate::currentDate();
        prototype = demo::makeWorld();
    }
    // A World of its own for each stage: handing out the prototype itself would carry one stage's
    // sales and edits into the next.
    return std::make_shared<demo::World>(*prototype);
}

// A surface that stands over the window: a dialog, a pop-up or a sheet of its own.
bool isOverlay(const QWidget *w) {
    // A widget laid inside another window is not a window itself, so a sheet that slides up in the
    // main window is not counted; reset() looks for those separately.
    if (!w->isVisible() || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    // The cast takes a QDialog whatever its window type; the types take the surfaces that are not
    // QDialogs. A tooltip has a type of its own, Qt::ToolTip, and stays out.
    return qobject_cast<const QDialog *>(w) || type == Qt::Popup || type == Qt::Dialog || type == Qt::Sheet ||
           type == Qt::Tool;
}

// The stages started and not yet destroyed, the latest last.
QList<Stage *> &startedStages() {
    // Plain pointers, not owned: the destructor takes its stage out first of all, so start() never
    // calls endScene() on one that is gone.
    static QList<Stage *> stages;
    return stages;
}

// How many windows stand below `w`: its parents' windows up to the main one.
int depthOf(const QWidget *w) {
    int depth = 0;
    // Widgets between are walked through without counting. The main window has depth 0, a dialog
    // whose parent is a page in it 1, and a dialog opened from that dialog 2.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) depth += p->isWindow() ? 1 : 0;
    return depth;
}

} // namespace

// The panel takes its height from the bottom: a 1600x900 window gives (0, 0) with 1600x860. The
// window itself keeps 900, so its lowest 40 pixels lie outside the area dialogs are placed in.
QRect Stage::availableArea(QSize window) { return QRect(0, 0, window.width(), window.height() - kPanelHeight); }

Stage::Stage(StageOptions options) : m_options(std::move(options)) {}

Stage::~Stage() {
    startedStages().removeAll(this);
    // The window goes while the services and the server it uses still stand; what follows takes
    // those away.
    endScene();
    ui::setAvailableGeometryForTesting(std::nullopt);
    // Without this a stage that failed before installing anything would hand
    // platform::setServices() a null m_previousServices and reset what it had not set.
    if (!m_installed) return;
    MainLayout::setUpdateCheckDelayForTesting(std::nullopt);
    // Reset ahead of SyncService, in whose database start() has the unknown writes kept.
    writes::UnknownWrites::shared().reset();
    SyncService::resetInstanceForTesting();
    SyncService::setDatabasePathForTesting(QString());
    ApiService::resetNetworkForTesting();
    tls::setExtraCaCertificatesForTesting({});
    ApiConstants::setBaseUrlForTesting(QString());
    preferences::setStoreForTesting(nullptr);
    platform::setServices(m_previousServices);
    if (m_server) m_server->stop();
    m_serverThread.reset();
}

void Stage::endScene() {
    // The dialogs are closed while their window still exists. Without a window surfaces() is
    // empty, so a second call, such as the destructor's after another stage's start(), does
    // nothing harmful.
    for (QWidget *w : surfaces())
        if (w != window()) w->close();
    // The window goes before the sign-in because its AppState holds a plain pointer to m_auth; the
    // wait lets deferred deletions run while that object is still alive.
    m_window.reset();
    QTest::qWait(20); // the deferred deletions too
    m_auth.reset();
}

QString Stage::start() {
    // The services replaced below are those every window of the process uses: a window of a stage
    // started before (its footer's refresh, a page's load) would go on with the ones destroyed.
    for (Stage *other : startedStages())
        if (other != this) other->endScene();
    if (!startedStages().contains(this)) startedStages() << this;
    QSslCertificate certificate;
    QString base = m_options.serverUrl;
    if (base.isEmpty()) {
        m_world = freshWorld();
        if (m_options.serverThread) {
            // The world is the server thread's from here on.
            m_serverThread = std::make_unique<ServerThread>([world = m_world](FakeBackOffice &server) {
                server.setLogging(false);
                demo::installAll(server, world);
            });
            if (!m_serverThread->ok()) return QStringLiteral("the demo back-office did not start");
            base = m_serverThread->baseUrl();
            certificate = m_serverThread->certificate();
        } else {
            m_server = std::make_unique<FakeBackOffice>();
            m_server->setLogging(false);
            demo::installAll(*m_server, m_world);
            if (!m_server->start()) return QStringLiteral("the demo back-office did not start");
            base = m_server->baseUrl();
            certificate = m_server->certificate();
        }
    } else {
        // An outside back-office gets no world and no server object here, so setHostile() and
        // requests() have nothing to work on. The file must be PEM; of several certificates in it
        // the first is taken.
        QFile file(m_options.certificateFile);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read the certificate ") + m_options.certificateFile;
        const QList<QSslCertificate> read = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (read.isEmpty()) return QStringLiteral("no certificate in ") + m_options.certificateFile;
        certificate = read.first();
    }
    // The local database is put in this folder, which is removed together with the stage.
    if (!m_dir.isValid()) return QStringLiteral("no temporary folder");

    m_preferences = std::make_unique<FakePreferences>();
    m_preferences->values.insert(QStringLiteral("dark_mode"), m_options.dark);
    m_secureStore = std::make_unique<FakeSecureStore>();
    m_connectivity = std::make_unique<FakeConnectivity>();
    m_bluetooth = std::make_unique<FakeBluetoothLink>();
    m_bluetooth->paired = {{QStringLiteral("Printer Kasir 58mm"), QStringLiteral("66:22:B1:7C:40:1E")}};
    m_printing = std::make_unique<FakePrintDialog>();
    m_windowManager = std::make_unique<FakeWindowManager>();
    // The previous services are copied and five of them replaced, so the others go on as they
    // were. The pointer is kept for the destructor to put back.
    m_previousServices = &platform::services();
    m_services = *m_previousServices;
    m_services.secureStore = m_secureStore.get();
    m_services.connectivity = m_connectivity.get();
    m_services.bluetooth = m_bluetooth.get();
    m_services.printing = m_printing.get();
    m_services.windowManager = m_windowManager.get();
    platform::setServices(&m_services);
    ApiConstants::setBaseUrlForTesting(base);
    tls::setExtraCaCertificatesForTesting({certificate});
    preferences::setStoreForTesting(m_preferences.get());
    // 3,600,000 milliseconds, an hour: the shell's update check would otherwise fall into the
    // middle of a picture or a walk.
    MainLayout::setUpdateCheckDelayForTesting(60 * 60 * 1000);
    writes::UnknownWrites::shared().reset();
    // The old instance is dropped before the path changes, and the path is set before
    // SyncService::init() below, so that the service opens the database in this stage's folder.
    SyncService::resetInstanceForTesting();
    SyncService::setDatabasePathForTesting(m_dir.filePath(QStringLiteral("local.db")));
    // Set before the steps that can throw, so the destructor undoes the replacements also when the
    // start-up or the sign-in fails.
    m_installed = true;
    try {
        awaitTask(ApiService::init());
        ApiService::resetNetworkForTesting();
        awaitTask(SyncService::init());
        sync_store::keepUnknownWritesIn(SyncService::instance().database()); // as the start-up does
    } catch (const std::exception &e) {
        return QStringLiteral("start-up failed: ") + QString::fromUtf8(e.what());
    }

    CartProvider *cart = &CartProvider::instance();
    // The cart is one for the process and may still hold what an earlier stage put in it.
    cart->clear();
    m_auth = std::make_unique<AuthProvider>([cart] { cart->clear(); });
    // The shared UnknownWrites outlives the sign-in, which endScene() destroys. The QPointer turns
    // null then, and the user reads as JSON null rather than through a dangling pointer.
    writes::UnknownWrites::shared().setUserSource([auth = QPointer<AuthProvider>(m_auth.get())] {
        return auth ? auth->currentUser() : Json(nullptr);
    });
    // On a loaded machine the answer can come after the client gave the request up: signing in
    // again is harmless.
    Json reply;
    // Three tries at most; the loop leaves the last reply in `reply`, which the failure text below
    // quotes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        reply = awaitTask(m_auth->login(QStringLiteral("admin"), QStringLiteral("admin123")));
        if (json::textOf(reply, "status") == QLatin1String("success")) break;
    }
    if (json::textOf(reply, "status") != QLatin1String("success"))
        return QStringLiteral("the demo admin could not sign in at ") + base + QStringLiteral(": ") +
               QString::fromStdString(reply.dump());

    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("brevolanWindow"));
    m_window->setWindowTitle(QStringLiteral("Brevolan"));
    auto *app = new VelmorApp(m_window.get());
    // The window owns the view through the parent it was given. m_app is a QPointer, so
    // navigator() gives null once the window is destroyed.
    m_app = app;
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(app);
    // Set before the program starts, so that a dialog or sheet is measured against this stage's
    // screen from the first one on.
    ui::setAvailableGeometryForTesting(availableArea(m_options.size));
    m_window->setGeometry(QRect(QPoint(0, 0), m_options.size));
    AppState state;
    state.auth = m_auth.get();
    state.signIn = SignInState::of(m_auth.get());
    state.cart = cart;
    app->start(state);
    // The sign-in was done on the provider above, not through a form, so the navigator goes
    // straight to the home route with nothing under it to go back to.
    app->navigator()->pushAndRemoveAll(QStringLiteral("/home"));
    m_window->show();
    (void)QTest::qWaitForWindowExposed(m_window.get());
    // The pointer rests off the window, as a user's does after a click elsewhere: the offscreen
    // platform starts it at (10,10), over the back button of a page without the side menu,
    // which every picture would then show hovered.
    // Above and left of it, where no size it is given reaches.
    if (QScreen *screen = m_window->screen()) QCursor::setPos(screen, m_window->mapToGlobal(QPoint(-50, -50)));
    // The shell is looked for among the window's children while events run, for up to 5 seconds.
    if (!QTest::qWaitFor([this] { return shell() != nullptr; }, 5000)) return QStringLiteral("the shell did not open");
    app->setDarkMode(m_options.dark, false);
    return {};
}

void Stage::setHostile(std::optional<hostile::Variant> variant) {
    // A server on its own thread is reached through run() and not touched from here. The variant
    // is captured by value, so the lambda does not depend on this call's frame.
    if (m_serverThread) m_serverThread->run([variant](FakeBackOffice &server) { hostile::install(server, variant); });
    else if (m_server) hostile::install(*m_server, variant);
}

void Stage::setOnline(bool online) {
    if (m_connectivity) m_connectivity->setKinds({online ? QStringLiteral("wifi") : QStringLiteral("none")});
}

QList<RecordedRequest> Stage::requests() const {
    QList<RecordedRequest> out;
    // The lambda fills a local by reference, so this relies on run() returning after it has been
    // carried out.
    if (m_serverThread) m_serverThread->run([&](FakeBackOffice &server) { out = server.requests(); });
    else if (m_server) out = m_server->requests();
    return out;
}

QWidget *Stage::window() const { return m_window.get(); }

ui::Navigator *Stage::navigator() const { return m_app ? m_app->navigator() : nullptr; }

// Searched for at each call rather than kept, so it gives null before start() and after the scene
// has ended instead of a stale pointer.
MainLayout *Stage::shell() const { return m_window ? m_window->findChild<MainLayout *>() : nullptr; }

void Stage::resize(QSize size) {
    // Needs a scene on show, as m_window is used directly. Returning early spares the waits below.
    if (m_window->size() == size) return;
    m_options.size = size;
    // The screen changes before the window, so whatever lays itself out on the resize already sees
    // the new available area.
    ui::setAvailableGeometryForTesting(availableArea(size));
    m_window->resize(size);
    QTest::qWait(30);
    settle();
}

bool Stage::openMenu() {
    MainLayout *s = shell();
    if (!s || s->isNarrow()) return false;
    // After the shell's first frame, which folds the menu on a window narrower than the menu needs.
    settle();
    // The button toggles, so it is pressed only when the menu is folded; pressing it on an open
    // menu would fold it.
    if (!s->isSidebarExpanded() && !click(QStringLiteral("menuButton"))) return false;
    SideNavBar *menu = s->sideNavBar();
    // The expanded state alone is not enough: the width is waited for as well, since a picture
    // taken before it is reached would show a half-open menu.
    if (!s->isSidebarExpanded() || !menu ||
        !QTest::qWaitFor([menu] { return menu->width() == SideNavBar::kExpandedWidth; }, 5000))
        return false;
    QTest::qWait(30);
    return settle();
}

bool Stage::foldMenu() {
    MainLayout *s = shell();
    if (!s) return false;
    if (s->isSidebarExpanded()) {
        // The button's own click: a dialog in front takes no mouse press.
        auto *button = s->topNavbar()->findChild<QAbstractButton *>(QStringLiteral("menuButton"));
        if (!button) return false;
        button->click();
    }
    SideNavBar *menu = s->sideNavBar();
    // A shell without a side menu, or with a hidden one, counts as folded; otherwise the width has
    // to come down to the folded one.
    if (s->isSidebarExpanded() ||
        (menu && !QTest::qWaitFor([menu] { return !menu->isVisible() || menu->width() == SideNavBar::kCollapsedWidth; }, 5000)))
        return false;
    // The page's layout follows the menu; a bar shown over it looks again within its interval.
    QTest::qWait(ui::kSnackBarRecheckMs + 50);
    return settle();
}

bool Stage::settle(int quietMs, int timeoutMs) {
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    while (total.elapsed() < timeoutMs) {
        QTest::qWait(10);
        // Looked at about every 10 ms, and the quiet time starts over while a request runs. If the
        // last one ends at 500 ms, the answer comes at about 800 with the default 300. With
        // nothing running the call still takes the full quiet time.
        if (api_activity::requestsRunning() > 0) quiet.restart();
        else if (quiet.elapsed() >= quietMs) return true;
    }
    return false;
}

void Stage::reset() {
    // Closing one surface can bring up another, so the list is taken anew each round, and a round
    // that closed nothing ends the loop. Three rounds bound it should something keep reopening.
    for (int round = 0; round < 3; ++round) {
        bool closed = false;
        for (QWidget *w : surfaces()) {
            if (w == window()) continue;
            if (auto *d = qobject_cast<QDialog *>(w)) d->done(QDialog::Rejected);  // also a dialog that refuses Esc
            else w->close();
            closed = true;
        }
        // Sheets slide up inside the window.
        if (m_window)
            for (ui::BottomSheet *sheet : m_window->findChildren<ui::BottomSheet *>()) {
                sheet->closeWith();
                closed = true;
            }
        if (!closed) break;
        QTest::qWait(20);
    }
    if (m_window) ui::hideSnackBar(m_window.get());
    // Pops what was pushed over the shell until the navigator has nothing more to pop.
    if (ui::Navigator *nav = navigator())
        while (nav->canPop()) nav->pop();
    QTest::qWait(20);
}

bool Stage::showPage(int pageIndex) {
    MainLayout *s = shell();
    if (!s) return false;
    s->_handleNavigate(pageIndex);
    QTest::qWait(20);
    // Both must hold: if the loads did not settle, or the shell stands on another page than the
    // one asked for, the answer is false.
    return settle() && s->currentIndex() == pageIndex;
}

void Stage::holdAnimations() {
    // The widgets' animations, and those of the items of graphics scenes (the charts').
    QList<QObject *> owners;
    for (QWidget *surface : surfaces()) {
        owners << surface;
        // Items of a graphics scene are not QObject children of the view, so findChildren() on the
        // surface would miss their animations. Plain items that are no QGraphicsObject give null
        // and are skipped.
        for (QGraphicsView *view : surface->findChildren<QGraphicsView *>())
            if (QGraphicsScene *scene = view->scene())
                for (QGraphicsItem *item : scene->items())
                    if (QGraphicsObject *object = item->toGraphicsObject()) owners << object;
    }
    for (QObject *owner : owners)
        for (QAbstractAnimation *a : owner->findChildren<QAbstractAnimation *>()) {
            // An animation can be reached through more than one owner. Once held it no longer
            // runs, so the second visit leaves it alone.
            if (a->state() != QAbstractAnimation::Running) continue;
            // A negative loop count means it repeats without end and has no end to go to.
            // Otherwise the total covers the loops: 3 loops of 200 ms go to 600, which also
            // finishes the animation.
            if (a->loopCount() < 0) {
                a->pause();
                a->setCurrentTime(0);
            } else {
                a->setCurrentTime(a->totalDuration());
            }
        }
    QTest::qWait(20);
}

QList<QWidget *> Stage::surfaces() const {
    QList<QWidget *> out;
    // Without a window nothing counts as shown, even if some dialog is still up.
    if (!m_window) return out;
    out << m_window.get();
    QList<QWidget *> over;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != m_window.get() && isOverlay(w)) over << w;
    // In the order they stand: a dialog over the one it opened from, pop-ups over every dialog.
    std::stable_sort(over.begin(), over.end(), [](const QWidget *a, const QWidget *b) {
        const bool popupA = a->windowType() == Qt::Popup, popupB = b->windowType() == Qt::Popup;
        // topLevelWidgets() comes in no stacking order. A dialog of depth 1, a dialog of depth 2
        // opened from it and a pop-up of depth 1 end up in just that order, the pop-up last
        // despite its depth. Equals keep the order they came in.
        if (popupA != popupB) return popupB;
        return depthOf(a) < depthOf(b);
    });
    return out << over;
}

QImage Stage::picture() const {
    const QList<QWidget *> all = surfaces();
    if (all.isEmpty()) return {};
    // grab() renders the widget without the other windows standing over it, so those are painted
    // on afterwards, lowest first, for the upper ones to cover the lower.
    QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    for (QWidget *w : all) {
        if (w == m_window.get()) continue;
        // Global positions less the window's own give the place in the picture. What reaches
        // beyond the window's edges is cut off.
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin;
        painter.drawPixmap(at, w->grab());
        // A dialog is a window of its own: outlined, as the desktop frames it.
        if (w->windowType() == Qt::Dialog) {
            painter.setPen(QColor(100, 116, 139, 160));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel pen draws one pixel more than the rectangle's size. For a 300x200 dialog
            // at (400, 200) the rectangle starts at (399, 199) with 301x201, and its lines fall on
            // columns 399 and 700, just outside the dialog's 400 to 699.
            painter.drawRect(QRect(at - QPoint(1, 1), w->size() + QSize(1, 1)));
        }
    }
    painter.end();
    return image;
}

QList<QWidget *> Stage::allShown(const QString &objectName) const {
    QList<QWidget *> out;
    const QList<QWidget *> all = surfaces();
    // Walked backwards, as surfaces() lists the topmost last. The sorting by height is done within
    // each surface, so a widget low in a dialog still comes before one high on the page beneath.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        QList<QWidget *> found = (*it)->findChildren<QWidget *>(objectName);
        // findChildren() leaves out the widget it is called on, so a surface that has the name
        // itself is added by hand.
        if ((*it)->objectName() == objectName) found.prepend(*it);
        QList<QWidget *> shown;
        for (QWidget *w : found)
            if (w->isVisible()) shown << w;
        std::stable_sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        out << shown;
    }
    return out;
}

QWidget *Stage::findShown(const QString &objectName) const {
    const QList<QWidget *> shown = allShown(objectName);
    // A dialog's button thus wins over one of the same name on the page it covers.
    return shown.isEmpty() ? nullptr : shown.first();
}

QWidget *Stage::waitShown(const QString &objectName, int timeoutMs) const {
    QWidget *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = findShown(objectName)) != nullptr; }, timeoutMs);
    return found;
}

bool Stage::click(QWidget *widget) {
    // Lets click() by name pass on the null of a wait that ran out. A true result means the click
    // was sent, not that the widget did anything with it.
    if (!widget) return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::qWait(20);
    return true;
}

bool Stage::click(const QString &objectName) { return click(waitShown(objectName)); }

bool Stage::type(const QString &objectName, const QString &text, bool enter) {
    // A widget of that name that is not a QLineEdit gives false, like one that never came.
    auto *field = qobject_cast<QLineEdit *>(waitShown(objectName));
    if (!field) return false;
    field->setFocus();
    field->selectAll();
    // Cleared and filled by key presses rather than setText(), so that validators and the signals
    // for edits by hand take part. An empty text leaves the field empty.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    if (enter) QTest::keyClick(field, Qt::Key_Return);
    QTest::qWait(20);
    return true;
}

bool Stage::ensureShiftOpen() {
    // On a loaded machine an answer can come after the client gave the request up, while the
    // server opened the shift: the next try first takes up what the server holds.
    Json reply;
    // The first try opens a shift at once. The second and third ask for the active one first, so a
    // shift opened by a request whose answer was lost is taken up instead of opened twice.
    for (int attempt = 0; attempt < 3 && !m_auth->hasActiveShift(); ++attempt) {
        if (attempt > 0) {
            awaitTask(m_auth->checkActiveShift());
            settle();
            if (m_auth->hasActiveShift()) break;
        }
        reply = awaitTask(m_auth->openShift(500000));
        settle();
        if (json::textOf(reply, "status") == QLatin1String("success")) return true;
    }
    // The last answer goes to stderr because the caller gets just a false.
    if (!m_auth->hasActiveShift())
        std::fprintf(stderr, "stage: no shift opened; the last answer: %s\n", reply.dump().c_str());
    return m_auth->hasActiveShift();
}

void Stage::closeShift() {
    // Also fine on a stage whose scene has ended, where m_auth is null. The reply is dropped, so a
    // refusal does not show here.
    if (!m_auth || !m_auth->hasActiveShift()) return;
    (void)awaitTask(m_auth->closeShift(500000));
    settle();
}

} // namespace gallery
