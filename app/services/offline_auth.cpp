/*
 * Checks a cashier's card token and PIN with crypt_r against the bcrypt verifiers held in staff
 * entries. verifyStaffOffline finds the entry by card first and then tests the PIN on that entry
 * alone, both through bcryptCheck; a failed check yields no entry.
 */
#include "services/offline_auth.h"

#include <crypt.h>

#include <cstring>
#include <memory>

#include "core/utils/gate_words.h"

namespace {

bool isBcryptVerifier(const QByteArray &v) {
    return v.size() == 60 && (v.startsWith("$2a$") || v.startsWith("$2b$") || v.startsWith("$2y$"));
}

// Equal length and equal bytes, without an early exit on the first difference.
bool constantTimeEquals(const char *a, std::size_t aLength, const QByteArray &b) {
    if (aLength != std::size_t(b.size())) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < aLength; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[int(i)]);
    return diff == 0;
}

} // namespace

bool bcryptCheck(const QString &plain, const QString &verifier) {
    const QByteArray setting = verifier.toLatin1();
    // A character outside ASCII gives different Latin-1 and UTF-8 bytes (é is one byte against
    // two), so a verifier containing one is refused.
    if (!isBcryptVerifier(setting) || verifier.toLatin1() != verifier.toUtf8()) return false;
    const QByteArray phrase = plain.toUtf8();
    // crypt_r reads up to the first NUL, so "12\0x" would otherwise be checked as "12".
    if (phrase.contains('\0')) return false;
    // crypt_data is about 32 KB: keep it off the stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *hashed = crypt_r(phrase.constData(), setting.constData(), data.get());
    if (!hashed || hashed[0] == '*') return false;
    // The verifier carries its own cost and salt, so hashing with it as the setting reproduces it
    // exactly when the phrase matches.
    return constantTimeEquals(hashed, std::strlen(hashed), setting);
}

std::optional<Json> verifyStaffOffline(const std::vector<Json> &staff, const QString &rfidToken, const QString &pin) {
    const QString token = rfidToken.trimmed();
    if (token.isEmpty() || pin.isEmpty()) return std::nullopt;

    const Json *matched = nullptr;
    for (const Json &entry : staff) {
        if (!entry.is_object()) continue;
        if (gates::staffMarkedOut(entry)) continue;
        const Json *enrolled = json::member(entry, "offline_enrolled");
        // Only a JSON true counts as enrolled; 1 or "true" skips the entry.
        if (!enrolled || !enrolled->is_boolean() || !enrolled->get<bool>()) continue;
        const QString cardVerifier = json::textOf(entry, "rfid_token_verifier");
        if (cardVerifier.isEmpty()) continue;
        if (!bcryptCheck(token, cardVerifier)) continue;
        matched = &entry;
        break;
    }
    if (!matched) return std::nullopt;

    const QString pinVerifier = json::textOf(*matched, "offline_pin_verifier");
    if (pinVerifier.isEmpty()) return std::nullopt;
    if (!bcryptCheck(pin, pinVerifier)) return std::nullopt;
    return *matched;
}
