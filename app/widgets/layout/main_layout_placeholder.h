#pragma once
// Stand-in for the signed-in shell until it is built: a page that names itself.

#include <QWidget>

class MainLayoutPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit MainLayoutPlaceholder(QWidget *parent = nullptr);
};
