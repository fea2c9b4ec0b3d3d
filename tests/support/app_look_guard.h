#pragma once
// Keeps a test's change of the application's look within the test: the style sheet, palette
// and font the application had come back when the guard goes.

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

namespace test_support {

class AppLookGuard {
public:
    AppLookGuard() : m_sheet(qApp->styleSheet()), m_palette(QApplication::palette()), m_font(QApplication::font()) {}
    ~AppLookGuard() {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    AppLookGuard(const AppLookGuard &) = delete;
    AppLookGuard &operator=(const AppLookGuard &) = delete;

private:
    QString m_sheet;
    QPalette m_palette;
    QFont m_font;
};

} // namespace test_support
