#pragma once
// A read-only field holding one day as "yyyy-MM-dd", with a calendar icon. A click (or Space
// or Enter) opens the day picker between the field's bounds, on the day the options name; a
// picked day replaces the text, a cancelled picker changes nothing.

#include <QCoroTask>
#include <QDate>
#include <QLineEdit>

#include "core/ui/date_picker.h"

namespace purchasing {

class DayField : public QLineEdit {
    Q_OBJECT
public:
    // `options`: the picker's bounds and the day it opens on; the field starts with `day`.
    DayField(QDate day, ui::DatePickerOptions options, QWidget *parent = nullptr);

    QDate day() const;
    // Opens the picker as a click does.
    QCoro::Task<> pick();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ui::DatePickerOptions m_options;
    bool m_picking = false;
};

} // namespace purchasing
