#include "core/ui/floating_add_button.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "core/app_theme.h"
#include "core/ui/icons.h"

namespace ui {

namespace {

// Space between the last row and the top of the button, scrolled to the end.
constexpr int kClearGap = 12;

// Lives on the list; follows the list's viewport and the button.
class ListClearance : public QObject {
public:
    ListClearance(QScrollArea *list, QWidget *button) : QObject(list), m_list(list) {
        if (QLayout *rows = rowsLayout()) m_least = rows->contentsMargins().bottom();
        list->viewport()->installEventFilter(this);
        follow(button);
    }

    // Another button over the same list takes the place of the first.
    void follow(QWidget *button) {
        if (m_button) m_button->removeEventFilter(this);
        m_button = button;
        button->installEventFilter(this);
        update();
    }

    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
            update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLayout *rowsLayout() const { return m_list && m_list->widget() ? m_list->widget()->layout() : nullptr; }

    void update() {
        QLayout *rows = rowsLayout();
        if (!rows) return;
        int room = m_least;
        QWidget *viewport = m_list->viewport();
        if (m_button && m_button->isVisibleTo(m_button->window()) && m_button->window() == viewport->window()) {
            QWidget *window = viewport->window();
            const QRect button(m_button->mapTo(window, QPoint()), m_button->size());
            const QRect shown(viewport->mapTo(window, QPoint()), viewport->size());
            if (button.intersects(shown)) room = std::max(room, shown.bottom() - button.top() + 1 + kClearGap);
        }
        QMargins margins = rows->contentsMargins();
        if (margins.bottom() == room) return;
        margins.setBottom(room);
        rows->setContentsMargins(margins);
    }

    QPointer<QScrollArea> m_list;
    QPointer<QWidget> m_button;
    int m_least = 0;
};

} // namespace

void keepListClear(QScrollArea *list, QWidget *button) {
    if (!list || !button) return;
    for (QObject *child : list->children()) {
        if (auto *kept = dynamic_cast<ListClearance *>(child)) {
            kept->follow(button);
            return;
        }
    }
    new ListClearance(list, button);
}

FloatingAddButton::FloatingAddButton(QWidget *parent, const QString &label) : QPushButton(parent), m_label(label) {
    setObjectName(QStringLiteral("addButton"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setAccessibleName(label);
    setButtonIcon(this, QStringLiteral("add"), 22, Qt::white);
    setFixedHeight(52);
    // Styled on itself, not by name: a screen may name its button otherwise.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                 " border-radius: 16px; font-weight: bold; padding: 0 18px; }"
                                 "QPushButton:hover { background-color: %2; }")
                      .arg(QColor(AppTheme::accent).name(), QColor(AppTheme::accent).darker(110).name()));
    applyLabel();
    if (parent) parent->installEventFilter(this);
    raise();
}

void FloatingAddButton::setExtended(bool extended) {
    if (extended == m_extended) return;
    m_extended = extended;
    applyLabel();
}

void FloatingAddButton::setLabel(const QString &label) {
    if (label == m_label) return;
    m_label = label;
    setToolTip(label);
    setAccessibleName(label);
    applyLabel();
}

void FloatingAddButton::setIconName(const QString &name) { setButtonIcon(this, name, 22, Qt::white); }

void FloatingAddButton::applyLabel() {
    setProperty("extended", m_extended);
    setText(m_extended ? m_label : QString());
    place();
}

void FloatingAddButton::setMargin(int margin) {
    m_margin = margin;
    place();
}

void FloatingAddButton::watch(QAbstractScrollArea *area) {
    if (m_bar) disconnect(m_bar, nullptr, this, nullptr);
    m_bar = area ? area->verticalScrollBar() : nullptr;
    // actionTriggered comes only from the user (wheel, keys, dragging); setValue does not raise it.
    if (m_bar) connect(m_bar, &QAbstractSlider::actionTriggered, this, &FloatingAddButton::onUserAction);
    if (auto *list = qobject_cast<QScrollArea *>(area)) keepListClear(list, this);
}

void FloatingAddButton::onUserAction(int) {
    if (!m_bar) return;
    // The slider position already holds where the action goes; the value is still the old one.
    const int to = m_bar->sliderPosition();
    const int from = m_bar->value();
    if (to > from && m_extended) setExtended(false);
    else if (to < from && !m_extended) setExtended(true);
}

bool FloatingAddButton::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return QPushButton::eventFilter(watched, event);
}

void FloatingAddButton::place() {
    QWidget *p = parentWidget();
    if (!p) return;
    const QSize size = m_extended ? QSize(std::max(sizeHint().width(), 110), height()) : QSize(52, height());
    resize(size);
    move(p->width() - size.width() - m_margin, p->height() - size.height() - m_margin);
    raise();
}

} // namespace ui
