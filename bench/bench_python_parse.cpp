// Tokenizing and parsing test/test_typing.py of the interpreter's library, against the
// interpreter's own `tokenize` plus `ast.parse` of the same file measured in the same run.

#include "python/parser.h"
#include "python/tokenizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int ROUNDS = 30;
// Repeated inside one interpreter process, so start-up is not part of the reference time.
constexpr int PYTHON_ROUNDS = 5;
// Relative to the library folder that find_cpython reports.
constexpr char SAMPLE[] = "test/test_typing.py";

// A Python command that is CPython 3.13 and its library folder.
std::optional<std::pair<QString, QString>> find_cpython()
{
    QStringList candidates;
    // A command named in the environment is tried before the ones looked up on the search path.
    if (qEnvironmentVariableIsSet("DUVO_PYTHON313"))
        candidates << qEnvironmentVariable("DUVO_PYTHON313");
    candidates << QStringLiteral("python3.13") << QStringLiteral("python3");
    for (const QString &program : candidates) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Makes a pyenv command pick this version; an interpreter that is not run through pyenv
        // pays no attention to it.
        environment.insert(QStringLiteral("PYENV_VERSION"), QStringLiteral("3.13.0"));
        process.setProcessEnvironment(environment);
        process.start(program,
                      {QStringLiteral("-c"),
                       QStringLiteral("import sys, sysconfig; "
                                      "print(sys.version_info[:2] == (3, 13)); "
                                      "print(sysconfig.get_paths()['stdlib'])")});
        // A command that is missing, takes over a minute or exits with an error is passed over for
        // the next candidate.
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            continue;
        const QStringList lines
            = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        // The script prints "True" or "False", then the library folder. The check is needed
        // because plain python3 may be another version, whose library and speed would not be the
        // ones reported.
        if (lines.size() >= 2 && lines.at(0) == QLatin1String("True"))
            return std::make_pair(program, lines.at(1).trimmed());
    }
    return std::nullopt;
}

// The interpreter's best time in milliseconds for tokenize + ast.parse of the file.
std::optional<double> cpython_milliseconds(const QString &program, const QString &path)
{
    // The source is read before the clock starts and tokenized from memory, so disk time stays
    // out. arg() puts 5 in place of %1, and the last line turns the best time from seconds into
    // milliseconds.
    const QString script
        = QStringLiteral("import ast, io, sys, time, tokenize\n"
                         "src = open(sys.argv[1], encoding='utf-8').read()\n"
                         "best = None\n"
                         "for _ in range(%1):\n"
                         "    t = time.perf_counter()\n"
                         "    for _ in tokenize.generate_tokens(io.StringIO(src).readline): pass\n"
                         "    ast.parse(src)\n"
                         "    t = time.perf_counter() - t\n"
                         "    best = t if best is None else min(best, t)\n"
                         "print(best * 1000)\n")
              .arg(PYTHON_ROUNDS);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The same setting as in find_cpython, so the interpreter timed is the one that was checked.
    environment.insert(QStringLiteral("PYENV_VERSION"), QStringLiteral("3.13.0"));
    process.setProcessEnvironment(environment);
    process.start(program, {QStringLiteral("-c"), script, path});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    double value = QString::fromUtf8(process.readAllStandardOutput()).trimmed().toDouble(&ok);
    // Output that is not a number gives no value rather than 0, which main would otherwise print
    // as a time and use in the ratio.
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto cpython = find_cpython();
    // With CPython found, both sides work on its own library file. Otherwise a file from the
    // source tree is used, and only this parser's times are printed.
    const QString path = cpython
        ? cpython->second + QLatin1Char('/') + QLatin1String(SAMPLE)
        : QStringLiteral(DUVO_SOURCE_DIR "/tests/data/python/sources/test_patma.py");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    // Decoded once, ahead of the rounds, so reading and decoding are not timed; the script
    // likewise reads its text before its clock starts.
    const QString text = QStringDecoder(QStringDecoder::Utf8).decode(file.readAll());

    double best_tokenize = 1e9;
    double best_parse = 1e9;
    double best_both = 1e9;
    for (int round = 0; round < ROUNDS; ++round) {
        QElapsedTimer timer;
        timer.start();
        // `tokens` and `tree` live until the end of the round, so freeing them falls after the
        // last clock reading.
        python::TokenizeResult tokens = python::tokenize(text);
        const double tokenized = timer.nsecsElapsed() / 1e6;
        // Given the text, not the tokens made above. The clock keeps running, so `both` spans the
        // two calls and the parse share is found by subtraction.
        python::ParseResult tree = python::parse(text);
        const double both = timer.nsecsElapsed() / 1e6;
        // Tested after the clock has been read, so it adds nothing to the times. A file that fails
        // ends the bench, as the time of a broken-off parse says nothing.
        if (!tokens.ok() || !tree.ok()) {
            std::fprintf(stderr, "%s does not parse\n", qPrintable(path));
            return 1;
        }
        // The three minimums are independent and need not add up: rounds of 10 + 20 and 12 + 17 ms
        // give tokenize 10, parse 17 and both 29.
        best_tokenize = std::min(best_tokenize, tokenized);
        best_parse = std::min(best_parse, both - tokenized);
        best_both = std::min(best_both, both);
    }
    std::printf("python tokenize + parse of %s (%d lines, %lld KB)\n", qPrintable(path),
                int(text.count(QLatin1Char('\n'))), (long long)(file.size() / 1024));
    std::printf("  Duvo:    %.2f ms (tokenize %.2f ms, parse %.2f ms), best of %d\n", best_both,
                best_tokenize, best_parse, ROUNDS);
    // Having no reference is not a failure: the times above are already printed, and the exit code
    // stays 0.
    if (!cpython) {
        std::printf("  CPython 3.13 not found: no reference time\n");
        return 0;
    }
    const auto reference = cpython_milliseconds(cpython->first, path);
    if (!reference) {
        std::printf("  CPython 3.13 failed to run\n");
        return 0;
    }
    std::printf("  CPython: %.2f ms (tokenize + ast.parse), best of %d\n", *reference,
                PYTHON_ROUNDS);
    // Whole against whole, best against best: 60 ms for CPython and 12 ms here print 5.0x, and a
    // value below 1 would mean slower.
    std::printf("  ratio:   %.1fx faster\n", *reference / best_both);
    return 0;
}
