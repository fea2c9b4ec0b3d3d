#pragma once
// The program's top-level window: created hidden, it loads the application library,
// registers the platform services, makes the application's root view the child that fills
// it, and shows itself maximized once that view has drawn its first frame.

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace host {

class NativePlugins;
class TitleBarTheme;

// Where the application lives, relative to the program's folder.
struct Project {
    QString assetsPath;    // <dir>/data (holds assets/...)
    QString libraryPath;   // <dir>/data/app.so
    std::vector<std::string> entryArguments;

    static Project fromProgramFolder(const QString &folder, std::vector<std::string> arguments);
};

class EngineWindow : public QWidget {
    Q_OBJECT
public:
    explicit EngineWindow(Project project);
    ~EngineWindow() override;

    // Creates the hidden window at `origin` / `size` (logical pixels) and starts the
    // application in it. False when the library, its entry point or the view is missing
    // ("Failed to create view controller." is written to standard error).
    bool openWindow(const QString &title, QPoint origin, QSize size);
    // Quit the event loop (exit code 0) when the window closes.
    void setQuitOnWindowClose(bool quit) { m_quitOnClose = quit; }

    QWidget *view() const { return m_view; }
    NativePlugins *plugins() const { return m_plugins.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool onCreated();
    void attachChildView(QWidget *child);
    void showMaximizedOnce();

    Project m_project;
    QLibrary m_library;
    std::unique_ptr<NativePlugins> m_plugins;
    std::unique_ptr<TitleBarTheme> m_titleBar;
    QPointer<QWidget> m_view;
    bool m_quitOnClose = false;
    bool m_quitPosted = false;
    bool m_firstFrameSeen = false;
};

} // namespace host
