// The floor of the start-up paint figures: an empty Qt window, from the program's start to its
// first paint, told as a trace line on standard error the way the program's own trace tells
// it (BREVOLAN_TRACE), on the system's monotonic clock:
//
//     trace 123456.789 +0.0 [ui] empty window: painted
//
// bench/outside_pull/measure.py starts it as it starts the program and compares the two.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

double monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

class EmptyWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent *event) override {
        QWidget::paintEvent(event);
        if (m_painted) return;
        m_painted = true;
        std::fprintf(stderr, "trace %.3f +0.0 [ui] empty window: painted\n", monotonicMs());
        std::fflush(stderr);
        QTimer::singleShot(200, qApp, &QApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    EmptyWindow window;
    window.setWindowTitle(QStringLiteral("empty"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
