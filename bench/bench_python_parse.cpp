// Tokenizes and parses a large Python file and prints the median times, beside CPython 3.13's
// own `tokenize` and `ast.parse` of the same file measured in the same run.
//
//   bench_python_parse [file.py]

#include "python/parser.h"
#include "python/tokenizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
constexpr int RUNS = 21;

// Times CPython on the file given as argv[1]; prints the median milliseconds of tokenize alone,
// ast.parse alone and both.
const char *const CPYTHON_TIMING = R"(
import ast, io, sys, time, tokenize
text = open(sys.argv[1], encoding='utf-8').read()
runs = int(sys.argv[2])
def median(step):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        step()
        times.append((time.perf_counter() - start) * 1000)
    return sorted(times)[len(times) // 2]
tok = median(lambda: list(tokenize.generate_tokens(io.StringIO(text).readline)))
par = median(lambda: ast.parse(text))
both = median(lambda: (list(tokenize.generate_tokens(io.StringIO(text).readline)), ast.parse(text)))
print(tok, par, both)
)";

double median_ms(const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(DEFAULT_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("bench_python_parse: cannot read %s\n", qPrintable(path));
        return 0;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(file.readAll());

    std::size_t tokens = 0;
    bool parsed = false;
    const double tokenize_ms = median_ms([&] { tokens = python::tokenize(text).tokens.size(); });
    const double parse_ms = median_ms([&] { parsed = python::parse(text).ok(); });
    const double both_ms = median_ms([&] {
        tokens = python::tokenize(text).tokens.size();
        parsed = python::parse(text).ok();
    });
    std::printf("%s: %lld lines, %lld KB, %zu tokens, %s\n", qPrintable(path),
                text.count('\n') + 0LL, file.size() / 1024LL, tokens,
                parsed ? "parsed" : "syntax error");
    std::printf("ours:    tokenize %.2f ms, parse %.2f ms, both %.2f ms (median of %d)\n",
                tokenize_ms, parse_ms, both_ms, RUNS);

    QProcess cpython;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PYENV_VERSION", "3.13.0");
    cpython.setProcessEnvironment(environment);
    cpython.start("python3", {"-c", CPYTHON_TIMING, path, QString::number(RUNS)});
    const QList<QByteArray> figures = cpython.waitForFinished(-1)
        ? cpython.readAllStandardOutput().trimmed().split(' ')
        : QList<QByteArray>();
    if (figures.size() != 3) {
        std::printf("CPython 3.13: not available (%s)\n",
                    cpython.readAllStandardError().left(200).constData());
        return 0;
    }
    const double cpython_tokenize = figures[0].toDouble();
    const double cpython_parse = figures[1].toDouble();
    const double cpython_both = figures[2].toDouble();
    std::printf("CPython: tokenize %.2f ms, ast.parse %.2f ms, both %.2f ms (median of %d)\n",
                cpython_tokenize, cpython_parse, cpython_both, RUNS);
    std::printf("ratio CPython / ours: tokenize %.1fx, parse %.1fx, both %.1fx\n",
                cpython_tokenize / tokenize_ms, cpython_parse / parse_ms, cpython_both / both_ms);
    return 0;
}
