#include "core/ui/dialog_look.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include "core/app_theme.h"
#include "core/ui/scrim.h"

namespace ui {

namespace {

// The window a modal dialog stands over: its parent's, else the one that was active.
QWidget *windowBehind(const QDialog *dialog) {
    QWidget *behind = dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
    return behind && behind != dialog && behind->isVisible() ? behind : nullptr;
}

// The card's colour where the page's would show: the dialog's own ground and the bodies of its
// scroll areas, which fill themselves with the page colour (the application's style sheet keeps
// a parent's palette from reaching its children).
void standOnCard(QDialog *dialog) {
    const QColor card = AppTheme::of(dialog).card;
    if (dialog->palette().color(QPalette::Window) != card) {
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, card);
        dialog->setPalette(palette);
    }
    const auto areas = dialog->findChildren<QScrollArea *>();
    for (QScrollArea *area : areas)
        for (QWidget *body : {area->viewport(), area->widget()})
            if (body && body->backgroundRole() == QPalette::Window) body->setAutoFillBackground(false);
}

class DialogWatcher : public QObject {
public:
    using QObject::QObject;

    QWidget *backdropOf(const QDialog *dialog) const { return m_backdrops.value(dialog); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        if (type == QEvent::Hide) {
            takeAway(dialog);
            return false;
        }
        standOnCard(dialog);
        if (dialog->isModal()) dim(dialog);
        return false;
    }

private:
    void dim(QDialog *dialog) {
        if (QWidget *shown = m_backdrops.value(dialog)) {
            shown->raise();
            return;
        }
        QWidget *behind = windowBehind(dialog);
        if (!behind) return;
        auto *backdrop = new Scrim(behind, QStringLiteral("dialogBackdrop"), true);
        backdrop->show();
        m_backdrops.insert(dialog, backdrop);
        // A dialog deleted while shown hides first (QDialog's destructor); this is for one
        // destroyed some other way.
        connect(dialog, &QObject::destroyed, backdrop, [this, dialog] { takeAway(dialog); });
    }

    void takeAway(const QObject *dialog) {
        const QPointer<QWidget> backdrop = m_backdrops.take(dialog);
        if (!backdrop) return;
        backdrop->hide();
        backdrop->deleteLater();
    }

    QHash<const QObject *, QPointer<QWidget>> m_backdrops;
};

QPointer<DialogWatcher> g_watcher;

} // namespace

void watchDialogs(QApplication *app) {
    if (!app || g_watcher) return;
    g_watcher = new DialogWatcher(app);
    app->installEventFilter(g_watcher);
}

QWidget *backdropOf(const QDialog *dialog) { return g_watcher ? g_watcher->backdropOf(dialog) : nullptr; }

} // namespace ui
