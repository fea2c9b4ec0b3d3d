#pragma once
// The catalogue's grid: four columns at every width, each tile as wide as 0.85 times its
// height, scrolling vertically.

#include <QFrame>
#include <QList>
#include <QScrollArea>
#include <functional>

#include "models/product_model.h"

class QLabel;

// One product card: tinted top with a package icon, name (two lines at most), price and "Tambah".
class ProductTile : public QFrame {
    Q_OBJECT
public:
    ProductTile(const ProductModel &product, const QColor &tint, QWidget *parent);

    std::function<void()> onOpen; // a press on the tile outside the button
    std::function<void()> onAdd;  // "Tambah"

    // Cuts `text` to at most two lines of `width`, ending the second with an ellipsis.
    static QString twoLines(const QString &text, const QFontMetrics &metrics, int width);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_name;
    QLabel *m_nameLabel = nullptr;
};

class ProductGrid : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr double kAspect = 0.85; // width / height

    explicit ProductGrid(QWidget *parent = nullptr);

    // Replaces the tiles (the caller wires each tile's actions).
    void setTiles(const QList<ProductTile *> &tiles);
    QList<ProductTile *> tiles() const { return m_tiles; }
    QWidget *host() const { return m_host; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QWidget *m_host = nullptr;
    QList<ProductTile *> m_tiles;
};
