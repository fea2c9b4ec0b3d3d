#pragma once
// The root view: title, themes and the route navigator, opened on "/" once the start-up
// has finished.

#include <QWidget>

#include "routes/app_routes.h"
#include "routes/app_state.h"

namespace ui {
class Navigator;
}

class VelmorApp : public QWidget {
    Q_OBJECT
public:
    explicit VelmorApp(QWidget *parent = nullptr);

    // Opens the initial route "/" with the shared state objects.
    void start(AppState state);

    ui::Navigator *navigator() const { return m_navigator; }
    bool isDarkMode() const { return m_dark; }
    // Re-themes every open screen; with `animate` the change fades over 200 ms.
    void setDarkMode(bool dark, bool animate = true);

private:
    ui::Navigator *m_navigator = nullptr;
    std::unique_ptr<AppRoutes> m_routes;
    bool m_dark = false;
};
