// Demo data of the self-update check. The products, the product lookup and the sales
// history come from demo_core.cpp.
//
// By default no newer build is offered. With BREVOLAN_DEMO_OFFER_UPDATE=1 in the
// environment of the demo server it offers build 999 with an installer under /files/ whose
// signature no build accepts, so the dialog, the download and the refusal can be watched.
// With BREVOLAN_DEMO_OFFER_INSTALLER=<a release's installer> it offers that installer and its
// .sig beside it, as the build its name says (brevolan-setup-0.1.0-alpha+42.bin: 0.1.0-alpha,
// build 42), or as BREVOLAN_DEMO_OFFER_BUILD when set: a real update from one release to the
// next, or an older signed installer offered as a newer build, can be watched.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "demo_world.h"
#include "fake_backoffice.h"

void installDemoHistory(FakeBackOffice &server, const DemoWorld &) {
    const QString installer = qEnvironmentVariable("BREVOLAN_DEMO_OFFER_INSTALLER");
    if (!installer.isEmpty()) {
        const QString name = QFileInfo(installer).fileName();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^brevolan-setup-(.+)\\+([0-9]+)\\.bin$")).match(name);
        const qint64 build = qEnvironmentVariableIsSet("BREVOLAN_DEMO_OFFER_BUILD")
                                 ? qEnvironmentVariableIntValue("BREVOLAN_DEMO_OFFER_BUILD")
                                 : m.captured(2).toLongLong();
        const std::string version = m.captured(1).toStdString();
        server.on("GET", "/api/v2/app/latest-version", [name, version, build](const RecordedRequest &r) {
            const std::string base = "https://127.0.0.1:" + std::to_string(r.serverPort) + "/";
            Json data = Json::object();
            data["version"] = version;
            data["build_number"] = build;
            data["release_notes"] = "Build berikutnya.";
            data["download_url"] = base + "files/" + name.toStdString();
            data["file_name"] = name.toStdString();
            return FakeReply::json(Json{{"success", true}, {"data", data}});
        });
        for (const QString &file : {installer, installer + QStringLiteral(".sig")}) {
            QFile f(file);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            server.on("GET", QStringLiteral("/files/") + QFileInfo(file).fileName(),
                      FakeReply::text(bytes, bytes.isEmpty() ? 404 : 200, "application/octet-stream"));
        }
        return;
    }
    const bool offer = !qEnvironmentVariableIsEmpty("BREVOLAN_DEMO_OFFER_UPDATE");

    server.on("GET", "/api/v2/app/latest-version", [offer](const RecordedRequest &r) {
        Json data = Json::object();
        if (!offer) {
            data["version"] = "0.1.0";
            data["build_number"] = 1;
            data["release_notes"] = "Versi saat ini.";
            return FakeReply::json(Json{{"success", true}, {"data", data}});
        }
        const std::string base = "https://127.0.0.1:" + std::to_string(r.serverPort) + "/";
        data["version"] = "0.1.1";
        data["build_number"] = 999;
        data["release_notes"] = "Perbaikan sinkronisasi dan tampilan riwayat transaksi.";
        data["download_url"] = base + "files/brevolan-update-demo.bin";
        data["file_name"] = "brevolan-update-demo.bin";
        return FakeReply::json(Json{{"success", true}, {"data", data}});
    });

    server.on("GET", "/files/brevolan-update-demo.bin", [](const RecordedRequest &) {
        QByteArray bytes(4 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
        return FakeReply::text(bytes, 200, "application/octet-stream").withDelay(300);
    });
    server.on("GET", "/files/brevolan-update-demo.bin.sig", [](const RecordedRequest &) {
        return FakeReply::text("demo installer without a valid signature", 200, "application/octet-stream");
    });
}
