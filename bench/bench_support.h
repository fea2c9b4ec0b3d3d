#pragma once
// Small helpers the bench programs share: their own command-line settings (taken out of
// argv before Google Benchmark reads it), medians, resident memory and a monitor of the
// event loop's longest stall.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// "--name=value" taken out of argv; `fallback` when absent.
inline long takeNumber(int &argc, char **argv, const char *name, long fallback) {
    const std::string prefix = std::string("--") + name + "=";
    long value = fallback;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) value = std::strtol(argv[i] + prefix.size(), nullptr, 10);
        else argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return value;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline double statusMiB(const char *key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix)) continue;
        return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    }
    return 0.0;
}

inline double residentMiB() { return statusMiB("VmRSS"); }
inline double peakMiB() { return statusMiB("VmHWM"); }

// Starts a new peak: VmHWM becomes the resident size now.
inline void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Measures the longest time the event loop of the calling thread went without running a
// 1 ms timer: the longest stall a screen would show while the monitor lives. Besides the
// wall-clock gap it keeps the longest stretch of the thread's own processor time between two
// turns: on a busy machine a gap may be time the thread waited for a processor, while the
// processor time is the work that held the loop up.
class StallMonitor {
public:
    StallMonitor() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    // Longest gap between two turns of the loop, in milliseconds (at least the 1 ms tick).
    double longestMs() const {
        const qint64 sinceLast = m_clock.nsecsElapsed() - m_last;
        return double(std::max(m_longest, sinceLast)) / 1e6;
    }
    // Longest stretch of the thread's processor time between two turns, in milliseconds.
    double longestBusyMs() const { return double(std::max(m_longestCpu, threadCpuNs() - m_lastCpu)) / 1e6; }

private:
    static qint64 threadCpuNs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_longest = std::max(m_longest, now - m_last);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_last = now;
        m_lastCpu = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};

inline double elapsedMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

#ifdef BREVOLAN_FAKE_BACKOFFICE
// The demo back-office (fake-backoffice --demo) in a process of its own, on a free port of
// 127.0.0.1, so that only the bench's process is measured; it ends with this object.
class DemoServer {
public:
    // `extra`: more options (--products N). False when it did not start within a minute.
    bool start(const QStringList &extra = {}) {
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            m_port = probe.serverPort();
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(BREVOLAN_FAKE_BACKOFFICE),
                        QStringList{QStringLiteral("--demo"), QStringLiteral("--quiet"), QStringLiteral("--port"),
                                    QString::number(m_port), QStringLiteral("--cert-dir"), m_dir.filePath(QStringLiteral("cert"))} +
                            extra);
        return m_process.waitForReadyRead(60000);
    }
    ~DemoServer() {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert/server.crt")); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
#endif

} // namespace bench
