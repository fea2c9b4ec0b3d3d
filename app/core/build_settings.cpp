/*
 * Turns three macros from brevolan_config.h into functions, with any non-zero certificate setting
 * read as true.
 */
#include "core/build_settings.h"

#include "brevolan_config.h"

namespace build_settings {

const char *baseUrl() { return BREVOLAN_BASE_URL; }
bool acceptInvalidDevCertificates() { return BREVOLAN_ACCEPT_INVALID_DEV_CERTS != 0; }
const char *updatePublicKeyPem() { return BREVOLAN_UPDATE_PUBLIC_KEY_PEM; }

} // namespace build_settings
