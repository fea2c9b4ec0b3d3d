#pragma once
// Building blocks of the settings page: section headings, dividers, the tappable action row
// (with its spinner), the figure tile and the printer row.

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {
class Pill;
}

namespace settings_ui {

// Recurring colours of the page.
inline constexpr QRgb kGreen = 0xFF10B981;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kRed = 0xFFEF4444;
inline constexpr QRgb kGrey = 0xFF94A3B8;
inline constexpr QRgb kBlue = 0xFF3B82F6;
inline constexpr QRgb kPurple = 0xFF8B5CF6;

// A heading above a card: its text in capitals, small, bold and muted.
QLabel *sectionTitle(const QString &text, QWidget *parent);
// A thin horizontal line.
QFrame *divider(QWidget *parent);
// A label that shows its text as plain text.
QLabel *plainLabel(const QString &objectName, const QString &text, QWidget *parent);
// A small endless progress indicator.
QProgressBar *smallSpinner(const QString &objectName, QWidget *parent, int width = 28);

// A row with a tinted icon, a bold title and a grey subtitle, and at its end a small grey
// icon that a spinner replaces while the row is busy. A click runs tapped() unless the row is
// busy or its taps are switched off.
class ActionRow : public QFrame {
    Q_OBJECT
public:
    ActionRow(const QString &objectName, const QString &icon, const QColor &tint, const QString &title,
              const QString &subtitle, QWidget *parent, const QString &trailingIcon = QStringLiteral("chevron_right"));

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Whether taps are taken (a row that ignores them is drawn faded).
    void setTapEnabled(bool enabled);
    bool isTapEnabled() const { return m_tapEnabled; }
    void setSubtitle(const QString &text);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_trailing = nullptr;
    QProgressBar *m_spinner = nullptr;
    bool m_busy = false;
    bool m_tapEnabled = true;
};

// A figure tile: the icon in a tinted square, the value in bold and the label.
class MetricTile : public QFrame {
    Q_OBJECT
public:
    MetricTile(const QString &objectName, const QString &icon, const QString &label, QWidget *parent);
    void setValue(qint64 value, const QColor &iconColor);
    QLabel *valueLabel() const { return m_value; }

private:
    QLabel *m_iconBox = nullptr;
    QLabel *m_value = nullptr;
};

// One printer row of the printer card. States: not connected ("Terputus", "Hubungkan"),
// busy ("Hubungkan" disabled with a spinner in place of its label) and connected ("Aktif",
// "Uji Cetak" and "Putus"; a running test disables "Uji Cetak" and shows a spinner).
class PrinterRow : public QFrame {
    Q_OBJECT
public:
    struct State {
        QString deviceName; // empty: none
        bool connected = false;
        bool busy = false;
        bool testing = false;
    };

    // `prefix` names the row's parts: "<prefix>Row", "<prefix>ConnectButton", ...
    PrinterRow(const QString &prefix, const QString &icon, const QString &title, QWidget *parent);
    void apply(const State &state);

signals:
    void connectClicked();
    void disconnectClicked();
    void testClicked();

private:
    QLabel *m_icon = nullptr;
    ui::Pill *m_badge = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_connect = nullptr;
    QProgressBar *m_connectSpinner = nullptr;
    QPushButton *m_test = nullptr;
    QProgressBar *m_testSpinner = nullptr;
    QPushButton *m_disconnect = nullptr;
    QString m_iconName;
};

} // namespace settings_ui
