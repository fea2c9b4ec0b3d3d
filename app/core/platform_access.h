#pragma once
// Where the application finds the platform services the host registered
// (tests install doubles the same way).

#include <platform/services.h>

namespace platform {

// The services handed over at the entry point; never null (empty slots until set).
Services &services();
void setServices(Services *services);

} // namespace platform
