#pragma once
// A bar of segments of equal width, one of them selected: the selected one filled with the
// accent colour (white icon and label, a soft accent shadow), the others transparent with
// grey icon and label. The fill moves over 200 ms, easing in and out. A tap selects a segment
// and emits `selected`; the owner decides what it shows.
//
// Objects: "segmentSwitch", and one "segment<Key>" button per segment ("segmentProduk").

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace reports {

class SegmentButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal fill READ fill WRITE setFill)
public:
    SegmentButton(const QString &key, const QString &icon, const QString &label, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    // 0 (transparent) .. 1 (filled with the accent).
    qreal fill() const { return m_fill; }
    void setFill(qreal fill);
    // Moves the fill to 1 or 0 (animated unless `animate` is false).
    void setSelected(bool selected, bool animate = true);
    bool isSelected() const { return m_selected; }
    QPropertyAnimation *animation() const { return m_animation; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
    QString m_icon;
    qreal m_fill = 0;
    bool m_selected = false;
    QPropertyAnimation *m_animation = nullptr;
};

class SegmentSwitch : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString key;
        QString icon;  // Material icon name
        QString label;
    };
    SegmentSwitch(const QList<Segment> &segments, const QString &active, QWidget *parent = nullptr);

    QString active() const { return m_active; }
    // Selects a segment without emitting `selected`.
    void setActive(const QString &key, bool animate = true);
    SegmentButton *segment(const QString &key) const;

signals:
    void selected(const QString &key);

private:
    QList<SegmentButton *> m_buttons;
    QString m_active;
};

} // namespace reports
