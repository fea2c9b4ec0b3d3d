/*
 * Keeps one process-wide pointer to the platform services, where null selects an empty static
 * table.
 */
#include "core/platform_access.h"

namespace platform {

namespace {
Services emptyServices;
Services *current = &emptyServices;
} // namespace

Services &services() { return *current; }
void setServices(Services *s) { current = s ? s : &emptyServices; }

} // namespace platform
