/*
 * Decides what happens when a server certificate fails verification and which text the user sees
 * for it. configureTlsPolicy() hooks the decision into a network client, while prepareRequest()
 * adds extra authorities to single requests. sslErrorMessage() works afterwards on the recorded
 * failure, going from the most specific evidence to the weakest. Both test overrides are
 * process-wide state read at each use, so a change applies to later requests without reconnecting.
 */
#include "core/tls_config.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

#include "core/build_settings.h"
#include "core/constants/api_constants.h"
#include "core/utils/formatters.h"

#include <QDateTime>
#include <algorithm>

namespace tls {

namespace {

QList<QSslCertificate> &extraCas() {
    static QList<QSslCertificate> list;
    return list;
}

// An empty optional means the build setting decides; a held false still overrides it.
std::optional<bool> &acceptOverride() {
    static std::optional<bool> value;
    return value;
}

// The build-time base URL as a URL, when it is an https URL.
std::optional<QUrl> httpsBaseUrl() {
    const QUrl base(ApiConstants::baseUrl(), QUrl::StrictMode);
    if (!base.isValid() || base.scheme() != QLatin1String("https")) return std::nullopt;
    return base;
}

// Unlike httpsBaseUrl(), this looks only at the host, so an http base URL on a development host
// counts too.
bool baseIsDevHost() {
    const QUrl base(ApiConstants::baseUrl());
    return base.isValid() && ApiConstants::isDevSslHost(base.host());
}

} // namespace

bool acceptInvalidDevCertificates() {
    if (acceptOverride()) return *acceptOverride();
    return build_settings::acceptInvalidDevCertificates();
}

void configureTlsPolicy(QNetworkAccessManager &client) {
    // The client is also the context object, so the connection ends with it. The handler runs for
    // each reply that reports errors and reads the settings afresh.
    QObject::connect(&client, &QNetworkAccessManager::sslErrors, &client,
                     [](QNetworkReply *reply, const QList<QSslError> &errors) {
                         // With a base URL that is not https nothing changes: the library refuses.
                         if (!httpsBaseUrl()) return;
                         // The host tested is that of the failing request, not of the base URL, so
                         // a development base URL does not relax checks for other hosts.
                         // ignoreSslErrors() has to be called while the signal is being handled.
                         if (acceptInvalidDevCertificates() && ApiConstants::isDevSslHost(reply->url().host()))
                             reply->ignoreSslErrors(errors);
                         // Otherwise the certificate is refused and the request fails.
                     });
}

void prepareRequest(QNetworkRequest &request) {
    // Without extra authorities the request keeps its TLS configuration untouched.
    if (extraCas().isEmpty()) return;
    QSslConfiguration conf = request.sslConfiguration();
    conf.addCaCertificates(extraCas());
    request.setSslConfiguration(conf);
}

QString localOrGenericSslMessage() { return baseIsDevHost() ? kLocalSslMessage : kGenericSslMessage; }

// One date error is enough, even beside errors of other kinds; an empty list gives false.
bool refusedForItsDates(const QList<QSslError> &errors) {
    return std::any_of(errors.cbegin(), errors.cend(), [](const QSslError &e) {
        return e.error() == QSslError::CertificateNotYetValid || e.error() == QSslError::CertificateExpired;
    });
}

QString dateRefusalMessage() {
    return localOrGenericSslMessage() +
           QStringLiteral(" Tanggal komputer ini %1, di luar masa berlaku sertifikat server: periksa tanggal dan jam "
                          "komputer ini.")
               .arg(Formatters::dateTime(QDateTime::currentDateTime()));
}

// The date check comes first, since such a failure may also carry the BadCertificate kind or the
// TLS flag and would then get the text without the date hint.
std::optional<QString> sslErrorMessage(const RequestFailure &failure) {
    if (failure.certificateDates) return dateRefusalMessage();
    if (failure.kind == RequestFailureKind::BadCertificate || failure.tlsError) return localOrGenericSslMessage();
    // The message is searched only when the error text is empty. Lower-casing lets "SSL handshake
    // failed" match the lower-case words below.
    const QString text = (failure.error.isEmpty() ? failure.message : failure.error).toLower();
    if (text.contains(QLatin1String("certificate")) || text.contains(QLatin1String("handshake")) ||
        text.contains(QLatin1String("ssl")) || text.contains(QLatin1String("tls")))
        return localOrGenericSslMessage();
    // An unexplained failure is put down to the certificate only for an https base URL on a
    // development host; a timeout there still gives nullopt.
    if (failure.kind == RequestFailureKind::Unknown && httpsBaseUrl() && baseIsDevHost())
        return kLocalHttpsFailedMessage;
    return std::nullopt;
}

void setExtraCaCertificatesForTesting(const QList<QSslCertificate> &certificates) { extraCas() = certificates; }

void setAcceptInvalidDevCertificatesForTesting(std::optional<bool> accept) { acceptOverride() = accept; }

} // namespace tls
