#pragma once
// What a build of the application library is made for, fixed when it is built: the
// back-office server, whether a development host's invalid certificate is accepted, and the
// publisher key update installers must be signed with. They live in one small object of their
// own (build_settings.cpp), so a library made for another server or key is that object and a
// link, not another build of every file.

namespace build_settings {

// BREVOLAN_BASE_URL, as configured.
const char *baseUrl();
// BREVOLAN_ACCEPT_INVALID_DEV_CERTS.
bool acceptInvalidDevCertificates();
// The PEM text of BREVOLAN_UPDATE_PUBLIC_KEY; empty when the build has none.
const char *updatePublicKeyPem();

} // namespace build_settings
