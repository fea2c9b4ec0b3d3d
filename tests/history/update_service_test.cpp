// Self-update: the offer, the newer-than rule, the download with its file-name and
// address checks, the signature check before anything is started, and the dialog.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "support/api_fixture.h"
#include "support/app_look_guard.h"
#include "core/app_theme.h"
#include "core/ui/screen_room.h"
#include "core/utils/diagnostics.h"
#include "core/utils/formatters.h"
#include "support/fake_process_launcher.h"
#include "services/update_service.h"
#include "widgets/common/update_dialog.h"

// The system's chmod and fchmod, refused while g_fileModesRefused is set, as a file system that
// keeps no file modes (FAT) refuses them.
std::atomic<bool> g_fileModesRefused{false};
// Defined with C linkage in the test program, so calls resolved by the dynamic linker, Qt's
// included, come here before the C library's version. With the flag clear the call goes through
// unchanged, which lets the other tests run with ordinary file modes.
extern "C" int fchmod(int fd, mode_t mode) {
    using Call = int (*)(int, mode_t);
    // RTLD_NEXT searches past this program for the following definition. A plain lookup by name
    // would find this function again, and the call below would recurse until the stack ran out.
    // The static keeps the pointer after the first call.
    static const Call next = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fchmod"));
    if (g_fileModesRefused) {
        // ENOSYS reads as "Function not implemented", the words the no-file-modes case of the
        // installer tests looks for. Another error number here would need that expected text
        // changed too.
        errno = ENOSYS;
        return -1;
    }
    return next(fd, mode);
}
// Modes can be set by path or by open descriptor, and which one a library picks is its own affair.
// Both are refused together, as otherwise a change of mode could still succeed through the other
// call.
extern "C" int chmod(const char *path, mode_t mode) {
    using Call = int (*)(const char *, mode_t);
    static const Call next = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "chmod"));
    if (g_fileModesRefused) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, mode);
}

namespace {

// What follows the installer's own path on its command line. The service test compares the path
// plus this list, the dialog test the list alone after skipping the first argument.
const QStringList kArgs{"/SILENT", "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS"};

// A publisher key pair made for the test.
class SigningKey {
public:
    // EVP_PKEY_Q_keygen takes its last arguments by C varargs: a size_t of bits for RSA, a curve
    // name for EC. The size_t cast is needed, since a plain int would be read back as a type of
    // another width.
    explicit SigningKey(bool rsa = false) {
        m_key = rsa ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048))
                    : EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    // The object owns the key and frees it in the destructor. A copy would hold the same pointer
    // and free it a second time.
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    // Gives the PEM form headed BEGIN PUBLIC KEY, which is what the service is handed as its
    // publisher key. The memory BIO passes to drain(), which frees it.
    QByteArray publicPem() const {
        BIO *bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, m_key);
        return drain(bio);
    }
    QByteArray privatePem() const {
        BIO *bio = BIO_new(BIO_s_mem());
        // With no cipher and no passphrase the key is written unencrypted, so the openssl tool can
        // sign with it without stopping to ask for a password.
        PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr);
        return drain(bio);
    }
    // Raw signature over the SHA-256 of data, as `openssl dgst -sha256 -sign` makes it.
    QByteArray sign(const QByteArray &data) const {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, m_key);
        EVP_DigestSignUpdate(ctx, data.constData(), size_t(data.size()));
        size_t len = 0;
        // With a null buffer this call just reports the largest size a signature can take. The
        // real signature is written by the second call, which also sets len to the bytes it used.
        EVP_DigestSignFinal(ctx, nullptr, &len);
        QByteArray sig(qsizetype(len), '\0');
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len);
        // An EC signature is DER encoded and varies in length: for P-256 the bound is 72 bytes,
        // while many signatures take 70 or 71. Without the cut, the unused zero bytes would be
        // published as part of the signature.
        sig.resize(qsizetype(len));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    // Takes over the BIO. BIO_get_mem_data points into the BIO's own buffer, so the bytes are
    // copied into the array before BIO_free releases that buffer.
    static QByteArray drain(BIO *bio) {
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        QByteArray out(data, n);
        BIO_free(bio);
        return out;
    }
    EVP_PKEY *m_key = nullptr;
};

// Collects the diagnostic lines written while it lives.
class Lines {
public:
    // The sink keeps a pointer to this object, so the object has to stay where it was made. A test
    // that needs the lines of one step makes a new one for that step, and earlier lines do not
    // reach it.
    Lines() {
        diagnostics::setSink([this](const QString &line) { m_text += line.toStdString() + "\n"; });
    }
    // Without this reset, a line written after the object is gone would be appended to a destroyed
    // string.
    ~Lines() { diagnostics::setSink({}); }
    std::string text() const { return m_text; }

private:
    std::string m_text;
};

// An installer as the packaging makes one: the script naming its version (and `header`'s lines),
// then an archive of `size` bytes. The offers of these tests name 0.1.1 build 19.
QByteArray installerBytes(int size = 300 * 1024, const QByteArray &version = "0.1.1+19", const QByteArray &header = {}) {
    // The header lines go between VERSION and exit, inside the script part, where the tests put
    // UNPACKED_SIZE. Nothing follows the closing quote of the VERSION value: a test below shows
    // that a trailing comment there makes the installer one without a version.
    QByteArray out = "#!/bin/bash\n# Brevolan " + version + " installer\nVERSION='" + version + "'\n" + header +
                     "exit 0\n# The archive follows this line.\n";
    // The bytes depend on the index alone (7, 138, 18, ...), so two calls with equal arguments
    // give equal installers and a signature made over one fits the other. The pattern repeats
    // after 251 bytes, which does not line up with power-of-two buffers, so a lost or repeated
    // block shows up in a comparison.
    for (int i = 0; i < size; ++i) out.append(char((i * 131 + 7) % 251));
    return out;
}

// The defaults match those of installerBytes(), so the two can be used together without arguments.
// The address and the file name stay unset: applyUpdate() is given the downloaded path separately.
UpdateInfo offered(const QString &version = QStringLiteral("0.1.1"), qint64 build = 19) {
    UpdateInfo info;
    info.version = version;
    info.buildNumber = build;
    info.isUpdateAvailable = true;
    return info;
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    // A file that cannot be opened gives a marker instead of an empty array, so a missing file
    // cannot pass for one that exists with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}


// A self-signed certificate for 127.0.0.1 valid from `fromDays` to `toDays` from now, written
// with its key into `dir` as the fake back-office reads them (server.crt, server.key).
bool writeDatedCertificate(const QString &dir, long fromDays, long toDays) {
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *cert = X509_new();
    // The value 2 stands for X.509 version 3, as the field counts from zero, and extensions need
    // version 3. The day counts become seconds, so 365 days are 31536000, and negative days lie in
    // the past. After a failed step the following ones are skipped, while the frees at the end
    // still run.
    bool ok = key && cert && X509_set_version(cert, 2) && ASN1_INTEGER_set(X509_get_serialNumber(cert), 1) &&
              X509_gmtime_adj(X509_getm_notBefore(cert), fromDays * 86400L) &&
              X509_gmtime_adj(X509_getm_notAfter(cert), toDays * 86400L) && X509_set_pubkey(cert, key);
    // The name belongs to the certificate: entries added to it change the certificate directly,
    // and it must not be freed here.
    X509_NAME *name = X509_get_subject_name(cert);
    ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0) &&
         X509_set_issuer_name(cert, name);
    // Clients match an IP address against the alternative names, not the common name. Without this
    // entry the certificate could be refused for its name, and a test about dates would fail for
    // another reason.
    X509_EXTENSION *san = ok ? X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") : nullptr;
    // X509_add_ext stores a copy, so san is still ours to free. Signing comes last because the
    // signature covers the fields and extensions set before it. X509_sign returns the signature's
    // length, hence the test for more than zero.
    ok = ok && san && X509_add_ext(cert, san, -1) && X509_sign(cert, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(san);
    // The BIO is freed before the result is returned, which closes the file, so its content is on
    // disk by the time a server reads it. BIO_free accepts the null left by a file that could not
    // be opened.
    const auto write = [](const QString &path, const std::function<int(BIO *)> &pem) {
        BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
        const bool written = bio && pem(bio) == 1;
        BIO_free(bio);
        return written;
    };
    // The certificate is written first, then its key, again without a passphrase. If either file
    // fails, the function returns false and the caller's assertion stops the test.
    ok = ok && write(dir + "/server.crt", [&](BIO *b) { return PEM_write_bio_X509(b, cert); }) &&
         write(dir + "/server.key", [&](BIO *b) { return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Newer-than rule

struct NewerCase {
    // The fields follow the argument order of isNewer(): running build and version, then offered
    // build and version. Both sides are a build number and a text, so swapped values would compile
    // without complaint.
    qint64 currentBuild;
    const char *currentVersion;
    qint64 offeredBuild;
    const char *offeredVersion;
    bool newer;
};

// The first three numbers of the versions decide. If they are equal, the higher build wins,
// provided the running build is known. Suffixes do not count: 0.1.0-alpha+18 against 0.1.0+19 is a
// tie on 0, 1, 0, and then 19 beats 18.
TEST(UpdateNewerThan, Table) {
    const NewerCase cases[] = {
        {18, "0.1.0-alpha", 19, "0.1.0", true},   // same version, higher build
        {18, "0.1.0-alpha", 18, "0.1.0", false},  // same build
        {18, "0.1.0-alpha", 0, "0.1.0", false},   // offered build unknown
        {18, "0.1.0-alpha", 1, "0.2.0", true},    // higher version wins over a lower build
        {18, "0.1.0-alpha", 99, "0.0.9", false},  // lower version loses to a higher build
        {18, "1.2.0", 19, "v1.2", true},          // v1.2 compares as 1, 2, 0
        {0, "1.2.0", 19, "v1.2", false},          // running build 0: builds not compared
        {18, "1.2.3", 18, "1.2.3.9", false},      // the fourth position is not looked at
        {18, "1.2.3", 19, "1.2.3.9", true},
        {18, "1.9.0", 1, "1.10.0", true},         // numeric, not textual
        {18, "1.10.0", 99, "1.9.9", false},
        {18, "", 1, "0.0.1", true},               // empty running version counts as 0.0.0
        {18, "1..3", 1, "1.0.4", true},           // an empty piece counts as 0
    };
    // The loop uses EXPECT, so one wrong row does not hide the rows after it, and the message
    // prints both sides as version+build to tell which row failed.
    for (const auto &c : cases)
        EXPECT_EQ(UpdateService::isNewer(c.currentBuild, c.currentVersion, c.offeredBuild, c.offeredVersion), c.newer)
            << c.currentVersion << "+" << c.currentBuild << " vs " << c.offeredVersion << "+" << c.offeredBuild;
}

// The name comes from the back-office and becomes a file in the private download folder, so it
// must be one path component. Spaces, dashes and inner dots are fine in it.
TEST(UpdateFileName, OnlyPlainBaseNamesPass) {
    for (const char *ok : {"brevolan-update", "setup-0.1.1.bin", "Brevolan Setup.exe"})
        EXPECT_TRUE(UpdateService::isPlainFileName(ok)) << ok;
    // A leading dot is refused as such, which covers the two directory names as well as hidden
    // files. Backslashes and drive prefixes are refused on this platform too, and so is a control
    // character such as a newline.
    for (const char *bad : {"", ".", "..", "../evil", "../../etc/passwd", ".hidden", "a/b", "a\\b", "/tmp/x",
                            "C:evil", "bad\nname"})
        EXPECT_FALSE(UpdateService::isPlainFileName(bad)) << bad;
}

// The text is split at the plus sign into version and build. This is a plain TEST without the
// fixture, so no fixed running version is in force: UpdateTest clears its own in TearDown, which
// keeps the result independent of the order the tests run in.
TEST(UpdateRunningVersion, ReadFromTheProgramsProductVersion) {
    const QString saved = QCoreApplication::applicationVersion();
    struct Case {
        const char *product;
        const char *version;
        qint64 build;
    };
    // The two parts fall back separately. "1.2.3+abc" keeps its version and gets build 1, while a
    // missing version takes the built-in one along with build 1.
    const Case cases[] = {{"0.1.0-alpha+18", "0.1.0-alpha", 18},
                          {"", "0.1.0-alpha", 1},       // no version information
                          {"1.2.3", "1.2.3", 1},        // no build number
                          {"1.2.3+abc", "1.2.3", 1}};   // not a whole number
    for (const auto &c : cases) {
        QCoreApplication::setApplicationVersion(c.product);
        const auto [version, build] = UpdateService::instance().runningVersion();
        EXPECT_EQ(version, c.version) << c.product;
        EXPECT_EQ(build, c.build) << c.product;
    }
    // The application version is shared by the whole process, so the former value is put back for
    // the tests that follow.
    QCoreApplication::setApplicationVersion(saved);
}

// ---------------------------------------------------------------------------------------------
// Fixture: the fake back-office, a process double and a publisher key.

class UpdateTest : public ApiFixture {
protected:
    // The service is a single object that lives through the whole run, so what is set here stays
    // until TearDown takes it back. Running as 0.1.0-alpha+18 makes the default offer of 0.1.1+19
    // an update.
    void SetUp() override {
        ApiFixture::SetUp();
        auto &svc = UpdateService::instance();
        svc.resetNetworkForTesting();
        svc.setProcessLauncher(&launcher);
        svc.setRunningVersionForTesting(std::make_pair(QStringLiteral("0.1.0-alpha"), qint64(18)));
        svc.setPublicKeyPemForTesting(key().publicPem());
        // This user's copy would go into a home of the test's.
        ASSERT_TRUE(home.isValid());
        // Without this the check before an install would make and probe folders in the real home
        // of whoever runs the tests.
        svc.setUserCopyFolderForTesting(home.filePath("share/brevolan"));
    }
    // Undoes the settings in the service before the base class takes its part down. The launcher
    // is a member of the fixture, so the service has to let go of it here, before the fixture is
    // destroyed.
    void TearDown() override {
        auto &svc = UpdateService::instance();
        svc.setUserCopyFolderForTesting(std::nullopt);
        svc.setProcessLauncher(nullptr);
        svc.setRunningVersionForTesting(std::nullopt);
        svc.setPublicKeyPemForTesting(std::nullopt);
        // Single tests shorten these waits to 200 and 300 ms. Left in place, they could make a
        // later, slower test fail with a time-out.
        svc.setTimeoutsForTesting(15000, 30000);
        svc.setHandOverWaitForTesting(UpdateService::kHandOverWaitMs);
        ApiFixture::TearDown();
    }
    // One key pair serves the run, made at first use. SetUp hands its public half to the service,
    // so anything signed with key() verifies unless a test sets another publisher key.
    static const SigningKey &key() {
        static SigningKey k;
        return k;
    }

    // waitFor runs an event loop until the coroutine ends, so network replies and timers are still
    // handled while the test waits here.
    std::optional<UpdateInfo> check() { return QCoro::waitFor(UpdateService::instance().checkForUpdate()); }

    // Serves an installer and its signature under /files/.
    void publish(const QString &name, const QByteArray &bytes, const QByteArray &signature) {
        // The signature's address is the installer's with .sig added. The signature is served as
        // it is given, good or not, so a test can let the download succeed and have the refusal
        // come at the apply step.
        server.on("GET", "/files/" + name, FakeReply::text(bytes, 200, "application/octet-stream"));
        server.on("GET", "/files/" + name + ".sig", FakeReply::text(signature, 200, "application/octet-stream"));
    }
    // The base address ends in a slash, so the path is added without one. It is an https address:
    // tests that need plain http replace the scheme.
    QString fileUrl(const QString &name) const { return server.baseUrl() + "files/" + name; }

    std::optional<QString> download(const QString &url, const QString &name, std::vector<double> *progress = nullptr) {
        // The callback keeps the caller's pointer. This holds because waitFor returns after the
        // download has ended, while the caller's vector still exists. A null pointer drops the
        // progress values.
        return QCoro::waitFor(UpdateService::instance().downloadUpdate(url, name, [progress](double f) {
            if (progress) progress->push_back(f);
        }));
    }

    // Stands in for starting a process and for ending the program: tests read what would have been
    // started and with which exit code, and the test run itself goes on.
    FakeProcessLauncher launcher;
    // A fresh folder for each test, removed with the fixture, so what one test installs or blocks
    // is not seen by the next.
    QTemporaryDir home;
};

TEST_F(UpdateTest, CheckSendsAppAndPlatformWithoutSessionHeadersAndReadsTheOffer) {
    // A session cookie and a token are stored first. Without them the two header checks at the end
    // would pass even if the update check did send session headers.
    QCoro::waitFor(StorageService::write("ci_session", "sess-1"));
    QCoro::waitFor(StorageService::secureWrite("tok-1"));
    // The build number comes as the text "19" and must be read as the number 19. The windows entry
    // is there to be ignored: the request names linux, so the addresses at the top level stay in
    // force.
    server.enqueue("GET", "/api/v2/app/latest-version",
                   FakeReply::json({{"status", "success"},
                                    {"data",
                                     {{"version", "0.1.1"},
                                      {"build_number", "19"},
                                      {"release_notes", "Perbaikan kasir"},
                                      {"download_url", "https://example.test/setup.bin"},
                                      {"file_name", "setup.bin"},
                                      {"platforms",
                                       {{"windows", {{"download_url", "https://example.test/win.exe"}}}}}}}}));
    const auto info = check();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "0.1.1");
    EXPECT_EQ(info->buildNumber, 19);
    EXPECT_EQ(info->releaseNotes, "Perbaikan kasir");
    EXPECT_EQ(info->downloadUrl, std::optional<QString>("https://example.test/setup.bin")); // windows entry ignored
    EXPECT_EQ(info->fileName, "setup.bin");
    EXPECT_TRUE(info->isUpdateAvailable);

    // One request in all: nothing else was fetched along with the offer, and the recorded request
    // is the check itself.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/api/v2/app/latest-version");
    EXPECT_EQ(r.queryValue("app"), std::optional<QString>("brevolan"));
    EXPECT_EQ(r.queryValue("platform"), std::optional<QString>("linux"));
    EXPECT_FALSE(r.hasHeader("Cookie"));
    EXPECT_FALSE(r.hasHeader("Authorization"));
}

TEST_F(UpdateTest, CheckDefaultsAndPlatformOverride) {
    // No "data": the defaults, not newer than 0.1.0-alpha+18.
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json({{"success", true}}));
    auto info = check();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "0.1.0");
    EXPECT_EQ(info->buildNumber, 0);
    EXPECT_EQ(info->releaseNotes, "Pembaruan stabilitas dan fitur Brevolan POS.");
    EXPECT_FALSE(info->downloadUrl);
    EXPECT_EQ(info->fileName, "brevolan-update");
    // The default 0.1.0 ties with the running 0.1.0-alpha on its three numbers, and the unknown
    // build 0 does not beat 18, so nothing is offered.
    EXPECT_FALSE(info->isUpdateAvailable);

    // Our platform's entry with only "file_name" changes only the file name; odd build numbers give 0.
    server.enqueue("GET", "/api/v2/app/latest-version",
                   FakeReply::json({{"data",
                                     {{"version", "0.2.0"},
                                      {"build_number", "12.5"},
                                      {"release_notes", ""},
                                      {"download_url", "https://example.test/a.bin"},
                                      {"platforms", {{"linux", {{"file_name", "brevolan-linux.bin"}}}}}}}}));
    info = check();
    ASSERT_TRUE(info);
    // "12.5" is not a whole number, so the build counts as unknown. The offer still stands further
    // down, because 0.2.0 beats 0.1.0 before builds are looked at.
    EXPECT_EQ(info->buildNumber, 0);
    // Empty notes that were sent stay empty. The standard sentence is used when the field is
    // missing.
    EXPECT_EQ(info->releaseNotes, "");
    EXPECT_EQ(info->downloadUrl, std::optional<QString>("https://example.test/a.bin"));
    EXPECT_EQ(info->fileName, "brevolan-linux.bin");
    EXPECT_TRUE(info->isUpdateAvailable);
}

TEST_F(UpdateTest, CheckFailuresGiveNoOfferWithOrWithoutTheLine) {
    // The two outcomes look alike to the caller, as both give no offer. What separates them is the
    // diagnostic line: malformed answers, declared failures and error statuses leave one, while an
    // empty answer or a success status other than 200 passes in silence.
    struct Case {
        const char *what;
        FakeReply reply;
        bool line;
    };
    // Rows that carry a version name 9.0.0, some with build 900, far above the running 0.1.0+18.
    // The rule on versions would accept them, so a missing offer must come from the status or the
    // failure flag.
    const Case cases[] = {
        {"our platform entry is a text", FakeReply::json({{"data", {{"platforms", {{"linux", "x"}}}}}}), true},
        {"platforms is a list", FakeReply::json({{"data", {{"platforms", Json::array()}}}}), true},
        {"data is a list", FakeReply::json({{"data", Json::array({1})}}), true},
        {"an offer beside success false",
         FakeReply::json({{"success", false}, {"data", {{"version", "9.0.0"}, {"build_number", 900}}}}), true},
        {"an offer whose data says failure",
         FakeReply::json({{"data", {{"status", "error"}, {"version", "9.0.0"}, {"build_number", 900}}}}), true},
        {"body is no JSON object", FakeReply::text("<html>oops</html>", 200, "text/html"), true},
        {"status 404", FakeReply::json({{"message", "not found"}}, 404), true},
        {"status 500", FakeReply::json({{"message", "boom"}}, 500), true},
        {"status 204", FakeReply::empty(204), false},
        {"status 200 without body", FakeReply::text("", 200), false},
        {"status 201", FakeReply::json({{"data", {{"version", "9.0.0"}}}}, 201), false},
    };
    for (const auto &c : cases) {
        server.enqueue("GET", "/api/v2/app/latest-version", c.reply);
        // Made anew in each round, so a line from an earlier case cannot satisfy or spoil the
        // check of this one.
        Lines lines;
        const auto info = check();
        const std::string out = lines.text();
        EXPECT_FALSE(info) << c.what;
        const std::string expected = "OTA check failed for " + server.baseUrl().toStdString() + ": ";
        if (c.line)
            EXPECT_NE(out.find(expected), std::string::npos) << c.what << ": " << out;
        else
            EXPECT_EQ(out.find("OTA check failed"), std::string::npos) << c.what << ": " << out;
    }
}

TEST_F(UpdateTest, CheckWithoutServerGivesNoOffer) {
    // The address is read while the server still runs and set again after the stop, so the check
    // goes to a port where nothing listens any more.
    const QString base = server.baseUrl();
    server.stop();
    ApiConstants::setBaseUrlForTesting(base);
    Lines lines;
    EXPECT_FALSE(check());
    EXPECT_NE(lines.text().find("OTA check failed for "), std::string::npos);
}

// The fake back-office's certificate, not trusted here, on a development host: the update check,
// the server client and its connection test all take it under the development policy and all
// refuse it without.
TEST_F(UpdateTest, CheckTakesCertificatesAsTheServerClientDoes) {
    // Three answers for three clients: the update check, a plain request and the connection test.
    // With the certificate accepted the server counts three requests. With it refused it counts
    // none, as the handshake fails before any HTTP is sent.
    server.on("GET", "/api/v2/app/latest-version", FakeReply::json({{"data", {{"version", "0.1.1"}}}}));
    server.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
    server.on("GET", "/api/v2/health", FakeReply::json(Json{{"success", true}}));
    // Clears the extra trusted certificates, so the development policy is the one thing that
    // decides whether the connection is taken.
    tls::setExtraCaCertificatesForTesting({});
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "development policy" : "strict");
        tls::setAcceptInvalidDevCertificatesForTesting(accept);
        // Both network clients start afresh after the policy changes. A connection or TLS state
        // kept from the round before could otherwise be reused and give that round's result.
        UpdateService::instance().resetNetworkForTesting();
        ApiService::resetNetworkForTesting();
        server.clearRequests();
        Lines lines;
        const auto info = check();
        const Json probe = awaitTask(ApiService::instance().get(ApiConstants::apiBase() + QStringLiteral("probe")));
        EXPECT_EQ(info.has_value(), accept);
        if (info) EXPECT_TRUE(info->isUpdateAvailable);
        EXPECT_EQ(probe == (Json{{"success", true}}), accept) << probe.dump();
        const Json ping = awaitTask(ApiService::instance().ping());
        EXPECT_EQ(json::textOf(ping, "status") == "success", accept) << ping.dump();
        // The diagnostic line must be there exactly when the certificate is refused: found equals
        // not accepted. A line in the accepted round fails the test as well.
        EXPECT_EQ(lines.text().find("SSL handshake failed") != std::string::npos, !accept) << lines.text();
        EXPECT_EQ(server.requestCount(), accept ? 3 : 0);
    }
}

TEST_F(UpdateTest, SilentServerEndsInAReceiveTimeOut) {
    // Just the second limit is shortened. The answer comes after 1500 ms, well beyond the 200 ms
    // allowed, so the result does not hang on small delays of a busy machine.
    UpdateService::instance().setTimeoutsForTesting(15000, 200);
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json({{"data", Json::object()}}).withDelay(1500));
    Lines lines;
    EXPECT_FALSE(check());
    EXPECT_NE(lines.text().find("OTA check failed for " + server.baseUrl().toStdString() + ": receive time-out"),
              std::string::npos)
        << lines.text();
}

// ---------------------------------------------------------------------------------------------
// Download

TEST_F(UpdateTest, DownloadStoresInstallerAndSignatureInAPrivateFolderWithProgress) {
    const QByteArray bytes = installerBytes();
    const QByteArray signature = key().sign(bytes);
    publish("setup.bin", bytes, signature);
    // Asking for the folder makes it if there is none, and the next download then uses the same
    // one. That is how the test can place an old file there and know the resulting path in
    // advance.
    const QString folder = UpdateService::instance().downloadFolderForTesting();
    ASSERT_FALSE(folder.isEmpty());
    // The group and other read and write bits are masked out and must come to nothing, so other
    // users of the machine can neither read the installer nor replace it between download and
    // start.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                 QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());
    // An earlier file of the same name is replaced.
    {
        QFile old(folder + "/setup.bin");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old installer");
    }

    std::vector<double> progress;
    const auto path = download(fileUrl("setup.bin"), "setup.bin", &progress);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, folder + "/setup.bin");
    EXPECT_EQ(readFile(*path), bytes);
    EXPECT_EQ(readFile(*path + ".sig"), signature);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    // Progress may repeat a value but must not go back, so a bar driven by it does not jump to the
    // left.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    const auto sigRequests = server.requestsTo("/files/setup.bin.sig");
    EXPECT_EQ(sigRequests.size(), 1);

    // The folder kept for the program's life was removed under it (a cleaner of the temporary
    // folder, another start clearing leftovers): the next download makes a new one.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const auto again = download(fileUrl("setup.bin"), "setup.bin");
    ASSERT_TRUE(again);
    // The path differs because the new folder gets a name of its own. The service has to notice
    // that the folder it remembered is gone instead of writing to the old path.
    EXPECT_NE(*again, folder + "/setup.bin");
    EXPECT_EQ(readFile(*again), bytes);
}

TEST_F(UpdateTest, DownloadRefusesUnsafeNamesAndPlainHttpWithoutAnyRequest) {
    const QByteArray bytes = installerBytes(1000);
    publish("setup.bin", bytes, key().sign(bytes));
    // The private folder lies directly in the temporary folder, so one step up from it leads to
    // this file. A leftover from an earlier run is removed first, since it would look like an
    // escape.
    const QString escape = QDir::tempPath() + "/brevolan-escape-test";
    QFile::remove(escape);
    struct Case {
        QString url;
        QString name;
    };
    // Each row has one thing wrong. The bad names come with a good address, and the bad addresses
    // with a good name, so a refusal can be put down to the part under test.
    const Case cases[] = {
        {fileUrl("setup.bin"), "../brevolan-escape-test"},
        {fileUrl("setup.bin"), "../../tmp/brevolan-escape-test"},
        {fileUrl("setup.bin"), ".."},
        {fileUrl("setup.bin"), ".bashrc"},
        {fileUrl("setup.bin"), "sub/setup.bin"},
        {fileUrl("setup.bin"), ""},
        {QString(fileUrl("setup.bin")).replace("https://", "http://"), "setup.bin"},
        {"ftp://127.0.0.1/setup.bin", "setup.bin"},
        {"not a url", "setup.bin"},
    };
    for (const auto &c : cases) {
        Lines lines;
        const auto path = download(c.url, c.name);
        const std::string out = lines.text();
        EXPECT_FALSE(path) << c.url.toStdString() << " " << c.name.toStdString();
        EXPECT_NE(out.find("Download error: "), std::string::npos) << out;
    }
    // No request at all shows that the name and the address are checked before the network is
    // used, not after the bytes have arrived.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(escape));
}

TEST_F(UpdateTest, DownloadFailsOnErrorStatusOrMissingSignature) {
    server.on("GET", "/files/gone.bin", FakeReply::json({{"message", "gone"}}, 404));
    server.on("GET", "/files/nosig.bin", FakeReply::text(installerBytes(100), 200, "application/octet-stream"));
    Lines lines;
    // A failed download leaves no private folder behind, with or without what it wrote.
    QString folder = UpdateService::instance().downloadFolderForTesting();
    EXPECT_FALSE(download(fileUrl("gone.bin"), "gone.bin"));
    EXPECT_NE(lines.text().find("Download error: HTTP status 404"), std::string::npos) << lines.text();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "after a refused status";
    folder = UpdateService::instance().downloadFolderForTesting();
    EXPECT_FALSE(download(fileUrl("nosig.bin"), "nosig.bin"));
    EXPECT_NE(lines.text().find("Download error: signature"), std::string::npos) << lines.text();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "after an installer without signature";

    // https only, also after a redirect.
    const QByteArray bytes = installerBytes(100);
    // The target of the redirect is a genuine installer with a good signature, so the one thing to
    // object to is the change from https to http.
    publish("setup.bin", bytes, key().sign(bytes));
    server.on("GET", "/files/moved.bin",
              FakeReply::redirect(QString(fileUrl("setup.bin")).replace("https://", "http://")));
    folder = UpdateService::instance().downloadFolderForTesting();
    EXPECT_FALSE(download(fileUrl("moved.bin"), "moved.bin"));
    // The redirect is turned down before it is followed: the target gets no request, rather than
    // one whose answer is thrown away.
    EXPECT_TRUE(server.requestsTo("/files/setup.bin").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// ---------------------------------------------------------------------------------------------
// Apply

TEST_F(UpdateTest, GoodSignatureStartsTheInstallerWithTheThreeArgumentsAndExitsZero) {
    const QByteArray bytes = installerBytes();
    publish("setup.bin", bytes, key().sign(bytes));
    const auto path = download(fileUrl("setup.bin"), "setup.bin");
    ASSERT_TRUE(path);
    EXPECT_TRUE(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered())));
    // Through the shell, so that a temporary folder mounted noexec does not stop it.
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "/bin/bash");
    // The path is passed in absolute form, so the installer is found whatever the working folder
    // of the started shell is. The fixed arguments follow it.
    EXPECT_EQ(launcher.started[0].arguments, QStringList{QFileInfo(*path).absoluteFilePath()} + kArgs);
    // An exit code is recorded when the service asks the program to end. After a successful
    // hand-over it must be 0; the failure tests below require that none was recorded.
    EXPECT_EQ(launcher.exitCode, std::optional<int>(0));
    EXPECT_TRUE(QFileInfo(*path).permissions() & QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(*path)) << "the started installer keeps its file";
    // The folder the installer will install into was found fit, and the check left nothing in it.
    const QDir versions(home.filePath("share/brevolan/versions"));
    EXPECT_TRUE(versions.exists());
    // Hidden entries are asked for explicitly, because QDir leaves them out by default and a
    // leftover probe file with a leading dot would go unseen.
    EXPECT_TRUE(versions.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << versions.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// The program ends only for an installer that can install this user's copy: where it could not
// (no room for the program and an eighth more beside it, a folder that cannot be made, a folder
// that keeps no file modes (FAT); a home mounted noexec is the release test's), the installer is
// not started, the program goes on and the line says what mends it: room freed, or the release's
// package installed by IT.
TEST_F(UpdateTest, InstallerThatCouldNotInstallHereIsNotStartedAndTheProgramGoesOn) {
    // A plain file stands where a folder would have to be made. That fails for root as well, while
    // a folder without write permission would not stop a test run as root.
    QFile blocking(home.filePath("file"));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    // A program that fits the home's free room, but not with its eighth beside it.
    const qint64 free = QStorageInfo(home.path()).bytesAvailable();
    ASSERT_GT(free, 16);
    // With 1600 bytes free this gives 1500, which fits, but 1500 and its eighth of 187 make 1687,
    // which does not. The gap on both sides leaves some slack if other programs use or free disk
    // space during the test.
    const qint64 tight = free - free / 16;
    // Large enough to exceed an ordinary disk, yet with its eighth added it is 1124999999999998,
    // which still fits a 64-bit number. The sum in the table therefore does not overflow.
    const qint64 huge = 999999999999999;
    struct Case {
        const char *what;
        QByteArray header;
        QString userCopyFolder; // empty: the fixture's
        InstallBlocker::Kind kind;
        qint64 needed; // NoRoom: the bytes asked for
        const char *says;
        const char *remedy;
        bool modesRefused = false; // the folder keeps no file modes
    };
    // The first row has a comment after the number on the UNPACKED_SIZE line, and the size must
    // still be read. The rows give the start of the diagnostic line and a later part of it, as the
    // folder and the figures between them differ by machine.
    const Case cases[] = {
        {"more than the disk holds, as the packaging writes it",
         "UNPACKED_SIZE=999999999999999                # the bytes the program takes once unpacked\n", {},
         InstallBlocker::Kind::NoRoom, huge + huge / 8, "not enough room in ", " MB there and try again"},
        {"room for the program but not for the eighth beside it", "UNPACKED_SIZE=" + QByteArray::number(tight) + "\n", {},
         InstallBlocker::Kind::NoRoom, tight + tight / 8, "not enough room in ", " MB there and try again"},
        {"a folder that cannot be made", "UNPACKED_SIZE=1000\n", home.filePath("file/brevolan"),
         InstallBlocker::Kind::NotWritable, 0, "cannot write into ",
         "; updates on this machine come through the Brevolan package: as root, in the folder of the release, run apt "
         "install ./brevolan_0.1.1~rc+19_amd64.deb"},
        {"a folder that keeps no file modes", "UNPACKED_SIZE=1000\n", {}, InstallBlocker::Kind::CannotRun, 0,
         "programs cannot be installed in ", "/versions: its file system keeps no file modes (FAT?): Function not implemented; "
         "updates on this machine come through the Brevolan package", true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("b-%1.bin").arg(n++);
        const QByteArray bytes = installerBytes(1000, "0.1.1-rc+19", c.header);
        publish(name, bytes, key().sign(bytes));
        if (!c.userCopyFolder.isEmpty()) UpdateService::instance().setUserCopyFolderForTesting(c.userCopyFolder);
        const auto path = download(fileUrl(name), name);
        ASSERT_TRUE(path);
        Lines lines;
        std::optional<InstallBlocker> blocked;
        // Set just around the apply step, so the download before it can still make its private
        // folder and files. The step is checked with EXPECT and not ASSERT: an early return would
        // leave file modes refused for the tests that follow.
        g_fileModesRefused = c.modesRefused;
        EXPECT_FALSE(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered("0.1.1-rc"), &blocked)));
        g_fileModesRefused = false;
        EXPECT_TRUE(launcher.started.empty());
        EXPECT_FALSE(launcher.exitCode);
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->kind, c.kind);
        if (c.kind == InstallBlocker::Kind::NoRoom) EXPECT_EQ(blocked->neededBytes, c.needed);
        // The hyphen of 0.1.1-rc becomes a tilde in the package name. Debian sorts a tilde before
        // the plain version, so the candidate 0.1.1~rc counts as older than 0.1.1.
        EXPECT_EQ(blocked->package, "brevolan_0.1.1~rc+19_amd64.deb");
        const std::string out = lines.text();
        EXPECT_NE(out.find(std::string("Failed to apply update: ") + c.says), std::string::npos) << out;
        EXPECT_NE(out.find(c.remedy), std::string::npos) << out;
        EXPECT_FALSE(QFileInfo(*path).absoluteDir().exists()) << "the installer is not kept";
        // The folders made for the check went with it.
        EXPECT_FALSE(QFileInfo::exists(home.filePath("share"))) << QDir(home.path()).entryList().join(' ').toStdString();
        // One row points the service at the blocked folder. It is put back here, so the next row
        // starts from the fixture's folder again.
        UpdateService::instance().setUserCopyFolderForTesting(home.filePath("share/brevolan"));
    }
    // Both figures are rounded up: 5 MB and one byte show as 6 MB. The amount to free comes from
    // the bytes, not from the rounded figures: 9 MB less 5 MB and a byte is just under 4 MB, shown
    // as 4. Taking 6 from 9 would ask for too little.
    const InstallBlocker full{InstallBlocker::Kind::NoRoom, "/h/v", {}, 5 * 1024 * 1024 + 1, 9 * 1024 * 1024, {}};
    EXPECT_EQ(full.text(), "not enough room in /h/v: 6 MB free, 9 MB needed");
    EXPECT_EQ(full.remedy(), "free 4 MB there and try again");
}

TEST_F(UpdateTest, RefusedSignaturesNeverStartTheInstaller) {
    const QByteArray bytes = installerBytes();
    const SigningKey stranger;
    struct Case {
        const char *what;
        QByteArray signature;
        std::optional<QByteArray> publisherKey; // nullopt: the fixture's key
    };
    // In four rows the signature is at fault. In the last two the signature is good and the
    // publisher key cannot be used, which must end in the same refusal instead of skipping the
    // check.
    const Case cases[] = {
        {"signature over other bytes", key().sign(bytes + "x"), std::nullopt},
        {"signature by another key", stranger.sign(bytes), std::nullopt},
        {"garbage signature", QByteArray("not a signature"), std::nullopt},
        {"empty signature", QByteArray(), std::nullopt},
        {"no publisher key in the build", key().sign(bytes), QByteArray()},
        {"unreadable publisher key", key().sign(bytes), QByteArray("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("setup-%1.bin").arg(n++);
        publish(name, bytes, c.signature);
        // Set in each round, since a row before may have put another key in place and the fixture
        // sets its own just once per test.
        UpdateService::instance().setPublicKeyPemForTesting(c.publisherKey ? *c.publisherKey : key().publicPem());
        // The download succeeds in each row: it needs a signature file to be there, but does not
        // judge it. Judging it is the work of applyUpdate().
        const auto path = download(fileUrl(name), name);
        ASSERT_TRUE(path) << c.what;
        Lines lines;
        EXPECT_FALSE(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered()))) << c.what;
        const std::string out = lines.text();
        EXPECT_NE(out.find("Failed to apply update: "), std::string::npos) << c.what << ": " << out;
        EXPECT_TRUE(launcher.started.empty()) << c.what;
        EXPECT_FALSE(launcher.exitCode) << c.what;
        EXPECT_FALSE(QFileInfo(*path).absoluteDir().exists()) << c.what << ": the refused installer is not kept";
    }
}

// The version is bound to what is signed: a genuine installer offered as another build, or one
// that is not newer than the running 0.1.0-alpha+18, is never started.
TEST_F(UpdateTest, InstallerMustCarryTheOfferedBuildNewerThanTheRunningOne) {
    struct Case {
        const char *what;
        QByteArray installer;
        UpdateInfo offer;
        const char *refusal; // nullptr: started
    };
    const QByteArray older = installerBytes(1000, "0.1.0-alpha+17");
    // Each installer here is properly signed, so a refusal comes from its version. It is compared
    // with the offer first and with the running program second: 0.1.0-alpha+17 offered as build 50
    // fails the first comparison, and offered as itself passes it and fails the second.
    const Case cases[] = {
        {"the offered build", installerBytes(1000), offered(), nullptr},
        {"the offered version written otherwise", installerBytes(1000), offered("v0.1.1-rc"), nullptr},
        {"an older signed build offered as a newer one", older, offered("0.1.0", 50),
         "the installer is 0.1.0-alpha+17, not the offered 0.1.0 (build 50)"},
        {"the offered build number with another version", installerBytes(1000), offered("0.2.0", 19),
         "the installer is 0.1.1+19, not the offered 0.2.0 (build 19)"},
        {"an older build offered as itself", older, offered("0.1.0", 17),
         "the installer's 0.1.0-alpha+17 is not newer than the running 0.1.0-alpha+18"},
        {"the running build", installerBytes(1000, "0.1.0-alpha+18"), offered("0.1.0-alpha", 18),
         "is not newer than the running"},
        {"no version line", QByteArray("#!/bin/bash\nexit 0\n# The archive follows this line.\n") + QByteArray(1000, 'x'), offered(),
         "the installer carries no version of this program"},
        {"a version line that is not one", QByteArray("#!/bin/bash\nVERSION='0.1.1+19' # x\n"), offered(),
         "carries no version"},
        {"not a shell script", QByteArray("\x7f" "ELF\nVERSION='0.1.1+19'\n"), offered(), "carries no version"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString name = QStringLiteral("v-%1.bin").arg(n++);
        publish(name, c.installer, key().sign(c.installer));
        const auto path = download(fileUrl(name), name);
        ASSERT_TRUE(path) << c.what;
        // The launcher belongs to the fixture and keeps its record through the loop. Without the
        // reset, a start from an earlier row would count for this one.
        launcher.started.clear();
        launcher.exitCode.reset();
        Lines lines;
        const bool started = QCoro::waitFor(UpdateService::instance().applyUpdate(*path, c.offer));
        EXPECT_EQ(started, c.refusal == nullptr) << c.what << ": " << lines.text();
        EXPECT_EQ(launcher.started.size(), c.refusal ? 0u : 1u) << c.what;
        if (c.refusal) {
            EXPECT_NE(lines.text().find(std::string("Failed to apply update: ")), std::string::npos) << c.what;
            EXPECT_NE(lines.text().find(c.refusal), std::string::npos) << c.what << ": " << lines.text();
            EXPECT_FALSE(launcher.exitCode) << c.what;
            EXPECT_FALSE(QFileInfo(*path).absoluteDir().exists()) << c.what << ": the refused installer is not kept";
        }
    }
}

// A machine held at the package's version is offered nothing, whatever the back-office offers.
TEST_F(UpdateTest, HeldMachineIsOfferedNoUpdate) {
    QTemporaryDir etc;
    ASSERT_TRUE(etc.isValid());
    const QString hold = etc.filePath("hold");
    UpdateService::instance().setHoldFileForTesting(hold);
    server.on("GET", "/api/v2/app/latest-version", FakeReply::json({{"data", {{"version", "0.1.1"}, {"build_number", 19}}}}));
    // Checked once without the hold file, to show that the same answer is an update on this
    // machine and that the file alone makes the difference.
    const auto free = check();
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->isUpdateAvailable);

    // The file is created and closed without content: its presence is what holds the machine.
    ASSERT_TRUE(QFile(hold).open(QIODevice::WriteOnly));
    Lines lines;
    const auto held = check();
    // Put back before the assertions. TearDown does not reset the hold file, so an assertion that
    // returned early would leave later tests on a held machine.
    UpdateService::instance().setHoldFileForTesting(std::nullopt);
    ASSERT_TRUE(held);
    // The offer is still read and returned in full. Holding clears just the flag that says an
    // update is available, so a caller has to look at the flag and not at whether an offer came.
    EXPECT_EQ(held->buildNumber, 19);
    EXPECT_FALSE(held->isUpdateAvailable);
    EXPECT_NE(lines.text().find("Update to build 19 not offered: updates are held on this machine (" + hold.toStdString()),
              std::string::npos)
        << lines.text();
}

TEST_F(UpdateTest, InstallerThatCannotStartIsAFailureAndTheProgramGoesOn) {
    const QByteArray bytes = installerBytes(2000);
    publish("setup.bin", bytes, key().sign(bytes));
    const auto path = download(fileUrl("setup.bin"), "setup.bin");
    ASSERT_TRUE(path);
    // The start itself fails here, after the signature and version checks have passed. The service
    // must not ask the program to end, and it removes the download as it does after a refusal.
    launcher.failStart = true;
    Lines lines;
    EXPECT_FALSE(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered())));
    EXPECT_NE(lines.text().find("Failed to apply update: "), std::string::npos);
    EXPECT_FALSE(launcher.exitCode);
    EXPECT_FALSE(QFileInfo(*path).absoluteDir().exists());
}

// The program ends only once the installer has taken the update over: one that ends before
// (killed in its first moments, or refusing), or does not answer within the wait (stopped),
// leaves the program running, with the line that says which.
TEST_F(UpdateTest, InstallerThatEndsBeforeTakingTheUpdateOverLeavesTheProgramRunning) {
    enum class Installer { TakesOver, Ends, NeverAnswers };
    const struct {
        const char *what;
        Installer installer;
        const char *line; // nullptr: the program ends
    } cases[] = {
        {"taken over", Installer::TakesOver, nullptr},
        {"ended before", Installer::Ends, "Failed to apply update: the installer ended before it took the update over (its log: "},
        {"stopped", Installer::NeverAnswers,
         "Failed to apply update: the installer did not answer within 0.3 s: it has not taken the update over (its log: "},
    };
    // 300 ms here is the "0.3 s" in the expected line above. Changing one means changing the
    // other.
    UpdateService::instance().setHandOverWaitForTesting(300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = installerBytes(2000);
        publish("setup.bin", bytes, key().sign(bytes));
        const auto path = download(fileUrl("setup.bin"), "setup.bin");
        ASSERT_TRUE(path);
        launcher.started.clear();
        launcher.exitCode.reset();
        // Both switches are set in each round, so those of the round before are cleared. With
        // neither set the launcher plays an installer that takes the update over.
        launcher.endsBeforeTakingOver = c.installer == Installer::Ends;
        launcher.neverAnswers = c.installer == Installer::NeverAnswers;
        Lines lines;
        const bool takesOver = c.line == nullptr;
        EXPECT_EQ(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered())), takesOver);
        // The installer was started in each of the three cases. A successful start is not enough
        // to end the program: the answer after it decides.
        EXPECT_EQ(launcher.started.size(), 1u);
        EXPECT_EQ(launcher.exitCode, takesOver ? std::optional<int>(0) : std::nullopt);
        if (c.line) EXPECT_NE(lines.text().find(c.line), std::string::npos) << lines.text();
        else EXPECT_EQ(lines.text().find("Failed to apply update"), std::string::npos) << lines.text();
        // Left behind only for a running installer: a stopped one that goes on finds its download gone.
        EXPECT_EQ(QFileInfo::exists(*path), takesOver);
        // The marker stands beside the installer and is there just after a hand-over. In the
        // failed cases it goes with the download folder.
        EXPECT_EQ(QFileInfo::exists(UpdateService::takenOverMarker(*path)), takesOver);
    }
}

// At its next start the program clears what a killed update left in the temporary folder: this
// user's brevolan-update-* folders that no process works in, never through a link, never another
// user's, never one holding more than an update puts there, never its own.
TEST_F(UpdateTest, NextStartClearsWhatAnEarlierUpdateLeftAndNothingElse) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Qt reads TMPDIR for its temporary folder, so the clearing works on this test's folder and
    // leaves the machine's real one alone. The variable belongs to the whole process and is put
    // back at the end.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // A failed download drops the private folder an earlier test kept: this one's is made here.
    EXPECT_FALSE(download(fileUrl("gone.bin"), "gone.bin"));
    const QString own = UpdateService::instance().downloadFolderForTesting();
    ASSERT_TRUE(own.startsWith(temp.path())) << own.toStdString();
    const QString elsewhere = temp.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile(elsewhere + "/keep").open(QIODevice::WriteOnly));
    // Giving a folder to another user takes root. Run as an ordinary user, the row for another
    // owner keeps its folder under this user, and then the folder is rightly cleared, which is why
    // its expected value is !root.
    const bool root = ::geteuid() == 0;

    struct Case {
        const char *name;
        std::function<bool(const QString &)> make; // lays out the folder
        bool cleared;
    };
    // Lives outside the table, so the file stays open while the folders are cleared. That open
    // handle is what makes the in-use row a folder some process works in.
    QFile open;
    const auto withInstaller = [](const QString &dir) {
        return QDir().mkpath(dir) && QFile(dir + "/brevolan-setup.bin").open(QIODevice::WriteOnly) &&
               QFile(dir + "/brevolan-setup.bin.sig").open(QIODevice::WriteOnly);
    };
    // The folders to be cleared have six characters after the prefix, as a temporary folder made
    // from such a template has. "abc" is too short and is left alone even though its content
    // matches. The others left alone differ in one respect each: an open file, a link, a subfolder
    // or another owner.
    const std::vector<Case> cases = {
        {"brevolan-update-aB3dE9", withInstaller, true},
        {"brevolan-update-empty1", [](const QString &dir) { return QDir().mkpath(dir); }, true},
        {"brevolan-update-inUse1", [&](const QString &dir) {
             open.setFileName(dir + "/brevolan-setup.bin");
             return withInstaller(dir) && open.open(QIODevice::ReadOnly);
         }, false},
        {"brevolan-update-link01", [&](const QString &dir) { return QFile::link(elsewhere, dir); }, false},
        {"brevolan-update-nested", [&](const QString &dir) { return withInstaller(dir) && QDir().mkpath(dir + "/more"); }, false},
        {"brevolan-update-abc", withInstaller, false},
        {"brevolan-update-other1", [&](const QString &dir) {
             return withInstaller(dir) && (!root || ::chown(QFile::encodeName(dir).constData(), 65534, 65534) == 0);
         }, !root},
    };
    for (const Case &c : cases) ASSERT_TRUE(c.make(temp.filePath(c.name))) << c.name;

    Lines lines;
    const QStringList cleared = UpdateService::instance().clearEarlierDownloads();
    for (const Case &c : cases) {
        const QFileInfo info(temp.filePath(c.name));
        // exists() follows a link to its target, so it alone would report a dangling link as gone.
        // The link counts as cleared when the link itself is no longer there.
        EXPECT_EQ(!info.exists() && !info.isSymLink(), c.cleared) << c.name;
        // The returned paths are canonical. The temporary folder may itself be reached through a
        // link, and then the plain path would not match.
        EXPECT_EQ(cleared.contains(QDir(temp.path()).canonicalPath() + "/" + c.name), c.cleared) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/keep"));
    EXPECT_NE(lines.text().find("Removed what earlier updates left: "), std::string::npos) << lines.text();
    open.close();
    // Once nothing works in it any more, the next start clears it too.
    EXPECT_EQ(UpdateService::instance().clearEarlierDownloads(),
              QStringList{QDir(temp.path()).canonicalPath() + "/brevolan-update-inUse1"});

    // A failed download takes the private folder made here with it.
    EXPECT_FALSE(download(fileUrl("gone.bin"), "gone.bin"));
    EXPECT_FALSE(QFileInfo::exists(own));
    // qgetenv gives a null array when the variable was not set. In that case it is removed again,
    // as setting it to an empty text would leave another environment behind.
    if (savedTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", savedTmp);
}

// The documented publishing recipe: `openssl dgst -sha256 -sign key.pem -out file.sig file`.
TEST_F(UpdateTest, SignatureMadeWithTheOpensslToolIsAccepted) {
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty()) GTEST_SKIP() << "openssl tool not installed";
    // An RSA key here, while the fixture signs with an EC key, so the service's check is exercised
    // with both kinds and has to take the algorithm from the key.
    const SigningKey rsa(true);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QByteArray bytes = installerBytes();
    auto writeFile = [](const QString &p, const QByteArray &b) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    };
    ASSERT_TRUE(writeFile(work.filePath("key.pem"), rsa.privatePem()));
    ASSERT_TRUE(writeFile(work.filePath("setup.bin"), bytes));
    QProcess p;
    p.start(openssl, {"dgst", "-sha256", "-sign", work.filePath("key.pem"), "-out", work.filePath("setup.bin.sig"),
                      work.filePath("setup.bin")});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    publish("setup.bin", bytes, readFile(work.filePath("setup.bin.sig")));
    // Replaces the fixture's key for this test, as the tool signed with the RSA key. TearDown
    // takes it out again.
    UpdateService::instance().setPublicKeyPemForTesting(rsa.publicPem());
    const auto path = download(fileUrl("setup.bin"), "setup.bin");
    ASSERT_TRUE(path);
    EXPECT_TRUE(QCoro::waitFor(UpdateService::instance().applyUpdate(*path, offered())));
    EXPECT_EQ(launcher.started.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Dialog

TEST(UpdateDialogText, OfferLine) {
    // The text puts a "v" before the version unless it has one: 0.1.1 becomes v0.1.1 and v2.0
    // stays as it is. Build 0 means unknown, so the part in brackets is left out.
    UpdateInfo info;
    info.version = "0.1.1";
    info.buildNumber = 19;
    EXPECT_EQ(AppUpdateDialog::offerText(info), "Versi baru v0.1.1 (Build 19) telah tersedia!");
    info.version = "v2.0";
    info.buildNumber = 0;
    EXPECT_EQ(AppUpdateDialog::offerText(info), "Versi baru v2.0 telah tersedia!");
}

TEST(UpdateDialogLayout, NotesBoxAndButtonFollowTheOffer) {
    UpdateInfo info;
    info.version = "0.1.1";
    info.buildNumber = 19;
    info.fileName = "brevolan-update";
    {
        // The inner block destroys the first dialog before the second one is made. The widgets are
        // found by object name, so renaming one in the dialog breaks these lookups at run time and
        // not when compiling.
        AppUpdateDialog dialog(info);
        EXPECT_EQ(dialog.findChild<QScrollArea *>("updateReleaseNotes"), nullptr);
        EXPECT_FALSE(dialog.findChild<QPushButton *>("updateNowButton")->isEnabled()); // no download URL
        EXPECT_EQ(dialog.findChild<QLabel *>("updateStatusText")->text(), "Versi baru v0.1.1 (Build 19) telah tersedia!");
        EXPECT_EQ(dialog.findChild<QLabel *>("updateTitle")->text(), "Pembaruan Tersedia");
        EXPECT_EQ(dialog.findChild<QPushButton *>("updateLaterButton")->text(), "Nanti Saja");
    }
    info.releaseNotes = "Perbaikan";
    info.downloadUrl = "https://example.test/a.bin";
    AppUpdateDialog dialog(info);
    ASSERT_NE(dialog.findChild<QScrollArea *>("updateReleaseNotes"), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel *>("updateReleaseNotesText")->text(), "Perbaikan");
    EXPECT_TRUE(dialog.findChild<QPushButton *>("updateNowButton")->isEnabled());
    EXPECT_EQ(dialog.findChild<QPushButton *>("updateNowButton")->text(), "Perbarui Sekarang");
}

class UpdateDialogTest : public UpdateTest {
protected:
    // Unlike offered(), this fills in the address, the file name and the notes, so the dialog can
    // fetch the installer itself and shows its notes box.
    UpdateInfo offer(const QString &name) {
        UpdateInfo info;
        info.version = "0.1.1";
        info.buildNumber = 19;
        info.releaseNotes = "Perbaikan";
        info.downloadUrl = fileUrl(name);
        info.fileName = name;
        info.isUpdateAvailable = true;
        return info;
    }
};

TEST_F(UpdateDialogTest, UpdateNowDownloadsVerifiesAndStartsTheInstaller) {
    const QByteArray bytes = installerBytes();
    publish("setup.bin", bytes, key().sign(bytes));
    AppUpdateDialog dialog(offer("setup.bin"));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
    // The click runs the handler up to its first wait before it returns, so the dialog must
    // already be in its downloading state here, before a reply has come in.
    EXPECT_TRUE(dialog.isDownloading());
    EXPECT_EQ(dialog.statusText(), "Mengunduh pembaruan...");
    EXPECT_FALSE(dialog.findChild<QPushButton *>("updateNowButton")->isVisible());
    dialog.reject(); // cannot be closed while downloading
    EXPECT_TRUE(dialog.isVisible());
    // The exit request is the last step of a successful update, so waiting for it covers download,
    // checks and hand-over together. The limit of ten seconds ends the wait if the chain stops
    // earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.exitCode.has_value(); }, 10000));
    EXPECT_EQ(launcher.exitCode, std::optional<int>(0));
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "/bin/bash");
    EXPECT_EQ(launcher.started[0].arguments.mid(1), kArgs);
    EXPECT_DOUBLE_EQ(dialog.progress(), 1.0);
}

TEST_F(UpdateDialogTest, FailedDownloadKeepsTheDialogOpenWithTheActions) {
    server.on("GET", "/files/setup.bin", FakeReply::json({{"message", "gone"}}, 404));
    AppUpdateDialog dialog(offer("setup.bin"));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isDownloading(); }, 10000));
    EXPECT_TRUE(dialog.isVisible());
    // The whole text is compared, so a plain 404 adds no reason below the sentence. A certificate
    // refused for its dates does add one, as a later test shows.
    EXPECT_EQ(dialog.findChild<QLabel *>("updateStatusText")->text(), "Gagal mengunduh pembaruan. Silakan coba lagi.");
    EXPECT_TRUE(dialog.findChild<QPushButton *>("updateNowButton")->isVisible());
    EXPECT_TRUE(dialog.findChild<QPushButton *>("updateLaterButton")->isVisible());
    EXPECT_TRUE(launcher.started.empty());
}

// A computer whose clock is far behind (or ahead) refuses every server's certificate for its
// dates: what each request then shows says so beside the certificate text, with the computer's
// date and the ask to check it (the server client and its connection test, the update's check
// and the dialog's download).
TEST_F(UpdateDialogTest, ACertificateRefusedForItsDatesNamesTheComputersDate) {
    // The days count from the present. 365 to 730 is a certificate that begins in a year, as a
    // computer with a slow clock sees a current one; -730 to -365 ended a year ago, as a fast
    // clock sees it.
    const struct {
        const char *what;
        long fromDays, toDays;
    } cases[] = {{"not yet valid", 365, 730}, {"expired", -730, -365}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir certificates;
        ASSERT_TRUE(writeDatedCertificate(certificates.path(), c.fromDays, c.toDays));
        FakeBackOffice dated;
        ASSERT_TRUE(dated.start(0, certificates.path()));
        dated.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
        ApiConstants::setBaseUrlForTesting(dated.baseUrl());
        // The certificate is trusted here and the development policy is off. That leaves its dates
        // as the reason for refusal, which is the case the message is about.
        tls::setExtraCaCertificatesForTesting({dated.certificate()});
        tls::setAcceptInvalidDevCertificatesForTesting(false);
        ApiService::resetNetworkForTesting();
        UpdateService::instance().resetNetworkForTesting();

        // Cut to the first eleven characters, so the time of day is not compared and a minute
        // passing before the requests does not fail the test.
        const QString said = tls::localOrGenericSslMessage() + " Tanggal komputer ini " +
                             Formatters::dateTime(QDateTime::currentDateTime()).left(11);
        const QString ask = "di luar masa berlaku sertifikat server: periksa tanggal dan jam komputer ini.";
        const QString request = json::textOf(awaitTask(ApiService::instance().get(ApiConstants::apiBase() + "probe")), "message");
        const QString ping = json::textOf(awaitTask(ApiService::instance().ping()), "message");
        EXPECT_FALSE(check());
        // The check itself returns no offer and no reason. The words for the user are read from
        // the service afterwards, and belong to the check that just failed.
        const QString checked = UpdateService::instance().failureForUser();
        for (const QString &text : {request, ping, checked}) {
            EXPECT_TRUE(text.startsWith(said)) << text.toStdString();
            EXPECT_TRUE(text.endsWith(ask)) << text.toStdString();
        }

        UpdateInfo info = offer("setup.bin");
        info.downloadUrl = dated.baseUrl() + "files/setup.bin";
        AppUpdateDialog dialog(info);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isDownloading(); }, 10000));
        const QString shown = dialog.findChild<QLabel *>("updateStatusText")->text();
        // The general sentence comes first, then a blank line and the reason, in the same words
        // the other requests gave.
        EXPECT_TRUE(shown.startsWith("Gagal mengunduh pembaruan. Silakan coba lagi.\n\n" + said)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(ask)) << shown.toStdString();
        EXPECT_TRUE(dated.requests().isEmpty());
    }
}

TEST_F(UpdateDialogTest, RefusedSignatureClosesTheDialogAndTheProgramKeepsRunning) {
    const QByteArray bytes = installerBytes();
    // The signature is genuine but made over other bytes, so the download goes through and the
    // refusal comes at the apply step.
    publish("setup.bin", bytes, key().sign("something else"));
    const QString folder = UpdateService::instance().downloadFolderForTesting(); // the download's folder
    AppUpdateDialog dialog(offer("setup.bin"));
    // Connected before the click, so the signal is counted even if the dialog closes while the
    // test is waiting.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    Lines lines;
    QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
    const bool closed = QTest::qWaitFor([&] { return finished.count() > 0; }, 10000);
    const std::string out = lines.text();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(out.find("Failed to apply update: "), std::string::npos);
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(launcher.exitCode);
    // The refused installer is not left in the temporary folder.
    EXPECT_FALSE(QFileInfo::exists(folder + "/setup.bin"));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A full home: the dialog stays, says how much room to free, and "Perbarui Sekarang" tries again.
TEST_F(UpdateDialogTest, InstallThatFoundNoRoomKeepsTheDialogOpenSayingHowMuchToFree) {
    // The size is far beyond the free room, so the signed installer passes its checks and is then
    // stopped by the check of the folder.
    const QByteArray bytes = installerBytes(1000, "0.1.1+19", "UNPACKED_SIZE=999999999999999\n");
    publish("setup.bin", bytes, key().sign(bytes));
    AppUpdateDialog dialog(offer("setup.bin"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
    // The end of the downloading state is the signal to wait for, since this outcome neither
    // closes the dialog nor asks the program to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isDownloading(); }, 10000));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(launcher.exitCode);
    const QString shown = dialog.findChild<QLabel *>("updateStatusText")->text();
    EXPECT_TRUE(shown.startsWith("Pembaruan tidak dapat dipasang di komputer ini: ruang di ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Brevolan tetap berjalan.\n\nKosongkan sedikitnya ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" MB di disk folder itu (atau minta IT), lalu tekan \"Perbarui Sekarang\" lagi."))
        << shown.toStdString();
    // More room is what helps here, so the command for installing the package, shown for the other
    // reasons, must not appear.
    EXPECT_FALSE(shown.contains("apt install")) << shown.toStdString();
    // Once room is freed it can be tried again; "Nanti Saja" closes the dialog.
    EXPECT_TRUE(dialog.findChild<QPushButton *>("updateNowButton")->isEnabled());
    QTest::mouseClick(dialog.findChild<QPushButton *>("updateLaterButton"), Qt::LeftButton);
    // Just one finish in all, and it comes from this click: the failed install did not close the
    // dialog by itself.
    EXPECT_EQ(finished.count(), 1);
}

// A folder that cannot take the update refuses it before a byte is fetched, with the same words.
// The command IT runs names the package from the offer only when the offer's words are a
// release's; otherwise the refusal comes after the download, from the signed installer's version.
TEST_F(UpdateDialogTest, FolderThatCannotTakeTheUpdateRefusesItBeforeTheDownload) {
    QFile blocking(home.filePath("file"));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    UpdateService::instance().setUserCopyFolderForTesting(home.filePath("file/brevolan"));
    const QByteArray bytes = installerBytes();
    publish("setup.bin", bytes, key().sign(bytes));
    // The first two offers give a usable package name: the hyphen turns into a tilde, and a
    // leading v is dropped. The third has shell words after the version. They must not reach a
    // command someone runs as root, so the name is taken from the signed installer, which takes a
    // download.
    const struct {
        const char *version;
        bool downloads;
        const char *package;
    } cases[] = {
        {"0.1.1-rc", false, "brevolan_0.1.1~rc+19_amd64.deb"},
        {"v0.1.1", false, "brevolan_0.1.1+19_amd64.deb"},
        {"0.1.1 && rm -rf ~", true, "brevolan_0.1.1+19_amd64.deb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // The server keeps its record through the loop, so it is emptied to count the downloads of
        // this row alone.
        server.clearRequests();
        UpdateInfo info = offer("setup.bin");
        info.version = QString::fromUtf8(c.version);
        AppUpdateDialog dialog(info);
        dialog.show();
        Lines lines;
        QTest::mouseClick(dialog.findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isDownloading(); }, 10000));
        EXPECT_EQ(server.requestsTo("/files/setup.bin").size(), c.downloads ? 1 : 0);
        EXPECT_TRUE(launcher.started.empty());
        EXPECT_TRUE(dialog.isVisible());
        const QString shown = dialog.findChild<QLabel *>("updateStatusText")->text();
        EXPECT_TRUE(shown.startsWith("Pembaruan tidak dapat dipasang di komputer ini: folder " + home.filePath("file/brevolan/versions") +
                                     " tidak dapat ditulisi ("))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("sebagai root di folder rilis:\napt install ./") + c.package)) << shown.toStdString();
        // Another try would meet the same folder, so the button is off. When room is short it
        // stays on, because the user can free some and try again.
        EXPECT_FALSE(dialog.findChild<QPushButton *>("updateNowButton")->isEnabled());
        // The start of the line tells where the refusal came: before the download for an offer
        // that names its package, at the apply step for one that does not.
        const std::string line = std::string(c.downloads ? "Failed to apply update: " : "Update not downloaded: ") + "cannot write into ";
        EXPECT_NE(lines.text().find(line), std::string::npos) << lines.text();
    }
}

TEST(UpdateDialogText, WhyAnInstallCouldNotFinishHere) {
    const QString apt = QStringLiteral("Minta IT menjalankan, sebagai root di folder rilis:\napt install ./brevolan_0.1.1+19_amd64.deb");
    const struct {
        // CannotRun covers two causes, told apart by the system's error text: without one the
        // folder is mounted noexec, with one the file system keeps no modes. The other reasons put
        // the error or the two sizes into the sentence.
        InstallBlocker blocker;
        const char *why;
        QString remedy;
    } cases[] = {
        {{InstallBlocker::Kind::CannotRun, "/home/k/.local/share/brevolan/versions", {}, 0, 0, {}},
         "tidak mengizinkan program dijalankan (noexec)", apt},
        {{InstallBlocker::Kind::CannotRun, "/media/k/.local/share/brevolan/versions", "Function not implemented", 0, 0, {}},
         "tidak menyimpan mode berkas (FAT?), jadi program tidak dapat dipasang di sana (Function not implemented)", apt},
        {{InstallBlocker::Kind::NotWritable, "/home/k/v", "Read-only file system", 0, 0, {}},
         "tidak dapat ditulisi (Read-only file system)", apt},
        // A full folder is mended by freeing room, not by the package.
        {{InstallBlocker::Kind::NoRoom, "/home/k/v", {}, 5 * 1024 * 1024 + 1, 9 * 1024 * 1024, {}}, "(sisa 6 MB, perlu 9 MB)",
         QStringLiteral("Kosongkan sedikitnya 4 MB di disk folder itu (atau minta IT), lalu tekan \"Perbarui Sekarang\" lagi.")},
    };
    // Taken by value, because the package name is filled in here for all rows, including the one
    // for a full folder, whose text must not offer it.
    for (auto c : cases) {
        c.blocker.package = "brevolan_0.1.1+19_amd64.deb";
        const QString text = AppUpdateDialog::blockedText(c.blocker);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.why) + ". Brevolan tetap berjalan.\n\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.blocker.folder)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.remedy)) << text.toStdString();
    }
}

// The refusal shows all its words: the label is as tall as its text at its width, and lies
// within the dialog, which lies within a 1024x768 screen, in either theme, for every reason;
// only on a screen too short for it does the text scroll, the buttons staying in view.
TEST(UpdateDialogLayout, RefusalShowsItsWholeText) {
    const test_support::AppLookGuard look;
    // Puts a given screen area in place and takes it away at the end of its scope. An assertion
    // that returns early therefore leaves no false screen size for later tests.
    struct Screen {
        explicit Screen(QRect area) { ui::setAvailableGeometryForTesting(area); }
        ~Screen() { ui::setAvailableGeometryForTesting(std::nullopt); }
    };
    UpdateInfo info = offered("0.1.1-rc");
    info.releaseNotes = "Perbaikan kasir dan laporan.";
    info.downloadUrl = "https://example.test/setup.bin";
    info.fileName = "setup.bin";
    const QString folder = QStringLiteral("/home/kasir-kantin-putri/.local/share/brevolan/versions");
    const InstallBlocker blockers[] = {
        {InstallBlocker::Kind::CannotRun, folder, {}, 0, 0, "brevolan_0.1.1~rc+19_amd64.deb"},
        {InstallBlocker::Kind::CannotRun, folder, "Function not implemented", 0, 0, "brevolan_0.1.1~rc+19_amd64.deb"},
        {InstallBlocker::Kind::NoRoom, folder, {}, 6 * 1024 * 1024, 9 * 1024 * 1024, "brevolan_0.1.1~rc+19_amd64.deb"},
        {InstallBlocker::Kind::NotWritable, folder, "Read-only file system", 0, 0, "brevolan_0.1.1~rc+19_amd64.deb"},
    };
    // Compares in the coordinates of the outer widget, which has to be an ancestor of the inner
    // one for mapTo to work. The inner one must lie wholly within it, so a button cut off at the
    // edge fails.
    const auto inside = [](QWidget *w, QWidget *in) { return in->rect().contains(QRect(w->mapTo(in, QPoint()), w->size())); };
    for (const QRect area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 400)}) {
        const bool roomy = area.height() == 768;
        const Screen screen(area);
        for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
            AppTheme::apply(theme, qApp);
            for (const InstallBlocker &blocker : blockers) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(area.height()).arg(theme.dark ? "dark" : "light")
                                 .arg(int(blocker.kind)).toStdString());
                QWidget window;
                window.setGeometry(area);
                window.show();
                // show() opens the dialog as a child of the window and returns a task that ends
                // when the dialog closes. The dialog can therefore be looked up and examined while
                // the task is pending.
                auto task = AppUpdateDialog::show(&window, info);
                auto *dialog = window.findChild<AppUpdateDialog *>("updateDialog");
                ASSERT_NE(dialog, nullptr);
                // Layout and resize are done through posted events, so the event loop gets a
                // moment before the text changes and again after it. Measured straight away, the
                // sizes would be those from before the change.
                QTest::qWait(20);
                dialog->showBlocked(blocker);
                QTest::qWait(20);
                auto *label = dialog->findChild<QLabel *>("updateStatusText");
                auto *box = dialog->findChild<QScrollArea *>("updateStatusBox");
                EXPECT_EQ(label->text(), AppUpdateDialog::blockedText(blocker));
                // The text can hold a command for IT, and being selectable lets the user copy it
                // instead of typing it off.
                EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
                // The text as laid out at the label's width fits the label; the dialog, with its
                // frame, fits the screen, and its buttons lie within it.
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->width();
                // geometry() leaves out the window frame, so an allowance for it is added before
                // the comparison. Otherwise a title bar could lie outside the screen unnoticed.
                EXPECT_TRUE(area.contains(dialog->geometry().marginsAdded(ui::frameAllowance(dialog))));
                for (const char *button : {"updateLaterButton", "updateNowButton"})
                    EXPECT_TRUE(inside(dialog->findChild<QPushButton *>(button), dialog)) << button;
                if (roomy) {
                    // All of it in view: the label within the box's view, the box within the dialog.
                    EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
                    EXPECT_TRUE(inside(label, box->viewport()));
                    EXPECT_TRUE(inside(box, dialog));
                } else {
                    // The rest is a scroll away.
                    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
                }
                // Closes the dialog so that the task can end, and waits for it before the window
                // goes out of scope. A task left pending would refer to a destroyed parent in the
                // next round.
                dialog->reject();
                QCoro::waitFor(std::move(task));
            }
        }
    }
}

TEST_F(UpdateDialogTest, ShowOpensOverTheCallerAndLaterClosesIt) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto task = AppUpdateDialog::show(&window, offer("setup.bin"));
    auto *dialog = window.findChild<AppUpdateDialog *>("updateDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    QTest::mouseClick(dialog->findChild<QPushButton *>("updateLaterButton"), Qt::LeftButton);
    QCoro::waitFor(std::move(task));
    // The dialog is deleted some time after it closes, not at once, so the test waits for it to
    // leave its parent. A dialog kept on would pile up in the window with each showing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<AppUpdateDialog *>("updateDialog") == nullptr; }, 2000));
}
