/*
 * Pins a button to the lower right of its parent and keeps room for it at the end of the page's
 * layout. The button filters its parent's events to place itself again, and label and margin
 * changes go through place() too. A PageRoom object owned by the button watches both button and
 * page and adjusts a trailing spacer, so each move or resize made by place() reaches it as an
 * event. Scrolling by the user only folds or unfolds the label.
 */
#include "core/ui/floating_add_button.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QScrollBar>

#include "core/app_theme.h"
#include "core/ui/icons.h"
#include "core/ui/widgets.h"

namespace ui {

namespace {

// Space between the page's content and the top of the button.
constexpr int kClearGap = 12;

// Lives on the button; ends the page's layout with a spacer as tall as the button reaches into
// the page's content (and a gap), while the button is shown.
class PageRoom : public QObject {
public:
    explicit PageRoom(QWidget *button) : QObject(button), m_button(button) {
        button->installEventFilter(this);
        if (QWidget *page = button->parentWidget()) page->installEventFilter(this);
        // A page that has no column layout yet gets its spacer on a later event.
        update();
    }
    ~PageRoom() override {
        // The layout may be destroyed first and take the spacer with it, which the QPointer shows.
        // Otherwise removeItem() hands the spacer back and it has to be deleted here.
        if (m_layout && m_spacer) {
            m_layout->removeItem(m_spacer);
            delete m_spacer;
        }
    }

    bool eventFilter(QObject *, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::Hide:
        // Posted when the page's content changes, which is when the spacer may no longer be the
        // last item.
        case QEvent::LayoutRequest:
            update();
            break;
        default:
            break;
        }
        // The filter only watches; the event goes on to its receiver.
        return false;
    }

private:
    void update() {
        QWidget *page = m_button->parentWidget();
        auto *column = page ? qobject_cast<QBoxLayout *>(page->layout()) : nullptr;
        if (!column || (column->direction() != QBoxLayout::TopToBottom && column->direction() != QBoxLayout::BottomToTop))
            return;
        // True on the first pass and when the page has been given another layout. The layout owns
        // the spacer from addItem() on.
        if (column != m_layout) {
            m_layout = column;
            m_spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
            column->addItem(m_spacer);
        }
        int room = 0;
        // Unlike isVisible(), this is true for a button on a page not shown yet, so the room is
        // there before the first show.
        if (m_button->isVisibleTo(page)) {
            const int contentBottom = page->height() - column->contentsMargins().bottom();
            // On a page 600 high with a bottom margin of 16 and the button at y 532, the content
            // ends at 584 and the gap starts at 520, so the spacer is 64 high.
            room = std::max(0, contentBottom - (m_button->y() - kClearGap));
        }
        // The spacer stays the last item when the page adds content after it.
        const int at = column->indexOf(m_spacer);
        const bool last = at == column->count() - 1;
        // invalidate() below leads to another LayoutRequest and so back here; without this return
        // the two would keep calling each other.
        if (room == m_spacer->sizeHint().height() && last) return;
        // takeAt() gives the spacer back undeleted, and addItem() appends it behind the new
        // content.
        if (!last) column->addItem(column->takeAt(at));
        m_spacer->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
        column->invalidate();
    }

    QWidget *m_button;
    QPointer<QBoxLayout> m_layout;
    QSpacerItem *m_spacer = nullptr;
};

} // namespace

void keepPageClear(QWidget *button) {
    // The property is also the guard: a second call for the same button adds no second spacer.
    if (!button || button->property(kFloatsProperty).toBool()) return;
    button->setProperty(kFloatsProperty, true);
    new PageRoom(button);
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
    keepPageClear(this);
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
    // The width follows from the text, so placing comes after setText().
    place();
}

void FloatingAddButton::setMargin(int margin) {
    m_margin = margin;
    place();
}

void FloatingAddButton::watch(QAbstractScrollArea *area) {
    // Without this, the list watched before would go on folding the label.
    if (m_bar) disconnect(m_bar, nullptr, this, nullptr);
    m_bar = area ? area->verticalScrollBar() : nullptr;
    // actionTriggered comes only from the user (wheel, keys, dragging); setValue does not raise it.
    if (m_bar) connect(m_bar, &QAbstractSlider::actionTriggered, this, &FloatingAddButton::onUserAction);
}

void FloatingAddButton::onUserAction(int) {
    if (!m_bar) return;
    // The slider position already holds where the action goes; the value is still the old one.
    const int to = m_bar->sliderPosition();
    // From value 100, a wheel step aiming at 160 folds the label and one aiming at 40 unfolds it.
    // At either end of the list both numbers are equal and nothing changes.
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
    // In a parent of 400 by 600 with margin 16, the folded button of 52 by 52 goes to 332, 532.
    move(p->width() - size.width() - m_margin, p->height() - size.height() - m_margin);
    // Siblings added to the page later would otherwise be drawn over the button.
    raise();
}

} // namespace ui
