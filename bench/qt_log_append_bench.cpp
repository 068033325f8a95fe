// The cost of one more line in a long log in the Qt window: the log handed over by the
// user-interface thread as the backend hands over every text change, queued to the Qt thread,
// shown by the log control (which adds only the new line), and the window's events run until the
// line is painted. The budget is 1 ms at the 10,000th line; the row at the 100th line shows
// whether the cost grows with the log.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMetaObject>
#include <cstdlib>
#include <string>

#include "platform/qt/log_view.h"
#include "platform/window/shared_text.h"

namespace {

std::string Line(int number) {
    return "\r\nNow firmware updating... piece " + std::to_string(number) + " of the image";
}

void BM_LogAppendAfterLines(benchmark::State& state) {
    platform::qt::LogView view(nullptr);
    view.resize(400, 200);
    view.show();
    platform::SharedTextWriter handOver;
    std::string log;
    int line = 1;
    for (; line < state.range(0); ++line) {
        log += Line(line);
    }
    view.ShowText(handOver.Next(log));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        log += Line(line++);
        QMetaObject::invokeMethod(
            &view, [&view, text = handOver.Next(log)] { view.ShowText(text); },
            Qt::QueuedConnection);
        // The first pass shows the text; the second runs what showing it queued (the repaint).
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LogAppendAfterLines)
    ->Arg(100)
    ->Arg(10000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
