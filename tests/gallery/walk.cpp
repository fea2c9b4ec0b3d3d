#include "walk.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "core/ui/bottom_sheet.h"
#include "core/ui/icons.h"
#include "core/ui/page_bar.h"
#include "core/ui/painted_lines.h"
#include "core/ui/screen_room.h"
#include "core/ui/widgets.h"
#include "screens/reports/report_table.h"
#include "stage.h"

namespace gallery {

namespace {

bool holdsIconGlyph(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) return true;
    return false;
}

// A button's text as drawn: "&&" shows "&", a single "&" marks the mnemonic and is not drawn.
QString shownButtonText(const QString &text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QString visibleText(QWidget *w) {
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return shownButtonText(b->text());
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    return {};
}

// The widget's objectName and class; an unnamed one by its text and its nearest named parent.
QString describe(QWidget *w) {
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) return QStringLiteral("%1 (%2)").arg(w->objectName(), cls);
    QWidget *p = w->parentWidget();
    while (p && p->objectName().isEmpty()) p = p->parentWidget();
    QString text = visibleText(w);
    if (holdsIconGlyph(text)) text = QStringLiteral("<icon>");
    return QStringLiteral("unnamed %1%2 in %3")
        .arg(cls, text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text.left(40)),
             p ? p->objectName() : QStringLiteral("?"));
}

QString accessibleName(QObject *o) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// Shown on screen: visible, and no parent up to its window collapsed to nothing (the widget
// itself may be).
bool isShown(QWidget *w) {
    if (!w->isVisible()) return false;
    if (w->isWindow()) return true;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->width() <= 0 || p->height() <= 0) return false;
        if (p->isWindow()) break;
    }
    return true;
}

// ---- colours ------------------------------------------------------------------------------

double luminance(const QColor &c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of the area's pixels (those of `skip` left out), quantised: sum of red, green,
// blue and the count of each.
QHash<uint, std::array<qint64, 4>> colourBins(const QImage &image, const QRect &area, const QRect &skip = QRect()) {
    const QRect r = area.intersected(image.rect());
    QHash<uint, std::array<qint64, 4>> bins;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (skip.contains(x, y)) continue;
            const QRgb p = line[x];
            auto &bin = bins[(uint(qRed(p)) >> 4) << 8 | (uint(qGreen(p)) >> 4) << 4 | (uint(qBlue(p)) >> 4)];
            bin[0] += qRed(p);
            bin[1] += qGreen(p);
            bin[2] += qBlue(p);
            bin[3] += 1;
        }
    }
    return bins;
}

QColor binColour(const std::array<qint64, 4> &bin) {
    return bin[3] > 0 ? QColor(int(bin[0] / bin[3]), int(bin[1] / bin[3]), int(bin[2] / bin[3])) : QColor();
}

QColor mostColour(const QHash<uint, std::array<qint64, 4>> &bins) {
    std::array<qint64, 4> best{0, 0, 0, 0};
    for (const auto &bin : bins)
        if (bin[3] > best[3]) best = bin;
    return binColour(best);
}

// The colour most of the area shows.
QColor dominantColour(const QImage &image, const QRect &area) { return mostColour(colourBins(image, area)); }

// The colour most of the band around `area` shows (`margin` px wide).
QColor dominantColourAround(const QImage &image, const QRect &area, int margin) {
    return mostColour(colourBins(image, area.adjusted(-margin, -margin, margin, margin), area));
}

// Of the colours that hold at least `least` pixels of the area, the one that stands out most
// from `ground`; colours close to `besides` (what shows past a rounded corner) left out.
QColor strongestColour(const QImage &image, const QRect &area, const QColor &ground, qint64 least,
                       const QColor &besides = QColor()) {
    QColor best = ground;
    double most = 0;
    for (const auto &bin : colourBins(image, area)) {
        if (bin[3] < least) continue;
        const QColor c = binColour(bin);
        if (besides.isValid() && contrast(c, besides) < 1.15) continue;
        if (const double k = contrast(c, ground); k > most) {
            most = k;
            best = c;
        }
    }
    return best;
}

// ---- what floats and what it may cover ---------------------------------------------------

bool insideFloating(const QWidget *w, const QWidget *top) {
    for (const QWidget *p = w; p && p != top; p = p->parentWidget())
        if (p->property(ui::kFloatsProperty).toBool()) return true;
    return false;
}

// Inside the viewport of a scroll area (or list) below `top`: it can be scrolled into view.
bool scrolls(const QWidget *w, const QWidget *top) {
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

bool isEnabledControl(const QWidget *w) {
    return w->isEnabled() &&
           (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
            qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w) ||
            qobject_cast<const QTabBar *>(w) || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w));
}

bool isFigure(const QWidget *w) {
    const auto *label = qobject_cast<const QLabel *>(w);
    if (!label) return false;
    const QString text = label->text();
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// ---- the checks ---------------------------------------------------------------------------

class Walker {
public:
    QStringList faults;

    void fault(QWidget *w, const QString &what) { faults << QStringLiteral("%1: %2").arg(describe(w), what); }

    void iconFont(QWidget *w, const QString &text) {
        if (!holdsIconGlyph(text)) return;
        w->ensurePolished();
        const QString family = w->font().family();
        if (family != ui::iconFamily())
            fault(w, QStringLiteral("draws an icon glyph in \"%1\", not in the icon font (an empty box)").arg(family));
    }

    // A text with no room at all: a label or button squeezed to nothing.
    bool hasRoom(QWidget *w, const QString &text) {
        if (text.trimmed().isEmpty() || (w->width() > 0 && w->height() > 0)) return true;
        fault(w, QStringLiteral("\"%1\" is not shown: it has %2x%3 px").arg(text.left(60)).arg(w->width()).arg(w->height()));
        return false;
    }

    void labelFits(QLabel *l) {
        const QString text = l->text();
        if (text.isEmpty() || l->wordWrap() || holdsIconGlyph(text)) return;
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) return;
        const int m = l->margin();
        const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics fm(l->font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        int need = 0;
        for (const QString &line : lines) need = std::max(need, fm.horizontalAdvance(line));
        // A label that shortens or wraps its text itself draws only what fits.
        if (l->property(ui::kElidesTextProperty).toBool()) return;
        if (need > room.width() + 1) {
            fault(l, QStringLiteral("\"%1\" is cut: it needs %2 px, has %3").arg(text.left(60)).arg(need).arg(room.width()));
            return;
        }
        // Where the text stands, against what its parents leave visible of it (a cell narrower
        // than the label); a scrolled view's edge is no cut.
        const Qt::Alignment align = l->alignment();
        const int left = align & Qt::AlignRight     ? room.right() + 1 - need
                         : align & Qt::AlignHCenter ? room.left() + (room.width() - need) / 2
                                                    : room.left();
        QRect clip = l->rect();
        QWidget *clipper = nullptr;
        for (QWidget *p = l->parentWidget(); p; p = p->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
            if (area && area->viewport() == p) break;
            const QRect inside(l->mapFrom(p, QPoint(0, 0)), p->size());
            if (!inside.contains(clip) && !clipper) clipper = p;
            clip &= inside;
            if (p->isWindow()) break;
        }
        if (left < clip.left() - 1 || left + need > clip.right() + 2) {
            fault(l, QStringLiteral("\"%1\" is cut by %2: %3 of its %4 px show")
                         .arg(text.left(60), clipper ? describe(clipper) : QStringLiteral("its parents"))
                         .arg(std::max(0, std::min(left + need, clip.right() + 1) - std::max(left, clip.left())))
                         .arg(need));
            return;
        }
        if (fm.height() * int(lines.size()) > room.height() + 4)
            fault(l, QStringLiteral("\"%1\" is cut: it needs %2 px of height, has %3")
                         .arg(text.left(60))
                         .arg(fm.height() * lines.size())
                         .arg(room.height()));
    }

    void buttonFits(QAbstractButton *b) {
        const QString text = shownButtonText(b->text());
        if (text.isEmpty() || holdsIconGlyph(text)) return;
        const QFontMetrics fm(b->font());
        const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        int need = fm.horizontalAdvance(text) + iconWidth;
        QRect room;
        if (auto *tool = qobject_cast<QToolButton *>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            need = tool->sizeHint().width();
            room = tool->rect();
        } else {
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            option.icon = b->icon();
            option.iconSize = b->iconSize();
            QStyle::SubElement element = QStyle::SE_PushButtonContents;
            if (auto *push = qobject_cast<QPushButton *>(b)) {
                if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
                if (push->menu()) {
                    option.features |= QStyleOptionButton::HasMenu;
                    need += b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, b);
                }
            } else if (qobject_cast<QCheckBox *>(b)) {
                element = QStyle::SE_CheckBoxContents;
            } else if (qobject_cast<QRadioButton *>(b)) {
                element = QStyle::SE_RadioButtonContents;
            }
            room = b->style()->subElementRect(element, &option, b);
        }
        if (need > room.width() + 1)
            fault(b, QStringLiteral("\"%1\" is cut: it needs %2 px, has %3").arg(text).arg(need).arg(room.width()));
        else if (fm.height() > room.height() + 4)
            fault(b, QStringLiteral("\"%1\" is cut: it needs %2 px of height, has %3").arg(text).arg(fm.height()).arg(room.height()));
    }

    void comboFits(QComboBox *c) {
        // With no entry chosen the box shows its placeholder.
        const QString shown = c->currentIndex() < 0 ? c->placeholderText() : c->currentText();
        if (c->isEditable() || shown.isEmpty()) return;
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.editable = false;
        option.frame = c->hasFrame();
        option.currentText = shown;
        option.currentIcon = c->itemIcon(c->currentIndex());
        option.iconSize = c->iconSize();
        const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, c);
        const int need = QFontMetrics(c->font()).horizontalAdvance(shown) +
                         (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4);
        if (need > room.width() + 1)
            fault(c, QStringLiteral("\"%1\" is cut: it needs %2 px, has %3").arg(shown).arg(need).arg(room.width()));
    }

    // An empty field shows its hint, shortened to what fits: at least the hint's first word must
    // show, or the field reads as nothing (an ellipsis) and has no room to type.
    void hintShows(QLineEdit *e) {
        const QString hint = e->placeholderText().simplified();
        if (hint.isEmpty() || !e->text().isEmpty()) return;
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
        const QMargins margins = e->textMargins();
        // Qt keeps 2 px on either side of a line edit's text.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e).width() - margins.left() -
                         margins.right() - 4;
        const QFontMetrics fm(e->font());
        const QString firstWord = hint.section(QLatin1Char(' '), 0, 0);
        const QString shown = fm.elidedText(hint, Qt::ElideRight, std::max(0, room));
        if (!shown.startsWith(firstWord))
            fault(e, QStringLiteral("its hint \"%1\" shows as \"%2\": it has %3 px, its first word needs %4")
                         .arg(hint.left(60), shown)
                         .arg(room)
                         .arg(fm.horizontalAdvance(firstWord + QChar(0x2026))));
    }

    // Lines a delegate paints itself: each fits its own rectangle, stays in the item's room and
    // clear of the others.
    void paintedLines(QAbstractItemView *view) {
        const auto *painter = dynamic_cast<const ui::PaintsLines *>(view->itemDelegate());
        QAbstractItemModel *model = view->model();
        if (!painter || !model) return;
        const QRect shown = view->viewport()->rect();
        const int rowCount = std::min(model->rowCount(view->rootIndex()), 300);
        for (int row = 0; row < rowCount; ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.rect = view->visualRect(index);
            option.font = view->font();
            if (!option.rect.intersects(shown)) continue;
            const ui::PaintedItem item = painter->paintedLines(option, index);
            for (qsizetype i = 0; i < item.lines.size(); ++i) {
                const ui::PaintedLine &line = item.lines[i];
                const QFontMetricsF fm(line.font);
                const QString where = QStringLiteral("row %1 paints \"%2\"").arg(row).arg(line.text.left(40));
                if (fm.horizontalAdvance(line.text) > line.rect.width() + 1 || fm.height() > line.rect.height() + 1)
                    fault(view, QStringLiteral("%1 cut: it needs %2x%3 px, has %4x%5")
                                    .arg(where)
                                    .arg(std::ceil(fm.horizontalAdvance(line.text)))
                                    .arg(std::ceil(fm.height()))
                                    .arg(line.rect.width())
                                    .arg(line.rect.height()));
                if (!item.room.adjusted(-1, -1, 1, 1).contains(line.rect))
                    fault(view, QStringLiteral("%1 outside its room: %2 px below it")
                                    .arg(where)
                                    .arg(std::ceil(line.rect.bottom() - item.room.bottom())));
                for (qsizetype k = i + 1; k < item.lines.size(); ++k) {
                    const QRectF both = line.rect.intersected(item.lines[k].rect);
                    if (both.width() > 1 && both.height() > 1)
                        fault(view, QStringLiteral("%1 over \"%2\"").arg(where, item.lines[k].text.left(40)));
                }
            }
        }
    }

    // A list that cannot scroll sideways shows all of its width.
    void wholeWidth(QScrollArea *area) {
        if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || !area->widget()) return;
        const int hidden = area->widget()->width() - area->viewport()->width();
        if (hidden > 1)
            fault(area, QStringLiteral("its content is %1 px wider than it shows, and it does not scroll sideways")
                            .arg(hidden));
    }

    // The part of `w` a scrolled view does not clip; empty when a sheet's scrim or another
    // widget stands over it.
    static QRect uncovered(QWidget *w, QWidget *surface) {
        const QRect shown = w->visibleRegion().boundingRect();
        if (shown.isEmpty()) return {};
        const QWidget *atCentre = surface->childAt(w->mapTo(surface, shown.center()));
        if (atCentre && atCentre != w && !w->isAncestorOf(atCentre) && !atCentre->isAncestorOf(w)) return {};
        return shown;
    }

    // The text's colour against what its area shows in the picture of its surface.
    void readable(QWidget *w, const QString &text, const QImage &picture, QWidget *surface) {
        if (text.trimmed().isEmpty() || !w->isEnabled() || holdsIconGlyph(text)) return;
        if (auto *l = qobject_cast<QLabel *>(w);
            l && (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))))
            return;
        const QRect shown = uncovered(w, surface);
        if (shown.isEmpty()) return;
        const QRect area = shown.translated(w->mapTo(surface, QPoint(0, 0)));
        const QColor behind = dominantColour(picture, area);
        if (!behind.isValid()) return;
        QColor pen = w->palette().color(QPalette::Active, w->foregroundRole());
        const double a = pen.alphaF();
        pen = QColor::fromRgbF(pen.redF() * a + behind.redF() * (1 - a), pen.greenF() * a + behind.greenF() * (1 - a),
                               pen.blueF() * a + behind.blueF() * (1 - a));
        // Well below the 3:1 asked of large text: a text the eye loses (a muted or a read
        // notification's text stays above it).
        if (contrast(pen, behind) < 1.8)
            fault(w, QStringLiteral("\"%1\" cannot be read: %2 on %3").arg(text.left(60), pen.name(), behind.name()));
    }

    void named(QWidget *w, const QString &kind) {
        const QString name = accessibleName(w);
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text().isEmpty() && !b->toolTip().isEmpty()) {
            if (name != b->toolTip())
                fault(w, QStringLiteral("icon-only button reads as \"%1\", not as its tooltip \"%2\"").arg(name, b->toolTip()));
            return;
        }
        if (name.isEmpty()) {
            QString hint;
            if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->placeholderText().isEmpty())
                hint = QStringLiteral(" (placeholder \"%1\")").arg(e->placeholderText());
            fault(w, QStringLiteral("%1 has no accessible name%2").arg(kind, hint));
        }
    }

    void rows(QAbstractItemView *view) {
        QAbstractItemModel *model = view->model();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
        if (!model || !table) return;
        const QModelIndex root = view->rootIndex();
        const int rowCount = std::min(model->rowCount(root), 300);
        const int columnCount = model->columnCount(root);
        for (int row = 0; row < rowCount; ++row) {
            if (view->visualRect(model->index(row, 0, root)).isEmpty() && !view->indexWidget(model->index(row, 0, root)))
                continue;
            bool anyName = false;
            for (int column = 0; column < columnCount; ++column) {
                const QModelIndex index = model->index(row, column, root);
                QAccessibleInterface *cell = table->cellAt(row, column);
                const QString name = cell ? cell->text(QAccessible::Name).trimmed() : QString();
                anyName = anyName || !name.isEmpty();
                QWidget *shown = view->indexWidget(index);
                if (!shown) continue;
                QString first;
                QList<QLabel *> labels = shown->findChildren<QLabel *>();
                if (auto *self = qobject_cast<QLabel *>(shown)) labels.prepend(self);
                for (QLabel *l : labels)
                    if ((l == shown || l->isVisibleTo(shown)) && !l->text().trimmed().isEmpty() && !holdsIconGlyph(l->text())) {
                        first = l->text().trimmed();
                        break;
                    }
                if (!first.isEmpty() && !name.contains(first))
                    fault(view, QStringLiteral("row %1 shows \"%2\" but reads as \"%3\"").arg(row).arg(first, name));
            }
            if (!anyName) fault(view, QStringLiteral("row %1 has no accessible name").arg(row));
        }
    }

    // Fields that share an objectName must be told apart by their names.
    void distinctNames(const QList<QWidget *> &inputs) {
        QHash<QString, QList<QWidget *>> byObjectName;
        for (QWidget *w : inputs)
            if (!w->objectName().isEmpty()) byObjectName[w->objectName()] << w;
        for (const QList<QWidget *> &group : byObjectName) {
            if (group.size() < 2) continue;
            QHash<QString, int> seen;
            for (QWidget *w : group) ++seen[accessibleName(w)];
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                if (it.value() > 1 && !it.key().isEmpty())
                    fault(group.first(), QStringLiteral("%1 fields all read as \"%2\"").arg(it.value()).arg(it.key()));
        }
    }

    // ---- the theme and the tables ----

    // A check box's box, ticked and unticked, stands out from what is behind it: drawn by the
    // style as the box would be, on the colour the picture shows around it; the outer two
    // pixels of the box are its frame. 2:1 at the least: a box the eye loses stands near 1:1,
    // the accent of a ticked box on white at 2.5:1.
    void checkBoxFrame(QCheckBox *box, const QImage &picture, QWidget *top) {
        if (uncovered(box, top).isEmpty()) return;
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        if (indicator.width() < 6 || indicator.height() < 6) return;
        const QColor behind = dominantColourAround(picture, indicator.translated(box->mapTo(top, QPoint(0, 0))), 6);
        if (!behind.isValid()) return;
        for (const bool ticked : {false, true}) {
            QImage drawn(indicator.size(), QImage::Format_RGB32);
            drawn.fill(behind);
            QPainter painter(&drawn);
            QStyleOptionButton state = option;
            state.rect = drawn.rect();
            state.state = (state.state & ~(QStyle::State_On | QStyle::State_Off)) | (ticked ? QStyle::State_On : QStyle::State_Off);
            box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &state, &painter, box);
            // The tick inside is no frame.
            painter.fillRect(drawn.rect().adjusted(2, 2, -2, -2), behind);
            painter.end();
            const qint64 ring = 2 * (drawn.width() + drawn.height());
            const QColor frame = strongestColour(drawn, drawn.rect(), behind, ring / 4);
            if (const double k = contrast(frame, behind); k < 2.0)
                fault(box, QStringLiteral("its %1 box hardly shows: frame %2 on %3 (%4:1)")
                               .arg(ticked ? QStringLiteral("ticked") : QStringLiteral("unticked"), frame.name(), behind.name())
                               .arg(k, 0, 'f', 1));
        }
    }

    // A disabled button does not look as it does enabled: its fill or its label loses its
    // colour, or the button stands out clearly less (its fill from what is around it, or its
    // label from its fill). Compared with a picture of the same button enabled for a moment.
    void disabledLook(QAbstractButton *b, const QImage &picture, QWidget *top) {
        // Only a button disabled itself: one in a disabled container is the container's look.
        if (b->isEnabled() || !b->testAttribute(Qt::WA_ForceDisabled)) return;
        if (shownButtonText(b->text()).trimmed().isEmpty() && b->icon().isNull()) return;
        const QRect area = QRect(b->mapTo(top, QPoint(0, 0)), b->size()).intersected(picture.rect());
        if (area.width() < 8 || area.height() < 8) return;
        b->setEnabled(true);
        if (!b->isEnabled()) {
            b->setEnabled(false);
            return;
        }
        const QImage enabled = top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        b->setEnabled(false);
        const QImage disabled = picture.copy(area);
        if (enabled.size() != disabled.size()) return;
        const QColor around = dominantColourAround(picture, area, 4);
        struct Look {
            QColor fill, ink;
            double standsOut;
        };
        const auto look = [&](const QImage &image) {
            Look l;
            l.fill = dominantColour(image, image.rect());
            l.ink = strongestColour(image, image.rect(), l.fill, std::max<qint64>(6, qint64(image.width()) * image.height() / 200),
                                    contrast(l.fill, around) < 1.15 ? QColor() : around);
            l.standsOut = std::max(contrast(l.fill, around), contrast(l.ink, l.fill));
            return l;
        };
        const Look on = look(enabled), off = look(disabled);
        const auto greyed = [](const QColor &was, const QColor &is) {
            return was.hsvSaturationF() >= 0.3 && is.hsvSaturationF() <= 0.6 * was.hsvSaturationF();
        };
        if (greyed(on.fill, off.fill) || greyed(on.ink, off.ink) || off.standsOut <= 0.7 * on.standsOut) return;
        fault(b, QStringLiteral("disabled, it looks as it does enabled: %1 on %2 (enabled %3 on %4)")
                     .arg(off.ink.name(), off.fill.name(), on.ink.name(), on.fill.name()));
    }

    // A label that shortens its text to an ellipsis keeps its whole text as tooltip.
    void elidedTip(QLabel *l) {
        if (!l->property(ui::kElidesTextProperty).toBool() || l->wordWrap() || l->text().isEmpty()) return;
        if (l->toolTip() == l->text()) return;
        const int m = l->margin();
        const int room = l->contentsRect().adjusted(m, m, -m, -m).width();
        const int need = QFontMetrics(l->font()).horizontalAdvance(l->text());
        if (need > room + 1)
            fault(l, QStringLiteral("\"%1\" is cut to an ellipsis (%2 of %3 px) without its whole text as tooltip")
                         .arg(l->text().left(60))
                         .arg(room)
                         .arg(need));
    }

    // The cells of a table or list: a cell cut short shows its whole text as tooltip (asked as
    // the user asks, with a tooltip event at the cell); a column cuts its cells only when the
    // others have no room to give; a column of right-aligned figures has its heading at the
    // right too.
    void cells(QAbstractItemView *view) {
        QAbstractItemModel *model = view->model();
        if (!model || qobject_cast<QHeaderView *>(view)) return;
        const QModelIndex root = view->rootIndex();
        const int rowCount = std::min(model->rowCount(root), 300);
        const int columnCount = model->columnCount(root);
        auto *table = qobject_cast<QTableView *>(view);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        QList<int> deficit(columnCount, 0), need(columnCount, 0);
        QStringList untipped;
        const QRect shown = view->viewport()->rect();
        for (int row = 0; row < rowCount; ++row) {
            for (int column = 0; column < columnCount; ++column) {
                const QModelIndex index = model->index(row, column, root);
                const QRect cell = view->visualRect(index);
                if (!cell.intersects(shown) || view->indexWidget(index)) continue;
                QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
                option.rect = cell;
                const int wanted = delegate ? delegate->sizeHint(option, index).width() : 0;
                need[column] = std::max(need[column], wanted);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.trimmed().isEmpty() || wanted <= cell.width() + 1) continue;
                deficit[column] = std::max(deficit[column], wanted - cell.width());
                if (untipped.size() < 3 && tipAt(view, cell) != text)
                    untipped << QStringLiteral("row %1 column %2 \"%3\"").arg(row).arg(column).arg(text.left(40));
            }
        }
        if (!untipped.isEmpty())
            fault(view, QStringLiteral("cells cut short without their whole text as tooltip: %1").arg(untipped.join(QStringLiteral(", "))));
        if (!table) return;
        QHeaderView *header = table->horizontalHeader();
        for (int column = 0; column < columnCount; ++column) {
            if (header && !header->isHidden()) need[column] = std::max(need[column], header->sectionSizeHint(column));
        }
        for (int column = 0; column < columnCount; ++column) {
            if (deficit[column] <= 0) continue;
            int spare = 0;
            for (int other = 0; other < columnCount; ++other)
                if (other != column && !table->isColumnHidden(other)) spare += std::max(0, table->columnWidth(other) - need[other]);
            if (spare >= deficit[column])
                fault(view, QStringLiteral("column %1 (\"%2\") cuts its cells by %3 px while the other columns have %4 px to spare")
                                .arg(column)
                                .arg(model->headerData(column, Qt::Horizontal).toString(), QString::number(deficit[column]),
                                     QString::number(spare)));
        }
        if (!header || header->isHidden() || rowCount == 0) return;
        for (int column = 0; column < columnCount; ++column) {
            const auto cellAlign = Qt::Alignment(model->index(0, column, root).data(Qt::TextAlignmentRole).toInt());
            const QVariant placed = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
            const Qt::Alignment headAlign = placed.isValid() ? Qt::Alignment(placed.toInt()) : header->defaultAlignment();
            if (!(cellAlign & Qt::AlignRight) || (headAlign & Qt::AlignRight)) continue;
            fault(view, QStringLiteral("column %1 (\"%2\") has its figures at the right and its heading at the %3")
                            .arg(column)
                            .arg(model->headerData(column, Qt::Horizontal).toString(),
                                 headAlign & Qt::AlignHCenter ? QStringLiteral("centre") : QStringLiteral("left")));
        }
    }

    // The tooltip a user gets over `cell` of the view's viewport. (A hidden tooltip lingers a
    // moment: it is taken down at once, so that only a new one counts.)
    static QString tipAt(QAbstractItemView *view, const QRect &cell) {
        const auto takeDown = [] {
            QToolTip::hideText();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel")) w->hide();
        };
        takeDown();
        const QPoint at = cell.center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        takeDown();
        return tip;
    }

    // ---- a table's columns beside its scroll bar, its page bar ----

    // The columns of a table view stay clear of its vertical scroll bar: they run past what the
    // body shows neither by a few pixels, up to twice the bar's width (the table then scrolls
    // sideways for them, its last column under the bar), nor at all in a table that cannot
    // scroll sideways.
    void columnsClearOfBar(QTableView *table) {
        const QHeaderView *header = table->horizontalHeader();
        if (!header || header->count() == 0) return;
        const int over = header->length() - table->viewport()->width();
        if (over <= 1) return;
        const QScrollBar *bar = table->verticalScrollBar();
        // A table that keeps a least width of its own (its columns and its bar) scrolls sideways
        // by as much as its body is short of it, a few pixels too.
        if (const auto *report = qobject_cast<const reports::ReportTableView *>(table);
            report && report->minimumTableWidth() > 0 &&
            header->length() + table->width() - table->viewport()->width() <= report->minimumTableWidth() + 1)
            return;
        if (table->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            fault(table, QStringLiteral("its columns are %1 px wider than its body and it does not scroll sideways:"
                                        " the last column is cut")
                             .arg(over));
        else if (bar->isVisibleTo(table) && over <= 2 * bar->width())
            fault(table, QStringLiteral("its columns run %1 px under its vertical scroll bar (%2 px): they do not leave"
                                        " the bar's width out, and the table scrolls sideways for a few pixels")
                             .arg(over)
                             .arg(bar->width()));
    }

    // A header row standing right above a list of rows keeps its cells over the rows' cells
    // (the rows end at the list's vertical scroll bar; a header that spans the bar shifts its
    // columns from theirs).
    void headerOverRows(QScrollArea *list) {
        QWidget *content = list->widget();
        QWidget *header = rowAbove(list);
        if (!content || !header) return;
        const QList<QWidget *> heads = cellsOf(header);
        if (heads.size() < 2) return;
        QWidget *first = nullptr;
        for (QWidget *row : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (isShown(row) && cellsOf(row).size() == heads.size() && (!first || row->y() < first->y())) first = row;
        if (!first) return;
        const QList<QWidget *> cells = cellsOf(first);
        for (int i = 0; i < heads.size(); ++i) {
            const int left = heads[i]->mapToGlobal(QPoint()).x() - cells[i]->mapToGlobal(QPoint()).x();
            const int right = left + heads[i]->width() - cells[i]->width();
            if (std::abs(left) <= 2 && std::abs(right) <= 2) continue;
            fault(header, QStringLiteral("its column %1 stands %2 px (left edge) and %3 px (right edge) from the column of the"
                                         " rows of %4 under it%5")
                              .arg(i)
                              .arg(left)
                              .arg(right)
                              .arg(describe(list),
                                   list->verticalScrollBar()->isVisibleTo(list)
                                       ? QStringLiteral(": the header spans the list's scroll bar, the rows do not")
                                       : QString()));
            return;
        }
    }

    // The widgets of a row laid out side by side (a row of a table, a header), shown or not.
    static QList<QWidget *> cellsOf(QWidget *row) {
        QList<QWidget *> cells;
        auto *line = qobject_cast<QHBoxLayout *>(row->layout());
        if (!line) return cells;
        for (int i = 0; i < line->count(); ++i)
            if (QWidget *cell = line->itemAt(i)->widget(); cell && !cell->isHidden()) cells << cell;
        return cells;
    }

    // The shown widget right above `w` in its parent's column, within 16 px.
    static QWidget *rowAbove(QWidget *w) {
        QWidget *parent = w->parentWidget();
        auto *column = parent ? qobject_cast<QVBoxLayout *>(parent->layout()) : nullptr;
        const int at = column ? column->indexOf(w) : -1;
        for (int i = at - 1; i >= 0; --i) {
            QWidget *above = column->itemAt(i)->widget();
            if (!above || !isShown(above)) continue;
            const int gap = w->y() - (above->y() + above->height());
            return gap >= 0 && gap <= 16 ? above : nullptr;
        }
        return nullptr;
    }

    // A page bar reaches both edges of the table it pages (the nearest list right above it,
    // among what holds the bar): its line runs under every row, its buttons to the table's end.
    void pageBarSpansTable(ui::PageBar *bar) {
        const QRect under(bar->mapToGlobal(QPoint()), bar->size());
        QAbstractScrollArea *table = nullptr;
        QRect over;
        for (QWidget *p = bar->parentWidget(); p && !table; p = p->parentWidget()) {
            for (QAbstractScrollArea *area : p->findChildren<QAbstractScrollArea *>()) {
                if (!isShown(area) || area->isAncestorOf(bar) || qobject_cast<QHeaderView *>(area)) continue;
                const QRect r(area->mapToGlobal(QPoint()), area->size());
                const int gap = under.top() - r.bottom() - 1;
                if (gap < 0 || gap > 24 || r.right() < under.left() || r.left() > under.right()) continue;
                if (!table || r.bottom() > over.bottom()) {
                    table = area;
                    over = r;
                }
            }
            if (p->isWindow()) break;
        }
        if (!table) return;
        if (under.left() > over.left() + 2 || under.right() < over.right() - 2)
            fault(bar, QStringLiteral("the page bar runs from x %1 to %2, its table %3 from %4 to %5: it stops %6 px short")
                           .arg(under.left())
                           .arg(under.right())
                           .arg(describe(table))
                           .arg(over.left())
                           .arg(over.right())
                           .arg(std::max(under.left() - over.left(), over.right() - under.right())));
    }

    // A widget floating over the page (a snack bar, a floating button) covers no enabled
    // control, no shown row of a list and no figure.
    void leavesUncovered(QWidget *floating, QWidget *top) {
        const QRect over = ui::shownPart(floating, top);
        if (over.isEmpty()) return;
        // Itself under something drawn over it (a sheet): what it covers is not reachable anyway.
        if (const QWidget *atCentre = top->childAt(over.center());
            atCentre && atCentre != floating && !floating->isAncestorOf(atCentre))
            return;
        const auto all = top->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (w->window() != top || !isShown(w) || insideFloating(w, top) || w->isAncestorOf(floating)) continue;
            if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                if (!view->isEnabled() || qobject_cast<QHeaderView *>(w) || !view->model()) continue;
                const QRect port = ui::shownPart(view->viewport(), top);
                const QModelIndex root = view->rootIndex();
                const int rowCount = std::min(view->model()->rowCount(root), 2000);
                const int lastColumn = std::max(0, view->model()->columnCount(root) - 1);
                for (int row = 0; row < rowCount; ++row) {
                    QRect item;
                    for (int column : {0, lastColumn}) item |= view->visualRect(view->model()->index(row, column, root));
                    item = QRect(view->viewport()->mapTo(top, item.topLeft()), item.size()) & port;
                    if (item.intersects(over)) {
                        fault(floating, QStringLiteral("covers row %1 of %2").arg(row).arg(describe(view)));
                        break;
                    }
                }
            } else if (isEnabledControl(w) || isFigure(w)) {
                if (ui::shownPart(w, top).intersects(over))
                    fault(floating, QStringLiteral("covers %1%2")
                                        .arg(isFigure(w) ? QStringLiteral("the figure ") : QString(), describe(w)));
            }
        }
    }

    // A dialog's frame stands inside the screen's available geometry; its buttons (those not in
    // a body that scrolls) and its default button show whole, on the screen.
    void staysOnScreen(QWidget *dialog) {
        const QRect area = ui::availableGeometry(dialog);
        const QRect frame = dialog->geometry().marginsAdded(ui::frameAllowance(dialog));
        if (!area.contains(frame))
            fault(dialog, QStringLiteral("its frame (%1,%2 %3x%4) leaves the screen's available geometry (%5,%6 %7x%8)")
                              .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                              .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()));
        buttonsWhole(dialog, area, QStringLiteral("the screen's available geometry"));
    }

    // A sheet stands inside its window; its buttons show whole there.
    void sheetWhole(QWidget *sheet, QWidget *top) {
        const QRect inWindow(sheet->mapTo(top, QPoint()), sheet->size());
        if (!top->rect().contains(inWindow))
            fault(sheet, QStringLiteral("reaches out of its window: %1 px above it").arg(-inWindow.top()));
        buttonsWhole(sheet, QRect(top->mapToGlobal(QPoint()), top->size()), QStringLiteral("the window"));
    }

    void buttonsWhole(QWidget *container, const QRect &globalArea, const QString &areaName) {
        const auto buttons = container->findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (!isShown(b) || (!b->isDefault() && scrolls(b, container))) continue;
            const QRect whole(b->mapTo(container, QPoint()), b->size());
            const QRect shown = ui::shownPart(b, container);
            const QRect global(b->mapToGlobal(QPoint()), b->size());
            const QString what = b->isDefault() ? QStringLiteral("its default button") : QStringLiteral("its button");
            if (shown != whole)
                fault(b, QStringLiteral("%1 \"%2\" is cut: %3 of its %4 px of height show")
                             .arg(what, shownButtonText(b->text()).left(40))
                             .arg(std::max(0, shown.height())).arg(whole.height()));
            else if (!globalArea.contains(global))
                fault(b, QStringLiteral("%1 \"%2\" lies outside %3").arg(what, shownButtonText(b->text()).left(40), areaName));
        }
    }

    void surface(QWidget *top) {
        const QImage picture = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QList<QWidget *> all = top->findChildren<QWidget *>();
        all.prepend(top);
        // A page may rebuild its rows while it is looked at (a resize it answers by laying its
        // list out anew): a widget it let go of on the way is passed over, never touched.
        const QList<QPointer<QWidget>> guarded(all.cbegin(), all.cend());
        QList<QWidget *> inputs;
        for (const QPointer<QWidget> &alive : guarded) {
            QWidget *w = alive.data();
            if (!w) continue;
            // A dialog parented to the window is a surface of its own.
            if (w->window() != top || !isShown(w)) continue;
            if (auto *l = qobject_cast<QLabel *>(w)) {
                if (!hasRoom(l, l->text())) continue;
                iconFont(l, l->text());
                labelFits(l);
                elidedTip(l);
                readable(l, l->text(), picture, top);
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                if (!hasRoom(b, shownButtonText(b->text()))) continue;
                iconFont(b, b->text());
                buttonFits(b);
                readable(b, shownButtonText(b->text()), picture, top);
                if (auto *box = qobject_cast<QCheckBox *>(b)) checkBoxFrame(box, picture, top);
                disabledLook(b, picture, top);
                if (b->isEnabled()) named(b, QStringLiteral("button"));
            } else if (auto *c = qobject_cast<QComboBox *>(w)) {
                comboFits(c);
                if (c->isEnabled()) {
                    named(c, QStringLiteral("drop-down"));
                    inputs << c;
                }
            } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w) ||
                       qobject_cast<QPlainTextEdit *>(w)) {
                // The line edit inside a drop-down or a spin box is part of it.
                QWidget *p = w->parentWidget();
                if (qobject_cast<QLineEdit *>(w) && (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)))
                    continue;
                if (auto *e = qobject_cast<QLineEdit *>(w)) hintShows(e);
                if (w->isEnabled()) {
                    named(w, QStringLiteral("field"));
                    inputs << w;
                }
            } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !qobject_cast<QHeaderView *>(w)) {
                rows(view);
                paintedLines(view);
                cells(view);
                if (auto *table = qobject_cast<QTableView *>(view)) columnsClearOfBar(table);
            } else if (auto *area = qobject_cast<QScrollArea *>(w)) {
                wholeWidth(area);
                headerOverRows(area);
            } else if (auto *bar = qobject_cast<ui::PageBar *>(w)) {
                pageBarSpansTable(bar);
            }
        }
        all.clear();
        for (const QPointer<QWidget> &alive : guarded)
            if (alive) all << alive.data();
        inputs.removeIf([&](QWidget *w) { return !all.contains(w); });
        distinctNames(inputs);
        placement(top, all);
    }

    // ---- modal dialogs ----

    // A modal dialog dims the window it stands over, as a sheet dims its page: at the window's
    // corners and centre the topmost widget is one that covers the whole window and darkens what
    // shows through it (drawn over white and over grey it gives two colours, each darker than
    // what it was drawn over).
    void dimsBehind(QWidget *dialog, QWidget *behind) {
        auto *modal = qobject_cast<QDialog *>(dialog);
        if (!modal || !modal->isModal() || !behind || behind == dialog) return;
        const QRect whole = behind->rect();
        const QPoint inset(8, 8);
        for (const QPoint at : {whole.center(), whole.topLeft() + inset, whole.topRight() + QPoint(-8, 8),
                                whole.bottomLeft() + QPoint(8, -8), whole.bottomRight() - inset}) {
            QWidget *over = behind->childAt(at);
            while (over && !QRect(over->mapTo(behind, QPoint()), over->size()).contains(whole)) over = over->parentWidget();
            if (!over || over == behind) {
                fault(dialog, QStringLiteral("a modal dialog that dims nothing behind it: at %1,%2 of %3 no layer covers the window")
                                  .arg(at.x()).arg(at.y()).arg(describe(behind)));
                return;
            }
            const QPoint local = over->mapFrom(behind, at);
            const auto drawnOver = [&](const QColor &ground) {
                QImage image(1, 1, QImage::Format_RGB32);
                image.fill(ground);
                over->render(&image, QPoint(), QRegion(QRect(local, QSize(1, 1))), QWidget::RenderFlags());
                return image.pixelColor(0, 0);
            };
            const QColor white(Qt::white), grey(128, 128, 128);
            const QColor onWhite = drawnOver(white), onGrey = drawnOver(grey);
            if (contrast(onWhite, white) < 1.5 || luminance(onGrey) >= luminance(grey) || onWhite == onGrey) {
                fault(dialog, QStringLiteral("a modal dialog that dims nothing behind it: %1 covers %2 but draws %3 over white"
                                             " and %4 over grey")
                                  .arg(describe(over), describe(behind), onWhite.name(), onGrey.name()));
                return;
            }
        }
    }

    // Where floating widgets, dialogs and sheets stand.
    void placement(QWidget *top, const QList<QWidget *> &all) {
        if (qobject_cast<QDialog *>(top) || top->windowType() == Qt::Dialog) staysOnScreen(top);
        for (QWidget *w : all) {
            if (w == top || w->window() != top || !isShown(w)) continue;
            if (w->property(ui::kFloatsProperty).toBool()) leavesUncovered(w, top);
            else if (qobject_cast<ui::BottomSheet *>(w)) sheetWhole(w, top);
        }
    }
};

} // namespace

QStringList walk(const QList<QWidget *> &surfaces) {
    QAccessible::setActive(true);
    Walker walker;
    for (QWidget *top : surfaces) walker.surface(top);
    // A dialog without a parent stands over the window.
    for (QWidget *top : surfaces)
        walker.dimsBehind(top, top->parentWidget() ? top->parentWidget()->window() : surfaces.value(0));
    walker.faults.removeDuplicates();
    return walker.faults;
}

QStringList walk(const Stage &stage) { return walk(stage.surfaces()); }

} // namespace gallery
