#pragma once
// Small pieces shared by the login and multi-factor screens.

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace auth_ui {

// A turning arc that shows that something runs ("busyIndicator"). Turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    int m_angle = 0;
    QColor m_color;
};

// A label in the style of the field captions ("ID PENGGUNA").
QLabel *fieldLabel(const QString &text, QWidget *parent);
// Masks a field with "•" while `masked`.
void setMasked(QLineEdit *field, bool masked);
// The theme's accent as the palette holds it.
QColor accentOf(const QWidget *w);

} // namespace auth_ui
