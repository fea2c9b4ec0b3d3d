#pragma once
// Platform service 7: information about the attached displays (logical pixels).

#include <QCoroTask>
#include <QRectF>
#include <QString>
#include <vector>

namespace platform {

struct Display {
    QString name;
    QRectF bounds;        // whole display
    QRectF workArea;      // without panels and task bars
    double scaleFactor = 1.0;
};

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QCoro::Task<Display> primaryDisplay() = 0;
    virtual QCoro::Task<std::vector<Display>> allDisplays() = 0;
};

} // namespace platform
