// Replays stored inputs through one fuzz harness, without libFuzzer (the normal compiler, run
// by ctest): every file of the folders named (in name order), or the files named, goes to the
// harness's LLVMFuzzerTestOneInput once. A file ending in ".gz" is unpacked first (large
// inputs are kept packed). An input that takes longer than the time limit (the fuzz runs'
// -timeout, with room for the sanitizer build) ends the run as a hang.
//
//     fuzz_replay HARNESS PATH...
//
// Each harness's entry point is compiled under a name of its own, and FUZZ_HARNESS_LIST names
// them all (see CMakeLists.txt).

#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <zlib.h>

#define FUZZ_HARNESS(name) extern "C" int fuzz_##name##_TestOneInput(const uint8_t *, size_t);
FUZZ_HARNESS_LIST
#undef FUZZ_HARNESS

namespace {

struct Harness {
    const char *name;
    int (*run)(const uint8_t *, size_t);
};

const Harness kHarnesses[] = {
#define FUZZ_HARNESS(name) {#name, fuzz_##name##_TestOneInput},
    FUZZ_HARNESS_LIST
#undef FUZZ_HARNESS
};

constexpr int kDefaultLimitSeconds = 30;

// The contents of a gzip file; none when it is not one.
std::optional<QByteArray> gunzip(const QByteArray &packed) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        char buffer[1 << 16];
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

// Ends the process when one input runs past the limit.
class Watchdog {
public:
    explicit Watchdog(int seconds) : m_limit(seconds), m_thread([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void start(const QString &input) {
        std::lock_guard lock(m_mutex);
        m_input = input;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_limit);
        m_running = true;
        m_changed.notify_all();
    }
    void stop() {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_running) {
                m_changed.wait(lock);
                continue;
            }
            const auto deadline = m_deadline;
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_running && m_deadline == deadline) {
                std::fprintf(stderr, "fuzz replay: %s took longer than %d s\n", qPrintable(m_input), m_limit);
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const int m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QString m_input;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const Harness *harness = nullptr;
    for (const Harness &h : kHarnesses)
        if (!args.isEmpty() && args.first() == QLatin1String(h.name)) harness = &h;
    if (!harness || args.size() < 2) {
        std::fprintf(stderr, "usage: fuzz_replay HARNESS PATH...\nharnesses:");
        for (const Harness &h : kHarnesses) std::fprintf(stderr, " %s", h.name);
        std::fprintf(stderr, "\n");
        return 2;
    }

    QStringList files;
    for (const QString &path : args.mid(1)) {
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
        } else if (info.isFile()) {
            files << path;
        } else {
            std::fprintf(stderr, "fuzz replay: %s does not exist\n", qPrintable(path));
            return 2;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "fuzz replay: no input to replay\n");
        return 2;
    }

    const int limit = qEnvironmentVariableIsSet("BREVOLAN_FUZZ_REPLAY_LIMIT") ? qEnvironmentVariableIntValue("BREVOLAN_FUZZ_REPLAY_LIMIT")
                                                                                 : kDefaultLimitSeconds;
    Watchdog watchdog(limit > 0 ? limit : kDefaultLimitSeconds);
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(path));
            return 1;
        }
        QByteArray input = file.readAll();
        if (path.endsWith(QLatin1String(".gz"))) {
            const std::optional<QByteArray> unpacked = gunzip(input);
            if (!unpacked) {
                std::fprintf(stderr, "fuzz replay: %s is no gzip file\n", qPrintable(path));
                return 1;
            }
            input = *unpacked;
        }
        std::fprintf(stderr, "fuzz replay: %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(input.size()));
        watchdog.start(path);
        harness->run(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        watchdog.stop();
    }
    std::fprintf(stderr, "fuzz replay: %lld inputs through %s\n", static_cast<long long>(files.size()), harness->name);
    return 0;
}
