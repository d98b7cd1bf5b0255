// The editor's live check on a large file: the whole check from scratch, the repeated checks of
// one keystroke on an unchanged text, and one typed character in a real editor, beside the same
// algorithm on CPython 3.13's tokenize, ast and difflib (tools/reference_check.py), measured in
// the same run. The warnings are part of every check: the figures stand beside those the check
// had before it gave warnings, and beside pyflakes (Debian's python3-pyflakes on CPython 3.13)
// checking the same file in the same run.
//
//   bench_check [FILE]      default: test/test_typing.py of the CPython 3.13 library

#include "bench_support.h"

#include "analysis/check.h"
#include "python/parser.h"
#include "python/tokenizer.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int RUNS = 30;
constexpr int CACHED_RUNS = 2000;
constexpr int REFERENCE_RUNS = 5;
const char DEFAULT_FILE[] = "test/test_typing.py";

// The check of DEFAULT_FILE before it gave warnings (commit 0b1d8cb): medians of 14 runs of this
// benchmark built from that commit on the development machine (15 cores, shared with other
// builds, so single runs spread by a factor of two). The warnings may cost at most half as much
// again.
const char BEFORE_WARNINGS[] = "0b1d8cb";
constexpr double WHOLE_CHECK_BEFORE_MS = 13.0;
constexpr double KEYSTROKE_BEFORE_MS = 2.9;
constexpr double ALLOWED_GROWTH = 1.5;

// Debian's python3-pyflakes, found by CPython 3.13 through PYTHONPATH.
const char PYFLAKES_PATH[] = "/usr/lib/python3/dist-packages";
// Checks the file with pyflakes' own API in one process, so the interpreter's start is not
// counted, and prints the median of the runs.
const char PYFLAKES_TIMING[] = R"py(
import statistics, sys, time
from pyflakes import api
class Quiet:
    def flake(self, message): pass
    def syntaxError(self, *args): pass
    def unexpectedError(self, *args): pass
source = open(sys.argv[1], "rb").read()
times = []
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    api.check(source, sys.argv[1], Quiet())
    times.append((time.perf_counter() - start) * 1000)
print("median_ms:", statistics.median(times))
)py";

// The times of `runs` runs of `work`, in milliseconds, fastest first.
std::vector<double> sorted_times(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times;
}

double median_ms(int runs, const std::function<void()> &work)
{
    const std::vector<double> times = sorted_times(runs, work);
    return times[times.size() / 2];
}

// The figure of `label` ("median_ms") in the output of tools/reference_check.py, or -1.
double reference_figure(const QString &out, const QString &label)
{
    const QString key = label + ": ";
    const qsizetype at = out.lastIndexOf(key);
    if (at < 0)
        return -1;
    return out.mid(at + key.size()).section(u'\n', 0, 0).trimmed().toDouble();
}

QString find_python313()
{
    QStringList candidates {QStandardPaths::findExecutable("python3.13")};
    const QDir versions(qEnvironmentVariable("PYENV_ROOT", QDir::homePath() + "/.pyenv")
                        + "/versions");
    for (const QString &version : versions.entryList({"3.13*"}, QDir::Dirs, QDir::Name))
        candidates.append(versions.filePath(version + "/bin/python3"));
    // A pyenv shim may exist without its version selected, so each one is asked.
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        QProcess probe;
        probe.start(candidate, {"-c", "import sys; print(sys.version_info[:2] == (3, 13))"});
        if (probe.waitForFinished(30000) && probe.readAllStandardOutput().trimmed() == "True")
            return candidate;
    }
    return QString();
}

QString python_output(const QString &python, const QStringList &args,
                      const QString &python_path = QString())
{
    QProcess process;
    if (!python_path.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PYTHONPATH", python_path);
        process.setProcessEnvironment(environment);
    }
    process.start(python, args);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The source folder, found from this file's own path as the compiler saw it.
QString source_dir()
{
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath("..");
}

// CPU time of this thread, in milliseconds: the window's thread pays the check's CPU, whatever
// else the machine does meanwhile.
double thread_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Words typed into a method, one keystroke per check, that leave its statement invalid almost
// all the time: the parser has to find where the mistake is after nearly every key.
const QString INVALID_TYPING = QStringLiteral(
    "        expected = list of typed words that make no statement until they end, so the "
    "parser has to find where the mistake is in this class body after every single key typed "
    "here, 200 of them\n");

// The largest top-level class of the text: its first and last line (1-based), or {0, 0}.
std::pair<int, int> largest_class(const QString &text)
{
    const python::ParseResult parsed = python::parse(text);
    std::pair<int, int> best {0, 0};
    if (!parsed.ok())
        return best;
    for (const python::Node *node : parsed.tree.root()->field(python::fields::Module::Body)) {
        if (node->kind == python::NodeKind::ClassDef
            && node->end_line - node->line > best.second - best.first)
            best = {node->line, node->end_line};
    }
    return best;
}

qsizetype line_start(const QString &text, int line)
{
    qsizetype at = 0;
    for (int i = 1; i < line && at >= 0; ++i)
        at = text.indexOf(u'\n', at) + 1;
    return at;
}

// What a check per key may cost while typing in a big class.
constexpr double KEY_TARGET_MS = 3.0;

struct KeyCost
{
    double median_ms = 0;
    double p90_ms = 0; // the 90th percentile
    double mean_ms = 0;
    double slowest_ms = 0;
    double cpu_per_key_ms = 0;
    double share_over_target = 0; // of the keys whose check took longer than KEY_TARGET_MS
    bool equal_to_whole = false;
};

// Types `typed` into `text` at `at`, one check per key, and compares the last result with the
// whole-text check.
KeyCost type_keys(const QString &text, qsizetype at, const QString &typed, int cursor_line)
{
    analysis::Checker checker;
    checker.check(text, cursor_line);
    std::vector<double> times;
    QString state = text;
    const double cpu_start = thread_cpu_ms();
    for (qsizetype n = 0; n < typed.size(); ++n) {
        state.insert(at + n, typed[n]);
        QElapsedTimer timer;
        timer.start();
        checker.check(state, cursor_line);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    KeyCost cost;
    cost.cpu_per_key_ms = (thread_cpu_ms() - cpu_start) / double(typed.size());
    double sum = 0;
    for (double t : times)
        sum += t;
    cost.mean_ms = sum / double(times.size());
    cost.share_over_target = double(std::count_if(times.begin(), times.end(),
                                                  [](double t) { return t > KEY_TARGET_MS; }))
        / double(times.size());
    std::sort(times.begin(), times.end());
    cost.median_ms = times[times.size() / 2];
    cost.p90_ms = times[times.size() * 9 / 10];
    cost.slowest_ms = times.back();
    analysis::Checker whole(analysis::CheckMode::Whole);
    const analysis::CheckResult &a = checker.last_result();
    const analysis::CheckResult &b = whole.check(state, cursor_line);
    cost.equal_to_whole = a.syntax_errors == b.syntax_errors && a.keyword_errors == b.keyword_errors
        && a.name_errors == b.name_errors && a.messages == b.messages
        && a.suggestions == b.suggestions && a.warnings == b.warnings
        && a.warning_messages == b.warning_messages;
    return cost;
}

void print_key_cost(const char *label, const KeyCost &cost)
{
    std::printf("    %-28s median %7.3f ms, 90th percentile %7.3f ms, mean %7.3f ms, slowest "
                "%7.3f ms, CPU %7.3f ms/key, %.0f%% over %.0f ms%s\n",
                label, cost.median_ms, cost.p90_ms, cost.mean_ms, cost.slowest_ms,
                cost.cpu_per_key_ms, 100 * cost.share_over_target, KEY_TARGET_MS,
                cost.equal_to_whole ? "" : "  (last result DIFFERS from the whole check)");
}

// Invalid typing inside the largest class of the text, beside the same keys typed into a
// three-line file.
void bench_invalid_typing_in_class(const QString &text)
{
    const auto [first, last] = largest_class(text);
    if (first == 0) {
        std::printf("  typing into the largest class: the text has no class\n");
        return;
    }
    // A line at the class's middle that begins a statement of a method body.
    int line = (first + last) / 2;
    qsizetype at = line_start(text, line);
    while (at < text.size() && !QStringView(text).mid(at).startsWith(u"        ") && line < last) {
        at = text.indexOf(u'\n', at) + 1;
        ++line;
    }
    const QString small = QStringLiteral("def f(a):\n        return a\nprint(f(1))\n");
    const KeyCost in_class = type_keys(text, at, INVALID_TYPING, line);
    const KeyCost in_small = type_keys(small, line_start(small, 2), INVALID_TYPING, 2);
    std::printf("  typing %lld keys into the class of lines %d-%d (at line %d), invalid states:\n",
                qlonglong(INVALID_TYPING.size()), first, last, line);
    print_key_cost("in the class", in_class);
    print_key_cost("in a three-line file", in_small);
    std::printf("    CPU per key, class / three-line file: %.1fx\n",
                in_class.cpu_per_key_ms / std::max(in_small.cpu_per_key_ms, 1e-6));
}

// The keys of bench_typing typed at its place, with a plain Checker, beside the whole check of
// the same text.
void bench_typing_in_generic_tests(const QString &file_text)
{
    if (!file_text.contains(QString::fromLatin1(TYPING_CLASS_LINE))) {
        std::printf("  typing as bench_typing: the text has no %s\n", TYPING_CLASS_LINE);
        return;
    }
    const int line = middle_of_class(file_text);
    const QString text = with_typing_line(file_text, line);
    const qsizetype at = line_start(text, line) + qstrlen(TYPING_LINE_INDENTATION);
    const QString typed = QString::fromLatin1(TYPED_IN_CLASS);
    const KeyCost cost = type_keys(text, at, typed, line);
    const QString last = QString(text).insert(at, typed);
    const double whole = median_ms(RUNS / 3, [&] { analysis::check_text(last, line); });
    // The same keys from the open bracket on, the check first given the text with it: nothing
    // read before stands after the bracket.
    const qsizetype open = typed.indexOf(u'(') + 1;
    const KeyCost from_open
        = type_keys(QString(text).insert(at, typed.left(open)), at + open, typed.mid(open), line);
    std::printf("  typing bench_typing's %lld keys at line %d of GenericTests:\n",
                qlonglong(typed.size()), line);
    print_key_cost("in the class", cost);
    print_key_cost("first checked at the '('", from_open);
    std::printf("    whole check of the same text %8.3f ms\n", whole);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString python = find_python313();
    QString path = app.arguments().value(1);
    if (path.isEmpty() && !python.isEmpty()) {
        const QString library = python_output(
            python, {"-c", "import sysconfig; print(sysconfig.get_paths()['stdlib'])"});
        path = QDir(library.trimmed()).filePath(DEFAULT_FILE);
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::printf("bench_check: no file to check (give one, or install CPython 3.13)\n");
        return 0;
    }
    const QString text = QString::fromUtf8(file.readAll());
    std::printf("bench_check: %s (%lld lines, %lld characters)\n", qPrintable(path),
                qlonglong(text.count('\n')), qlonglong(text.size()));

    const int warnings = int(analysis::check_text(text, 1).warnings.size());
    const double tokenize = median_ms(RUNS, [&] { python::tokenize(text); });
    const double parse = median_ms(RUNS, [&] { python::parse(text); });
    const std::vector<double> whole_times
        = sorted_times(RUNS, [&] { analysis::check_text(text, 1); });
    const double whole = whole_times[whole_times.size() / 2];
    const double whole_min = whole_times.front();

    analysis::Checker checker;
    checker.check(text, 1);
    // The editor reads its text afresh for every check, so the cache compares contents.
    const QString copy = QString(text).append(u'\0').chopped(1);
    const double same_text = median_ms(CACHED_RUNS, [&] { checker.check(copy, 1); });
    int cursor_line = 1;
    const double moved_cursor = median_ms(CACHED_RUNS, [&] {
        cursor_line = cursor_line % 10000 + 97;
        checker.check(copy, cursor_line);
    });

    // Typing in the middle of the file, Checker against Checker: the whole text read every
    // time, and only the chunks an edit touches.
    const qsizetype middle = [&] {
        qsizetype at = 0;
        for (int i = 0; i < text.count(u'\n') / 2; ++i)
            at = text.indexOf(u'\n', at) + 1;
        return at;
    }();
    const int middle_line = int(text.left(middle).count(u'\n')) + 1;
    struct Typing
    {
        const char *label;
        QString line; // typed character by character at the start of the middle line
    };
    const Typing typings[] = {
        {"one character, text stays valid", QStringLiteral("#")},
        {"a line typed (some states invalid)", QStringLiteral("        value = compute(1, 2)\n")},
        {"an open bracket, rest unreadable", QStringLiteral("print(")},
    };
    double whole_mode[3], incremental_mode[3];
    for (int t = 0; t < 3; ++t) {
        for (const analysis::CheckMode mode :
             {analysis::CheckMode::Whole, analysis::CheckMode::Incremental}) {
            analysis::Checker typist(mode);
            typist.check(text, middle_line);
            std::vector<QString> states;
            for (qsizetype n = 1; n <= typings[t].line.size(); ++n)
                states.push_back(QString(text).insert(middle, typings[t].line.left(n)));
            for (qsizetype n = typings[t].line.size() - 1; n >= 0; --n)
                states.push_back(QString(text).insert(middle, typings[t].line.left(n)));
            size_t step = 0;
            const double ms = median_ms(int(states.size()) * (t == 0 ? 15 : 2), [&] {
                typist.check(states[step++ % states.size()], middle_line);
            });
            (mode == analysis::CheckMode::Whole ? whole_mode : incremental_mode)[t] = ms;
        }
    }

    // One character typed and taken back at 100 places spread over the file: the typical cost,
    // and the worst, of a keystroke that leaves the text readable.
    std::vector<double> spread;
    {
        analysis::Checker typist;
        typist.check(text, 1);
        const int lines = int(text.count(u'\n'));
        qsizetype at = 0;
        int line = 1;
        for (int place = 0; place < 100; ++place) {
            const int target = 1 + place * lines / 100;
            for (; line < target; ++line)
                at = text.indexOf(u'\n', at) + 1;
            const QString typed = QString(text).insert(at, u'#');
            for (const QString *state : {&typed, &text}) {
                QElapsedTimer timer;
                timer.start();
                typist.check(*state, line);
                spread.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        std::sort(spread.begin(), spread.end());
    }

    bench_invalid_typing_in_class(text);
    bench_typing_in_generic_tests(text);

    // One typed character in a real editor: the check of the text change, then the title
    // update's check and the messages, as the window runs them.
    CodeEditor editor;
    editor.setPlainText(text);
    QTextCursor cursor(editor.document());
    cursor.setPosition(int(middle));
    bool insert = true;
    const double keystroke = median_ms(RUNS, [&] {
        if (insert)
            cursor.insertText("x");
        else
            cursor.deletePreviousChar();
        insert = !insert;
        editor._check_errors();
        editor.get_error_messages();
    });
    const double read_text = median_ms(RUNS, [&] { editor.exact_text(); });
    const double title_update = median_ms(RUNS, [&] {
        editor._check_errors();
        editor.get_error_messages();
    });

    std::printf("  tokenize                     %9.3f ms\n", tokenize);
    std::printf("  parse                        %9.3f ms\n", parse);
    std::printf("  whole check, from scratch    %9.3f ms (fastest of %d: %.3f ms)\n", whole, RUNS,
                whole_min);
    std::printf("  check again, same text       %9.3f ms\n", same_text);
    std::printf("  check again, cursor moved    %9.3f ms\n", moved_cursor);
    std::printf("  typing at line %d, median of one check:\n", middle_line);
    for (int t = 0; t < 3; ++t)
        std::printf("    %-36s whole text %8.3f ms, changed chunks %7.3f ms (%.0fx)\n",
                    typings[t].label, whole_mode[t], incremental_mode[t],
                    whole_mode[t] / incremental_mode[t]);
    std::printf("  typing at 100 places over the file: median %.3f ms, 90th percentile %.3f ms,"
                " slowest %.3f ms\n",
                spread[spread.size() / 2], spread[spread.size() * 9 / 10], spread.back());
    std::printf("  editor: keystroke + title    %9.3f ms\n", keystroke);
    std::printf("  editor: title update only    %9.3f ms\n", title_update);
    std::printf("  editor: reading its text     %9.3f ms\n", read_text);
    std::printf("  warnings of the file: %d\n", warnings);
    if (path.endsWith(QLatin1String(DEFAULT_FILE))) {
        std::printf("  beside the check before warnings (%s, recorded), target at most %.1fx:\n",
                    BEFORE_WARNINGS, ALLOWED_GROWTH);
        std::printf("    whole check, from scratch    %8.3f ms, before %7.3f ms (%.2fx)\n", whole,
                    WHOLE_CHECK_BEFORE_MS, whole / WHOLE_CHECK_BEFORE_MS);
        std::printf("    keystroke in the middle      %8.3f ms, before %7.3f ms (%.2fx)\n",
                    incremental_mode[0], KEYSTROKE_BEFORE_MS,
                    incremental_mode[0] / KEYSTROKE_BEFORE_MS);
    }

    if (python.isEmpty()) {
        std::printf("  reference: CPython 3.13 not found\n");
        return 0;
    }
    const QString out = python_output(python,
                                      {source_dir() + "/tools/reference_check.py", "--time",
                                       QString::number(REFERENCE_RUNS), path});
    const double reference = reference_figure(out, "median_ms");
    const double reference_min = reference_figure(out, "min_ms");
    if (reference < 0) {
        std::printf("  reference: no timing from tools/reference_check.py\n");
        return 0;
    }
    std::printf("  reference (CPython 3.13 tokenize + ast + difflib) %9.3f ms (fastest of %d: %.3f "
                "ms)\n",
                reference, REFERENCE_RUNS, reference_min);
    std::printf("  ratio reference / whole check  %.1fx (fastest against fastest %.1fx)\n",
                reference / whole, reference_min / whole_min);

    const QString flakes = python_output(
        python, {"-c", PYFLAKES_TIMING, path, QString::number(REFERENCE_RUNS)}, PYFLAKES_PATH);
    const qsizetype flakes_at = flakes.lastIndexOf("median_ms: ");
    if (flakes_at < 0) {
        std::printf("  pyflakes: not found (Debian's python3-pyflakes)\n");
        return 0;
    }
    const double pyflakes = flakes.mid(flakes_at + 11).trimmed().toDouble();
    std::printf("  pyflakes (CPython 3.13, one process)             %9.3f ms\n", pyflakes);
    std::printf("  ratio pyflakes / whole check   %.1fx, / keystroke in the middle %.0fx\n",
                pyflakes / whole, pyflakes / incremental_mode[0]);
    return 0;
}
