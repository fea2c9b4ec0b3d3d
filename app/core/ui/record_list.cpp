/*
 * Shows a set of JSON records as a filtered column of rows and runs the save, delete and reload
 * steps around it. setRecords() and setLoading() end in redraw(), which filters the records, picks
 * one page of the stack and builds row widgets only when the list page is the one shown. A new
 * filter or row builder takes effect at the next redraw. applyArrangement() switches between the
 * compact and the wide look by the width of the window. save() is a coroutine, so the list may be
 * gone after a wait and is checked before it is used again. The free functions below build the
 * parts that rows and filter bars are made of.
 */
#include "core/ui/record_list.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/icons.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "core/ui/shown_text.h"
#include "core/ui/snack_bar.h"
#include "core/ui/widgets.h"
#include "core/write_verdict.h"

namespace ui {

// A missing `message`, one that is not a string (null, a number) and an empty string all give the
// fallback.
QString replyMessage(const Json &reply, const QString &fallback) {
    const Json *m = json::member(reply, "message");
    if (m && m->is_string() && !m->get_ref<const std::string &>().empty()) return json::text(*m);
    return fallback;
}

RecordList::RecordList(RecordListOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    const QString p = m_options.prefix;
    m_page = new QVBoxLayout(this);
    m_page->setSpacing(16);

    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(p + QStringLiteral("Filters"));
    auto *barRow = new QHBoxLayout(m_filterBar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(8);
    // A QBoxLayout rather than a QHBoxLayout, because applyArrangement() turns its direction to
    // stack the fields. The refresh button sits outside it, in barRow, and so stays beside the
    // fields when they stack.
    m_filterRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_filterRow->setSpacing(12);
    barRow->addLayout(m_filterRow, 1);
    m_page->addWidget(m_filterBar);

    m_card = new QFrame(this);
    m_card->setObjectName(p + QStringLiteral("Card"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_stack = new QStackedLayout(m_card);
    m_page->addWidget(m_card, 1);

    m_loadingPage = loadingPage(p + QStringLiteral("Loading"), m_card);
    m_stack->addWidget(m_loadingPage);
    m_emptyPanel = panel(p + QStringLiteral("Empty"), m_options.emptyIcon, m_options.emptyText);
    m_stack->addWidget(m_emptyPanel);
    // Without a text of its own this is still a separate panel with its own icon; it only borrows
    // the empty panel's text, as the text stood in the options.
    m_noMatchPanel = panel(p + QStringLiteral("NoMatch"), m_options.noMatchIcon,
                           m_options.noMatchText.isEmpty() ? m_options.emptyText : m_options.noMatchText);
    m_stack->addWidget(m_noMatchPanel);

    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(p + QStringLiteral("List"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(p + QStringLiteral("Rows"));
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 4, 0, 0);
    m_rows->setSpacing(0);
    // The closing stretch keeps a short list at the top. It must stay the last item: redraw()
    // inserts rows from index 0 and setFooter() inserts just before it.
    m_rows->addStretch(1);
    m_scroll->setWidget(content);
    seeThroughList(m_scroll);
    m_stack->addWidget(m_scroll);

    if (m_options.refreshable) {
        // The action calls reload(), which looks up m_reload when it runs, so setReload() may come
        // after construction.
        m_refresh = new RefreshAction(this, [this] { return reload(); });
        m_refresh->setToolTip(QStringLiteral("Muat ulang (F5)"));
        barRow->addWidget(m_refresh->button(), 0, Qt::AlignVCenter);
    }
    if (m_options.addButton) {
        m_add = new FloatingAddButton(this);
        m_add->watch(m_scroll);
        connect(m_add, &QPushButton::clicked, this, &RecordList::addRequested);
    }
    applyArrangement(true);
    redraw();
}

RecordList::~RecordList() = default;

// The stretches above and below centre the icon and text. The text label gets the panel's name
// plus "Text" and shows markup literally.
QWidget *RecordList::panel(const QString &name, const QString &icon, const QString &text) {
    auto *page = new QWidget(m_card);
    page->setObjectName(name);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(iconLabel(icon, 64, page, QColor(AppTheme::slate400)), 0, Qt::AlignHCenter);
    auto *label = new QLabel(text, page);
    label->setObjectName(name + QStringLiteral("Text"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 15px;"));
    column->addWidget(label);
    column->addStretch(1);
    return page;
}

// Takes over the header and deletes the one before at once; nullptr just removes it.
void RecordList::setHeader(QWidget *header) {
    delete m_header;
    m_header = header;
    if (!header) return;
    header->setParent(this);
    m_page->insertWidget(0, header);
    // Forced, because the new header needs its insets although no width limit was crossed.
    applyArrangement(true);
}

// A field without a share counts as 1. With three fields, shares {2, 1} and SearchAboveRow, the
// search field gets 2 and the nested row gets 1 + 1 = 2, so on one line the widths are split as
// they would be without nesting. Fields are appended; those added before stay.
void RecordList::setFilterFields(const QList<QWidget *> &fields, const QList<int> &shares, CompactFilters compact) {
    m_compactFilters = compact;
    for (int i = 0; i < fields.size(); ++i) {
        const int share = i < shares.size() ? shares[i] : 1;
        if (i == 0 || compact == CompactFilters::Stacked) {
            m_filterRow->addWidget(fields[i], share);
            continue;
        }
        // The nested row is made once, at the second field. When m_filterRow is turned to stack,
        // this row keeps its left-to-right direction, which leaves the search field above and the
        // others side by side.
        if (!m_filterRest) {
            m_filterRest = new QBoxLayout(QBoxLayout::LeftToRight);
            m_filterRest->setSpacing(12);
            int restShare = 0;
            for (int j = 1; j < fields.size(); ++j) restShare += j < shares.size() ? shares[j] : 1;
            m_filterRow->addLayout(m_filterRest, restShare);
        }
        m_filterRest->addWidget(fields[i], share);
    }
    applyArrangement(true);
}

void RecordList::setEmptyPanel(QWidget *panel) {
    // Read before the removal, since taking the current widget out of the stack makes another one
    // current. The new panel must not be null.
    const bool shown = m_stack->currentWidget() == m_emptyPanel;
    m_stack->removeWidget(m_emptyPanel);
    delete m_emptyPanel; // at once: the new panel may carry the same name
    m_emptyPanel = panel;
    panel->setParent(m_card);
    m_stack->insertWidget(1, panel);
    if (shown) m_stack->setCurrentWidget(panel);
}

// The footer is not in m_rowWidgets, so a redraw leaves it in place below the new rows. It must
// not be null.
void RecordList::setFooter(QWidget *footer) {
    delete m_footer;
    m_footer = footer;
    footer->setParent(m_scroll->widget());
    footer->hide();
    m_rows->insertWidget(m_rows->count() - 1, footer);
}

void RecordList::setRecords(Json records) {
    // Anything but an array, such as null or an error object, counts as no records.
    m_records = records.is_array() ? std::move(records) : Json::array();
    redraw();
}

void RecordList::setLoading(bool loading) {
    m_loading = loading;
    redraw();
}

// m_rowWidgets holds dividers as well as rows, so both go here, while the footer and the closing
// stretch stay.
void RecordList::clearRows() {
    for (QWidget *w : std::as_const(m_rowWidgets)) {
        // Hidden and detached at once (a click handler may still be on the stack), freed later.
        m_rows->removeWidget(w);
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    m_rowWidgets.clear();
}

void RecordList::redraw() {
    m_shown = Json::array();
    // Without a filter each record passes. m_shown holds copies, and m_records stays whole for the
    // next filter.
    for (const Json &r : m_records)
        if (!m_filter || m_filter(r)) m_shown.push_back(r);

    // The order decides: loading hides even records that are there; no records at all gives the
    // empty panel; five records of which the filter passes none give the no-match panel.
    QWidget *page = m_scroll;
    if (m_loading) page = m_loadingPage;
    else if (m_records.empty()) page = m_emptyPanel;
    else if (m_shown.empty()) page = m_noMatchPanel;

    // Rows are replaced in place: the content keeps its size until the layout runs again, so
    // the scroll position survives a redraw.
    clearRows();
    // On the other pages no rows are built; they come with the redraw that brings the list back.
    if (page == m_scroll && m_builder) {
        QWidget *content = m_scroll->widget();
        int at = 0;
        for (size_t i = 0; i < m_shown.size(); ++i) {
            if (i > 0) {
                auto *divider = new QFrame(content);
                divider->setObjectName(m_options.prefix + QStringLiteral("Divider"));
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("margin-left: 72px; background-color: palette(mid);"));
                divider->setAttribute(Qt::WA_StyledBackground, true);
                m_rows->insertWidget(at++, divider);
                divider->show();
                m_rowWidgets.append(divider);
            }
            QWidget *row = m_builder(m_shown[i], content);
            if (!row) continue;
            // The index counts in m_shown, not in m_records: with records A, B, C and a filter
            // that drops A, the row of C carries 1. Look it up through shownRecords().
            row->setProperty("recordIndex", int(i));
            m_rows->insertWidget(at++, row);
            row->show();
            m_rowWidgets.append(row);
        }
    }
    // Switched last, when the rows are already in place.
    m_stack->setCurrentWidget(page);
}

void RecordList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Runs on each resize step, but returns early unless a width limit was crossed.
    applyArrangement();
}

// Before the list is shown it may not yet stand in its final window, so the width is read again
// here.
void RecordList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyArrangement();
}

// Measures the top-level window, not this widget. The limits are exclusive: with compactBelow 600,
// a width of 599 is compact and 600 is not. With stackFiltersBelow 900, a width of 700 stacks the
// filters while the list keeps its card.
void RecordList::applyArrangement(bool force) {
    const int width = window()->width();
    const bool compact = width < m_options.compactBelow;
    const bool stacked = width < (m_options.stackFiltersBelow > 0 ? m_options.stackFiltersBelow : m_options.compactBelow);
    if (!force && m_arranged && compact == m_compact && stacked == m_stacked) return;
    // False on the first run, so the constructor's call sends no compactChanged.
    const bool changed = m_arranged && compact != m_compact;
    m_arranged = true;
    m_compact = compact;
    m_stacked = stacked;
    const int side = compact ? 0 : 24;
    m_page->setContentsMargins(side, 16, side, compact ? 0 : 24);
    const QMargins insets = compact ? QMargins(16, 0, 16, 0) : QMargins();
    m_filterBar->setContentsMargins(insets);
    if (m_header) m_header->setContentsMargins(insets);
    m_filterRow->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // stackedSpacing counts only when each field has its own line; the search field above a row
    // keeps the gap of 12.
    m_filterRow->setSpacing(stacked ? (m_compactFilters == CompactFilters::Stacked ? m_options.stackedSpacing : 12) : 12);
    // Keyed to the object name, so that the border does not spread to frames inside the card, such
    // as the dividers. The prefix becomes part of the selector and must be usable as an id there.
    const QString card = QStringLiteral("QFrame#%1 { background-color: palette(base); border: %2; border-radius: %3px; }")
                             .arg(m_card->objectName(), compact ? QStringLiteral("none") : QStringLiteral("1px solid palette(mid)"))
                             .arg(compact ? 0 : 16);
    m_card->setStyleSheet(card);
    m_card->setProperty("card", !compact);
    // Sent after all members and margins are set, so a slot that asks isCompact() gets the new
    // state.
    if (changed) emit compactChanged(compact);
}

// The dialog gets the text even when the list itself can no longer show a snack bar.
void RecordList::showFailure(const QString &text, FormDialog *dialog) {
    if (dialog) dialog->showError(text);
    if (isAlive(this)) showSnackBar(this, text, kFailureRed);
}

void RecordList::showSuccess(const QString &text) {
    if (isAlive(this)) showSnackBar(this, text, kSuccessGreen);
}

QCoro::Task<> RecordList::reload() {
    if (!m_reload) co_return;
    // A copy in the coroutine's frame: setReload() or the end of the list during the wait would
    // otherwise destroy the function while its coroutine still runs.
    const Reload run = m_reload;
    co_await run();
}

// Title and message come by value so that the frame holds them while the question is open;
// references could dangle by then.
QCoro::Task<bool> RecordList::confirmDelete(QString title, QString message) {
    const ConfirmStyle style = ConfirmStyle::danger();
    const QString yes = QStringLiteral("Hapus");
    co_return co_await confirm(this, title, message, yes, style);
}

// Goes in a fixed order: send, check that the list still exists, judge the reply, close the
// dialog, then note and reload. Rule and dialog are taken by value because they are needed after
// the waits; the QPointer turns null if the dialog is destroyed meanwhile.
QCoro::Task<bool> RecordList::save(Send send, ReplyRule rule, QPointer<FormDialog> dialog) {
    ScreenGuard self(this);
    Json reply;
    // Only the send is covered: an exception thrown by a later reload() goes on to the caller of
    // save().
    try {
        reply = co_await send();
    } catch (const std::exception &e) {
        if (self) showFailure(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()), dialog);
        co_return false;
    }
    // No member may be touched past a wait without this check. The result is false here even if
    // the server did the work.
    if (!self) co_return false;
    // The screen's own success marker, and no marker of failure beside it (nor a list, nor a
    // reply that never came).
    const writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Done);
    // Both the screen's test and the verdict must agree; a rule without a test counts as failed.
    if (!rule.succeeded || !rule.succeeded(reply) || !verdict.done()) {
        // When only the screen's test refused, the text comes from the reply itself; otherwise the
        // verdict chooses it. Either way the rule's failureText is the last resort.
        const QString shown = verdict.done() ? replyMessage(reply, rule.failureText) : verdict.messageOr(rule.failureText);
        showFailure(shown, dialog);
        // A save that may have been done without a readable answer: the list shows it.
        if (verdict.unknown() && rule.reload) co_await reload();
        co_return false;
    }
    // A dialog the user has closed during the wait is not finished a second time.
    if (dialog && dialog->isVisible()) dialog->done(QDialog::Accepted);
    // Stays empty for Note::None, and an empty note is shown at neither of the two places below.
    QString note;
    if (rule.note == ReplyRule::Note::Fixed) note = rule.successText;
    else if (rule.note == ReplyRule::Note::ReplyMessage) note = replyMessage(reply, rule.successText);
    if (!note.isEmpty() && rule.noteBeforeReload) showSuccess(note);
    if (rule.reload) {
        co_await reload();
        // The save itself went through, so the result stays true though the list went away during
        // the reload.
        if (!self) co_return true;
    }
    if (!note.isEmpty() && !rule.noteBeforeReload) showSuccess(note);
    co_return true;
}

// ---- row parts ----

QWidget *recordRow(const RowParts &parts, QWidget *parent) {
    // The row becomes the parent of titleExtra, lines and trailing and frees them with itself, so
    // one RowParts with such widgets serves for one row. The entries of lines and trailing must
    // not be null.
    auto *row = new QWidget(parent);
    row->setObjectName(parts.prefix + QStringLiteral("Row"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 8, 10);
    line->setSpacing(12);

    // An icon, or a text (an initial).
    QLabel *avatar = parts.avatarIcon.isEmpty() ? new QLabel(shownText(parts.avatarText), row) : iconLabel(parts.avatarIcon, 24, row);
    avatar->setObjectName(parts.prefix + QStringLiteral("RowAvatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setTextFormat(Qt::PlainText);
    // Without a background of its own the avatar gets its colour at alpha 30 of 255, about 12
    // percent.
    const QColor background = parts.avatarBackground.isValid()
                                  ? parts.avatarBackground
                                  : QColor(parts.avatarColor.red(), parts.avatarColor.green(), parts.avatarColor.blue(), 30);
    // HexArgb keeps that alpha, which a plain name() would drop. A radius of 22 on a 44 pixel
    // square makes the circle.
    avatar->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 22px; font-weight: bold; font-size: 17px;")
                              .arg(background.name(QColor::HexArgb), parts.avatarColor.name()));
    line->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    // A row's texts keep to one line each and end in "…" where the row is short of room; the
    // buttons beside them keep their place.
    auto *title = new ElidedLabel(parts.title, row);
    title->setObjectName(parts.prefix + QStringLiteral("RowName"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    titleRow->addWidget(title);
    if (parts.titleExtra) {
        parts.titleExtra->setParent(row);
        titleRow->addWidget(parts.titleExtra, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so that titleExtra stands right after a short title rather than at
    // the row's end.
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    for (QWidget *w : parts.lines) {
        w->setParent(row);
        column->addWidget(w);
    }
    // The text column alone stretches, which pushes the trailing widgets to the right edge.
    line->addLayout(column, 1);
    for (QWidget *w : parts.trailing) {
        w->setParent(row);
        line->addWidget(w, 0, Qt::AlignVCenter);
    }
    return row;
}

// The plain objectName goes to the text label, not to the returned box; the dot adds "Dot" to it.
QWidget *statusLine(const QString &text, const QColor &color, const QString &objectName, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *dot = new QLabel(box);
    dot->setObjectName(objectName + QStringLiteral("Dot"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;").arg(color.name()));
    line->addWidget(dot, 0, Qt::AlignVCenter);
    auto *label = new ElidedLabel(text, box);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
    line->addWidget(label, 1);
    return box;
}

QToolButton *rowButton(const QString &iconName, const QString &tooltip, const QColor &color, const QString &objectName,
                       QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    // The button shows only an icon, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    setButtonIcon(button, iconName, 20, color);
    return button;
}

QLineEdit *searchField(const QString &objectName, const QString &hint, QWidget *parent, bool clearAlwaysShown) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setMinimumHeight(40);
    field->addAction(icon(QStringLiteral("search"), QColor(AppTheme::accent), 20), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("Cari"));
    QAction *clear = field->addAction(icon(QStringLiteral("clear"), QColor(AppTheme::slate400), 20),
                                      QLineEdit::TrailingPosition);
    clear->setObjectName(objectName + QStringLiteral("Clear"));
    clear->setText(QStringLiteral("Hapus"));
    // A new field is empty, so the button starts hidden unless it is to stay. Emptying the field
    // through it sends textChanged, which hides it again.
    clear->setVisible(clearAlwaysShown);
    QObject::connect(clear, &QAction::triggered, field, [field] { field->clear(); });
    if (!clearAlwaysShown)
        QObject::connect(field, &QLineEdit::textChanged, clear, [clear](const QString &t) { clear->setVisible(!t.isEmpty()); });
    return field;
}

QComboBox *choiceBox(const QString &objectName, const QString &hint, const QList<std::pair<QString, QString>> &entries,
                     QWidget *parent) {
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setToolTip(hint);
    box->setAccessibleName(hint);
    box->setPlaceholderText(hint);
    box->setMinimumHeight(40);
    // Goes through addChoice(), so the cut and the width limit hold for these entries too.
    for (const auto &[label, value] : entries) addChoice(box, label, value);
    // With a placeholder Qt leaves a new box on no entry; the first one is the starting choice.
    if (box->count() > 0) box->setCurrentIndex(0);
    return box;
}

// A null box and a box on no entry give an empty text, and so does an entry whose own value is
// empty.
QString choiceValue(const QComboBox *box) { return box && box->currentIndex() >= 0 ? box->currentData().toString() : QString(); }

// When several entries share a value, the first one is chosen.
bool chooseValue(QComboBox *box, const QString &value) {
    const int index = box->findData(value);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    return true;
}

void addChoice(QComboBox *box, const QString &label, const QVariant &value) {
    // Only the label is cut; the value goes in whole, so choiceValue() and chooseValue() work with
    // the full one.
    box->addItem(shownText(label), value);
    // A long entry no longer sets the box's width: the box keeps to kChoiceChars characters and
    // shows a longer entry cut, whole in its list.
    if (box->sizeAdjustPolicy() != QComboBox::AdjustToMinimumContentsLengthWithIcon &&
        box->itemText(box->count() - 1).size() > kChoiceChars) {
        // The length is measured on the label after the cut: 32 characters leave the box as it is,
        // 33 switch it. Nothing here switches it back, and later calls skip this step.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(kChoiceChars);
    }
}

// Returned as a QLabel but made as an ElidedLabel, so it shortens in a narrow row.
QLabel *greyText(const QString &text, const QString &objectName, QWidget *parent) {
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    return label;
}

} // namespace ui
