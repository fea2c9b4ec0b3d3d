#pragma once
// The one certificate policy of every request (the server client and its connection test,
// pictures, the update client), and the texts shown for certificate failures. A client calls
// configureTlsPolicy() once and prepareRequest() on each request.

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <optional>

#include "core/json.h"

class QNetworkAccessManager;
class QNetworkRequest;

// How a request of the server client failed.
enum class RequestFailureKind {
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse, // an HTTP status outside 200..299
    Cancelled,
    ConnectionError,
    Unknown,
};

// A failed request: its kind, the underlying error, a message and the reply when there was one.
struct RequestFailure {
    RequestFailureKind kind = RequestFailureKind::Unknown;
    QString error;         // text form of the underlying error; empty when there is none
    bool tlsError = false; // the underlying error is a TLS/handshake error
    // The server's certificate was refused for its dates (not yet valid, or expired): what a
    // computer whose clock is far off sees of every certificate.
    bool certificateDates = false;
    QString message;       // the failure's own message; may be empty
    std::optional<int> statusCode;
    // The reply body when a reply arrived: decoded JSON, or the text as received.
    std::optional<Json> jsonBody;
    std::optional<QString> textBody;
    bool textIsNotJson = false; // textBody was already found not to be JSON (a large body parsed off the event loop)
    // The reply's body was refused: larger than its cap, nested too deep or holding a NUL
    // byte. Nothing of it is kept; it is answered as a reply in an invalid format.
    bool refusedBody = false;
    // The request may have reached the server and been acted on, but no readable answer came:
    // it timed out (on a kept-alive connection nothing tells whether it went out), the
    // connection broke after it was sent, or a success status came with a body that could not
    // be read (`unreadable`).
    bool mayHaveArrived = false;
    bool unreadable = false;

    bool isTimeout() const {
        return kind == RequestFailureKind::ConnectTimeout || kind == RequestFailureKind::SendTimeout ||
               kind == RequestFailureKind::ReceiveTimeout;
    }
};

namespace tls {

// Whether invalid certificates of development hosts are accepted (build setting
// BREVOLAN_ACCEPT_INVALID_DEV_CERTS, off by default).
bool acceptInvalidDevCertificates();

// Installs the per-host decision on certificates that fail verification: refused, unless
// acceptInvalidDevCertificates() is on and the host is a development host. Changes nothing
// when the base URL cannot be parsed or is not https.
void configureTlsPolicy(QNetworkAccessManager &client);

// Prepares a request's TLS configuration (the system CAs plus any test CAs).
void prepareRequest(QNetworkRequest &request);

// A certificate text for a failed request, or nullopt. A certificate refused for its dates
// gets the computer's date beside it (dateRefusalMessage).
std::optional<QString> sslErrorMessage(const RequestFailure &failure);
QString localOrGenericSslMessage();

// Whether `errors` refuse a certificate for its dates: not yet valid, or expired.
bool refusedForItsDates(const QList<QSslError> &errors);
// The certificate text and, beside it, the computer's date now with the ask to check it:
// "Sertifikat SSL tidak valid atau tidak dipercaya. Tanggal komputer ini 17 Des 2026 23:45, di
// luar masa berlaku sertifikat server: periksa tanggal dan jam komputer ini."
QString dateRefusalMessage();

inline const QString kGenericSslMessage = QStringLiteral("Sertifikat SSL tidak valid atau tidak dipercaya.");
inline const QString kLocalSslMessage =
    QStringLiteral("Sertifikat HTTPS lokal tidak valid. Gunakan HTTP untuk dev, atau perbaiki sertifikat Laragon/XAMPP.");
inline const QString kLocalHttpsFailedMessage =
    QStringLiteral("HTTPS lokal gagal (sertifikat tidak valid). Untuk dev lokal, gunakan HTTP.");

// Test hooks: extra trusted certificate authorities (the fake back-office's certificate) and an
// override of the build setting. Never used by the program.
void setExtraCaCertificatesForTesting(const QList<QSslCertificate> &certificates);
void setAcceptInvalidDevCertificatesForTesting(std::optional<bool> accept);

} // namespace tls
