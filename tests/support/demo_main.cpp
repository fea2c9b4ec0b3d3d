// The fake back-office as a program, with demo data:
//   fake-backoffice --demo --port 8443 --cert-dir DIR [--products N] [--hostile VARIANT]
// Serves HTTPS on 127.0.0.1; the certificate (DIR/server.crt) is made when missing.
// --hostile bends every reply one way (hostile_replies.h: long, marks, nulls, types, max, min,
// wide, negative, prices), or answers every write one way (write-list, write-failed-list,
// write-html-list, write-refused, write-refused-status, write-error, write-empty, write-late,
// write-data-failed, write-errors, write-failed-message, write-loose-yes, write-half-yes).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "fake_backoffice.h"

#include "demo_world.h"
#include "hostile_replies.h"

// Adds generated products until the catalogue holds `count` (a large shop).
void padDemoCatalogue(demo::World &world, int count);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scripted back-office server for demos and tests"));
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Serve the demo data."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"),
                                  QStringLiteral("8443"));
    const QCommandLineOption certDir(QStringLiteral("cert-dir"), QStringLiteral("Folder of server.crt and server.key."),
                                     QStringLiteral("dir"), QStringLiteral("fake-backoffice-cert"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Do not print requests."));
    const QCommandLineOption products(QStringLiteral("products"),
                                      QStringLiteral("With --demo: a catalogue of this many products (generated ones added)."),
                                      QStringLiteral("count"));
    const QCommandLineOption hostileOption(QStringLiteral("hostile"),
                                           QStringLiteral("Bend every reply: long, marks, nulls, types, max, min, wide, negative or prices; "
                                                          "or answer every write: write-list, write-failed-list, write-html-list, "
                                                          "write-refused, write-refused-status, write-error, write-empty, write-late, "
                                                          "write-data-failed, write-errors, write-failed-message, write-loose-yes "
                                                          "or write-half-yes."),
                                           QStringLiteral("variant"));
    parser.addOptions({demo, port, certDir, quiet, products, hostileOption});
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "fake-backoffice: invalid port %s\n", qPrintable(parser.value(port)));
        return 2;
    }
    const QString dir = QDir(parser.value(certDir)).absolutePath();
    const std::optional<hostile::Variant> variant = hostile::fromName(parser.value(hostileOption));
    if (parser.isSet(hostileOption) && !variant) {
        std::fprintf(stderr, "fake-backoffice: unknown hostile variant %s\n", qPrintable(parser.value(hostileOption)));
        return 2;
    }

    FakeBackOffice server;
    server.setLogging(!parser.isSet(quiet));
    if (parser.isSet(demo)) {
        const DemoWorld world = demo::makeWorld();
        if (parser.isSet(products)) padDemoCatalogue(*world, parser.value(products).toInt());
        demo::installAll(server, world);
    }
    hostile::install(server, variant);
    if (!server.start(quint16(portNumber), dir)) return 1;
    std::printf("fake back-office on %s (certificate %s/server.crt)\n", qPrintable(server.baseUrl()), qPrintable(dir));
    std::fflush(stdout);
    return app.exec();
}
