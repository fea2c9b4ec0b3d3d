#include "core/ui/snack_bar.h"
#include "core/ui/shown_text.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;

// Keeps the bar at the bottom of its window as the window is resized.
class SnackBar : public QFrame {
public:
    explicit SnackBar(QWidget *window) : QFrame(window) {
        setObjectName(QStringLiteral("snackBar"));
        window->installEventFilter(this);
    }
    void place() {
        QWidget *w = parentWidget();
        if (!w) return;
        const int width = std::min(kMaxWidth, std::max(0, w->width() - 2 * kMargin));
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((w->width() - width) / 2, w->height() - height - kMargin, width, height);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }
};

} // namespace

QColor snackColor(SnackKind kind) {
    switch (kind) {
    case SnackKind::Success: return QColor(0xFF4CAF50);
    case SnackKind::Error: return QColor(0xFFF44336);
    case SnackKind::Warning: return QColor(0xFFFF9800);
    case SnackKind::Normal: break;
    }
    return QColor(0xFF323232);
}

QFrame *currentSnackBar(QWidget *anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    QWidget *window = anyWidgetInWindow->window();
    const auto bars = window->findChildren<QFrame *>(QStringLiteral("snackBar"), Qt::FindDirectChildrenOnly);
    for (QFrame *bar : bars)
        if (!bar->property("_closing").toBool()) return bar;
    return nullptr;
}

void hideSnackBar(QWidget *anyWidgetInWindow) {
    if (QFrame *bar = currentSnackBar(anyWidgetInWindow)) {
        bar->setProperty("_closing", true);
        bar->hide();
        bar->deleteLater();
    }
}

QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, const QColor &background, int durationMs) {
    if (!anyWidgetInWindow) return nullptr;
    hideSnackBar(anyWidgetInWindow);
    QWidget *window = anyWidgetInWindow->window();
    auto *bar = new SnackBar(window);
    bar->setStyleSheet(QStringLiteral("QFrame#snackBar { background-color: %1; border-radius: 6px; }"
                                      "QLabel#snackBarText { color: white; font-size: 14px; }")
                           .arg(background.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *label = new QLabel(shownText(text), bar);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setTextFormat(Qt::PlainText);  // texts often come from the server
    label->setWordWrap(true);
    layout->addWidget(label);
    bar->place();
    bar->show();
    QPointer<QFrame> guard(bar);
    QTimer::singleShot(std::max(0, durationMs), bar, [guard] {
        if (!guard) return;
        guard->setProperty("_closing", true);
        guard->hide();
        guard->deleteLater();
    });
    return bar;
}

QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, SnackKind kind, int durationMs) {
    return showSnackBar(anyWidgetInWindow, text, snackColor(kind), durationMs);
}

} // namespace ui
