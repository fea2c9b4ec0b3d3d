#pragma once
// Display information on Linux from Qt's screen list.

#include <platform/screen_info.h>

namespace platform {

class LinuxScreenInfo : public ScreenInfo {
public:
    QCoro::Task<Display> primaryDisplay() override;
    QCoro::Task<std::vector<Display>> allDisplays() override;
};

} // namespace platform
