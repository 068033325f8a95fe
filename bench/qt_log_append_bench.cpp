// The cost of one more line in a long log in the Qt window: the whole log copied as the
// user-interface thread hands it over, shown by the log control (which adds only the new line),
// and the window's events run. Measured from the 10,000th line on; the budget is 1 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/log_view.h"

namespace {

std::string Line(int number) {
    return "\r\nNow firmware updating... piece " + std::to_string(number) + " of the image";
}

void BM_LogAppendFrom10000thLine(benchmark::State& state) {
    platform::qt::LogView view(nullptr);
    view.resize(400, 200);
    view.show();
    std::string log;
    int line = 1;
    for (; line < 10000; ++line) {
        log += Line(line);
    }
    view.ShowText(std::make_shared<const std::string>(log));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        log += Line(line++);
        view.ShowText(std::make_shared<const std::string>(log));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_LogAppendFrom10000thLine)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
