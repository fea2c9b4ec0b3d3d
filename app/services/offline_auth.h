#pragma once
// Offline sign-in of a cashier: the card token and PIN are checked against the bcrypt
// verifiers of the local staff copy. Nothing here touches the network or the database.

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// True when `plain` matches the bcrypt verifier ("$2a$", "$2b$" or "$2y$"). A verifier of
// another kind, a malformed one or an error of the hashing library gives false. The
// result is compared in constant time.
bool bcryptCheck(const QString &plain, const QString &verifier);

// The staff entry whose card verifier matches the trimmed card token and whose PIN
// verifier matches the PIN (used as typed), or none.
// Entries that are marked out (gates::staffMarkedOut: anything in them that is no clear yes of a
// person's standing), not enrolled for offline use or without a card verifier are skipped; the first entry whose card matches decides: a wrong or missing PIN verifier
// there gives none, later entries are not tried.
std::optional<Json> verifyStaffOffline(const std::vector<Json> &staff, const QString &rfidToken, const QString &pin);
