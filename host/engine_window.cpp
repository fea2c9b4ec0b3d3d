#include "engine_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include <platform/app_entry.h>

#include "native_plugins.h"
#include "title_bar_theme.h"

namespace host {

Project Project::fromProgramFolder(const QString &folder, std::vector<std::string> arguments) {
    const QDir dir(folder);
    Project p;
    p.assetsPath = dir.filePath(QStringLiteral("data"));
    p.libraryPath = dir.filePath(QStringLiteral("data/app.so"));
    p.entryArguments = std::move(arguments);
    return p;
}

EngineWindow::EngineWindow(Project project) : m_project(std::move(project)) {
    setObjectName(QStringLiteral("brevolanWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
}

EngineWindow::~EngineWindow() {
    // The view (code of the application library) goes first, then the services it used.
    delete m_view.data();
    m_titleBar.reset();
    m_plugins.reset();
    // The library stays loaded until the process ends: its objects may outlive this window.
}

bool EngineWindow::openWindow(const QString &title, QPoint origin, QSize size) {
    setWindowTitle(title);
    // Qt scales logical pixels by the screen's factor itself.
    setGeometry(QRect(origin, size));
    winId();   // the native window exists from here on, still hidden
    m_titleBar = std::make_unique<TitleBarTheme>(this, std::make_unique<PortalColorScheme>(),
                                                 std::make_unique<X11TitleBar>());
    m_titleBar->applyNow();
    return onCreated();
}

bool EngineWindow::onCreated() {
    auto fail = [] {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return false;
    };
    m_library.setFileName(m_project.libraryPath);
    if (!QFileInfo::exists(m_project.libraryPath) || !m_library.load()) return fail();
    auto entry = reinterpret_cast<BrevolanAppEntry>(m_library.resolve(BREVOLAN_APP_ENTRY));
    if (!entry) return fail();

    m_plugins = std::make_unique<NativePlugins>();
    m_plugins->registerAll(this);

    std::vector<const char *> argv;
    for (const auto &a : m_project.entryArguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    QWidget *view = entry(&m_plugins->services(), int(m_project.entryArguments.size()), argv.data());
    if (!view) return fail();

    attachChildView(view);
    // Shown once the view has drawn a frame; drawing one now makes sure that happens.
    view->installEventFilter(this);
    if (auto *l = layout()) l->activate();
    QImage frame(view->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    view->render(&frame);
    return true;
}

void EngineWindow::attachChildView(QWidget *child) {
    m_view = child;
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(child);
    child->show();
    child->setFocus();
}

bool EngineWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_view && event->type() == QEvent::Paint && !m_firstFrameSeen) {
        m_firstFrameSeen = true;
        m_view->removeEventFilter(this);
        QTimer::singleShot(0, this, &EngineWindow::showMaximizedOnce);
    }
    return QWidget::eventFilter(watched, event);
}

void EngineWindow::showMaximizedOnce() { showMaximized(); }

void EngineWindow::closeEvent(QCloseEvent *event) {
    // Reached only when nothing held the close back (prevent-close off).
    event->accept();
    if (m_quitOnClose && !m_quitPosted) {
        m_quitPosted = true;
        QCoreApplication::exit(0);
    }
}

} // namespace host
