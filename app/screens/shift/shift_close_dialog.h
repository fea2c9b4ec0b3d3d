#pragma once
// The confirmation before a shift is closed: the shift's figures, frozen when it opens, the
// cash the drawer should hold beside the cash counted, and a banner that judges the
// difference. It never refuses: a drawer that does not balance can be closed all the same.
// Neither Escape nor a click outside closes it.
//
// Objects: "shiftCloseDialog"; rows "closeRow_<key>" with the value "closeValue_<key>" for the
// keys shift, opened, opening, sales (not for cashiers), count, expected, counted; the banner
// "closeBanner" (property "tone": "balanced", "over", "short" or "unknown") with "closeBannerTitle" and
// "closeBannerDetail"; the buttons "closeCancel" and "closeConfirm".

#include <QColor>
#include <QCoroTask>
#include <QString>

#include "screens/shift/shift_screen.h"

namespace shift_close {

struct Verdict {
    QString tone;    // "balanced", "over", "short", "unknown"
    QColor color;
    QString title;
    QString detail;  // empty when balanced
};

// The banner for counted − expected: |d| < 0.01 balanced, d ≥ 0.01 over, d ≤ −0.01 short;
// unknown when d is not finite (the expected cash overflowed).
Verdict verdict(double difference);

// Shows the dialog over `parent`'s window; true only when "Ya, Tutup Shift" was pressed.
QCoro::Task<bool> confirm(QWidget *parent, const ShiftFigures &figures, double countedCash, bool showSales);

} // namespace shift_close
