/*
 * Supplies the building blocks of the settings page: labels, dividers and spinners, and three
 * composite rows and tiles. Each composite creates its child widgets once in the constructor and
 * is then changed through setters or apply(), which recolour, show or hide those children instead
 * of rebuilding them. User actions leave as signals, and the widgets start no work themselves.
 * Child object names are derived from the name or prefix given to the parent, so that value must
 * be distinct for the children to be found by name.
 */
#include "screens/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "core/ui/pill.h"
#include "core/ui/shown_text.h"

namespace settings_ui {

namespace {

// Builds the style sheet notation: red 16, green 185, blue 129 with alpha 0.1 gives "rgba(16, 185,
// 129, 0.1)".
QString rgba(const QColor &c, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Colours a tinted icon square: the glyph in `color` on `color` at 10 % opacity.
void tintIconBox(QLabel *label, const QColor &color) {
    label->setProperty("tint", color.name());
    // The whole sheet is rebuilt from the stored base, so repeated colour changes replace each
    // other instead of piling up, and the icon font survives each one.
    label->setStyleSheet(label->property("baseSheet").toString() +
                         QStringLiteral(" color: %1; background-color: %2; border-radius: 8px; border: none;")
                             .arg(color.name(), rgba(color, 0.10)));
}

// A tinted square holding an icon glyph.
QLabel *iconBox(const QString &icon, const QColor &color, int box, int glyph, QWidget *parent) {
    auto *label = ui::iconLabel(icon, glyph, parent);
    label->setFixedSize(box, box);
    label->setAlignment(Qt::AlignCenter);
    // Must be set before tintIconBox() runs, which starts from this property; without it the label
    // would lose the icon font and size that draw the glyph.
    label->setProperty("baseSheet", QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(ui::iconFamily()).arg(glyph));
    tintIconBox(label, color);
    return label;
}

// A button holding a spinner that can stand in for its label.
QProgressBar *spinnerInside(QPushButton *button, const QString &objectName) {
    // The button paints its text itself, outside this layout, so the spinner would lie on top of
    // it. The caller has to clear the text while the spinner shows, as PrinterRow::apply() does.
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(8, 0, 8, 0);
    auto *spinner = smallSpinner(objectName, button, 24);
    spinner->hide();
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return spinner;
}

} // namespace

QLabel *sectionTitle(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textStyle", QStringLiteral("secondary"));
    label->setStyleSheet(QStringLiteral("font-size: 12pt; font-weight: 700; letter-spacing: 0.8px; color: #94A3B8;"
                                        " margin-bottom: 10px;"));
    return label;
}

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color: palette(mid); border: none;"));
    return line;
}

QLabel *plainLabel(const QString &objectName, const QString &text, QWidget *parent) {
    // The cleaning by shownText() happens only here; a later setText() on the label shows its
    // argument as it is.
    auto *label = new QLabel(ui::shownText(text), parent); // the account's names come from the server
    label->setObjectName(objectName);
    // Without this QLabel guesses the format, and a name containing tags would be rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QProgressBar *smallSpinner(const QString &objectName, QWidget *parent, int width) {
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(objectName);
    // An empty range makes the bar a busy indicator that moves without showing progress.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(width, 4);
    return spinner;
}

// ---------------------------------------------------------------- ActionRow

ActionRow::ActionRow(const QString &objectName, const QString &icon, const QColor &tint, const QString &title,
                     const QString &subtitle, QWidget *parent, const QString &trailingIcon)
    : QFrame(parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // The row can be reached with the Tab key, while a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(iconBox(icon, tint, 38, 20, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(objectName + QStringLiteral("Title"), title, this);
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    m_subtitle = plainLabel(objectName + QStringLiteral("Subtitle"), subtitle, this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_trailing = ui::iconLabel(trailingIcon, 18, this, QColor::fromRgba(kGrey));
    row->addWidget(m_trailing);
    m_spinner = smallSpinner(objectName + QStringLiteral("Spinner"), this);
    m_spinner->hide();
    row->addWidget(m_spinner);
}

// The spinner takes the place of the trailing icon. The flag also makes tap() refuse, so an action
// cannot be started again from this row while it runs.
void ActionRow::setBusy(bool busy) {
    m_busy = busy;
    m_spinner->setVisible(busy);
    m_trailing->setVisible(!busy);
}

// Disables only the labels, not the row itself, which therefore still receives mouse and key
// events; the refusal happens in tap(). This is independent of setBusy(): a tap needs both an
// enabled and an idle row.
void ActionRow::setTapEnabled(bool enabled) {
    m_tapEnabled = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_title->setEnabled(enabled);
    m_subtitle->setEnabled(enabled);
}

void ActionRow::setSubtitle(const QString &text) { m_subtitle->setText(text); }

// The single gate for mouse and keyboard, so both obey the same two conditions. A refused tap is
// dropped, not kept for later.
void ActionRow::tap() {
    if (m_busy || !m_tapEnabled) return;
    emit tapped();
}

void ActionRow::mouseReleaseEvent(QMouseEvent *event) {
    // Acts on release, and only inside the row, so dragging the pointer off before letting go
    // cancels the tap. The position is relative to the row, as rect() is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void ActionRow::keyPressEvent(QKeyEvent *event) {
    // Key_Enter is the one on the numeric keypad. These keys are consumed even when tap() refuses,
    // so they do not travel on to the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---------------------------------------------------------------- MetricTile

MetricTile::MetricTile(const QString &objectName, const QString &icon, const QString &label, QWidget *parent)
    : QFrame(parent) {
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one tile because QLabel is itself a QFrame: a general rule would
    // frame the icon, number and caption too.
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid palette(mid); border-radius: 12px; }").arg(objectName));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    m_iconBox = iconBox(icon, QColor::fromRgba(kGrey), 32, 18, this);
    m_iconBox->setObjectName(objectName + QStringLiteral("Icon"));
    column->addWidget(m_iconBox);
    m_value = plainLabel(objectName + QStringLiteral("Value"), QStringLiteral("0"), this);
    m_value->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; border: none;"));
    column->addWidget(m_value);
    auto *caption = plainLabel(objectName + QStringLiteral("Label"), label, this);
    caption->setWordWrap(true);
    // Leaves room for two lines of a wrapped caption: a line spacing of 14 px gives a limit of 30
    // px.
    caption->setMaximumHeight(caption->fontMetrics().lineSpacing() * 2 + 2);
    caption->setStyleSheet(QStringLiteral("font-size: 11px; color: #64748B; border: none;"));
    column->addWidget(caption);
}

// The caller picks the colour, so the tile knows nothing of thresholds; only the icon square is
// tinted, not the number.
void MetricTile::setValue(qint64 value, const QColor &iconColor) {
    m_value->setText(QString::number(value));
    tintIconBox(m_iconBox, iconColor);
}

// ---------------------------------------------------------------- PrinterRow

PrinterRow::PrinterRow(const QString &prefix, const QString &icon, const QString &title, QWidget *parent)
    : QFrame(parent), m_iconName(icon) {
    setObjectName(prefix + QStringLiteral("Row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    m_icon = iconBox(icon, QColor::fromRgba(kGrey), 38, 20, this);
    m_icon->setObjectName(prefix + QStringLiteral("Icon"));
    row->addWidget(m_icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *titleLabel = plainLabel(prefix + QStringLiteral("Title"), title, this);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    titleRow->addWidget(titleLabel);
    // Text and colour are provisional, as apply() sets both at the end of the constructor.
    m_badge = new ui::Pill(QStringLiteral("Terputus"), ui::PillStyle{QColor::fromRgba(kGrey)}, QString(), this);
    m_badge->setObjectName(prefix + QStringLiteral("Badge"));
    titleRow->addWidget(m_badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_status = plainLabel(prefix + QStringLiteral("Status"), QString(), this);
    m_status->setWordWrap(true);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);

    m_test = new QPushButton(QStringLiteral("Uji Cetak"), this);
    m_test->setObjectName(prefix + QStringLiteral("TestButton"));
    ui::setButtonIcon(m_test, QStringLiteral("print"), 18);
    m_testSpinner = smallSpinner(prefix + QStringLiteral("TestSpinner"), this, 24);
    m_testSpinner->hide();
    m_disconnect = new QPushButton(QStringLiteral("Putus"), this);
    m_disconnect->setObjectName(prefix + QStringLiteral("DisconnectButton"));
    m_disconnect->setFlat(true);
    m_disconnect->setStyleSheet(QStringLiteral("color: #EF4444; font-weight: bold;"));
    m_connect = new QPushButton(QStringLiteral("Hubungkan"), this);
    m_connect->setObjectName(prefix + QStringLiteral("ConnectButton"));
    // The button's width follows its text, which is cleared while connecting; the minimum keeps it
    // from shrinking around the spinner.
    m_connect->setMinimumWidth(110);
    m_connectSpinner = spinnerInside(m_connect, prefix + QStringLiteral("ConnectSpinner"));
    row->addWidget(m_testSpinner);
    row->addWidget(m_test);
    row->addWidget(m_disconnect);
    row->addWidget(m_connect);

    connect(m_connect, &QPushButton::clicked, this, &PrinterRow::connectClicked);
    connect(m_disconnect, &QPushButton::clicked, this, &PrinterRow::disconnectClicked);
    connect(m_test, &QPushButton::clicked, this, &PrinterRow::testClicked);
    // All buttons have just been created, though only one set may show; applying the default State
    // settles which, as well as the badge and the status text.
    apply({});
}

// Draws the row from the complete state. The connected flag chooses between two exclusive sets:
// test and disconnect when connected, the connect button otherwise. The testing flag matters only
// in the first set, busy only in the second.
void PrinterRow::apply(const State &state) {
    const QColor green = QColor::fromRgba(kGreen);
    const QColor grey = QColor::fromRgba(kGrey);
    tintIconBox(m_icon, state.connected ? green : grey);
    m_badge->setText(state.connected ? QStringLiteral("Aktif") : QStringLiteral("Terputus"));
    m_badge->setStyle(ui::PillStyle{state.connected ? green : grey});
    if (state.connected) {
        // A connected printer without a name still gets a readable line, "Terhubung: Printer
        // Siap".
        m_status->setText(QStringLiteral("Terhubung: ") +
                          (state.deviceName.isEmpty() ? QStringLiteral("Printer Siap") : state.deviceName));
        m_status->setStyleSheet(QStringLiteral("color: #10B981; font-size: 12px;"));
    } else {
        m_status->setText(QStringLiteral("Belum ada printer yang terhubung"));
        m_status->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    }

    m_test->setVisible(state.connected);
    // During a test print the button stays visible but disabled, so a second test cannot be
    // started; its spinner sits beside it in the row, not inside it.
    m_test->setEnabled(state.connected && !state.testing);
    m_testSpinner->setVisible(state.connected && state.testing);
    ui::setButtonIcon(m_test, state.testing ? QString() : QStringLiteral("print"), 18);
    m_disconnect->setVisible(state.connected);

    m_connect->setVisible(!state.connected);
    // While busy the button remains in place, disabled and without text, with the spinner showing
    // in its middle.
    m_connect->setEnabled(!state.busy);
    m_connect->setText(state.busy ? QString() : QStringLiteral("Hubungkan"));
    // Needs no check of the connected flag: the spinner is a child of the connect button and
    // disappears with it.
    m_connectSpinner->setVisible(state.busy);
}

} // namespace settings_ui
