// What a live check keeps between checks, and what it costs, on two large texts: a file of
// 1,000,000 short lines (6 MB) and one long one-line expression (`x = 1+1+...+1`). Memory is the
// resident size from /proc/self/status, read before the Checker exists and after its first
// check, with the allocator's free pages handed back first, beside the text's own size. The
// peak is the high-water mark of the whole run. Each keystroke's result is compared with the
// whole-text check of the same text.
//
//   bench_check_memory [EXPRESSION_MB]      default: 5

#include "analysis/check.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SHORT_LINES = 1000000;
constexpr double DEFAULT_EXPRESSION_MB = 5.0;
// What the check may keep per source character.
constexpr double RETAINED_LIMIT = 40.0;
constexpr double MB = 1024.0 * 1024.0;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
double status_bytes(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return -1;
}

double resident_bytes()
{
    malloc_trim(0);
    return status_bytes("VmRSS");
}

double elapsed_ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

bool same_result(const analysis::CheckResult &a, const analysis::CheckResult &b)
{
    return a.syntax_errors == b.syntax_errors && a.keyword_errors == b.keyword_errors
        && a.name_errors == b.name_errors && a.messages == b.messages
        && a.suggestions == b.suggestions && a.warnings == b.warnings
        && a.warning_messages == b.warning_messages;
}

// Six characters a line, as short statements of a generated file are.
QString short_lines()
{
    static const char *const LINES[]
        = {"a = 1\n", "b = a\n", "f(bc)\n", "c=a+b\n", "del c\n", "#note\n"};
    QString text;
    text.reserve(SHORT_LINES * 6);
    for (int i = 0; i < SHORT_LINES; ++i)
        text.append(QLatin1String(LINES[i % std::size(LINES)]));
    return text;
}

// `x = 1+1+...+1\n` (`op` "+"), or `x = [1,1,...,1]\n` (`op` ","), of about `megabytes`.
QString long_expression(double megabytes, QChar op)
{
    const qsizetype terms = qsizetype(megabytes * 1e6 / 2);
    QString text;
    text.reserve(terms * 2 + 8);
    text.append(op == u',' ? u"x = [1" : u"x = 1");
    for (qsizetype i = 1; i < terms; ++i) {
        text.append(op);
        text.append(u'1');
    }
    text.append(op == u',' ? u"]\n" : u"\n");
    return text;
}

// Opens `text` in a Checker, then types `key` at `at` and takes it back, a check each time.
void measure(const char *label, const QString &text, qsizetype at, QChar key)
{
    std::printf("%s: %lld characters (%.1f MB as UTF-8, %.1f MB in memory)\n", label,
                qlonglong(text.size()), double(text.toUtf8().size()) / MB,
                double(text.size()) * 2 / MB);
    const QString typed = QString(text).insert(at, key);
    const double before = resident_bytes();
    analysis::Checker checker;
    QElapsedTimer timer;
    timer.start();
    const analysis::CheckResult &opened = checker.check(text, 1);
    const double open_ms = elapsed_ms(timer);
    const double retained = resident_bytes() - before;
    std::printf("  open (first check)        %10.1f ms, %d issues, parsed: %s\n", open_ms,
                opened.total(), opened.parsed ? "yes" : "no");
    std::printf("  retained by the Checker   %10.1f MB, %.1f bytes per character (at most %.0f)\n",
                retained / MB, retained / double(text.size()), RETAINED_LIMIT);

    const QString *states[2] = {&typed, &text};
    analysis::CheckResult results[2];
    double key_ms[2];
    for (int round = 0; round < 2; ++round) {
        timer.restart();
        results[round] = checker.check(*states[round], 1);
        key_ms[round] = elapsed_ms(timer);
    }
    std::printf("  retained after the keys   %10.1f MB\n", (resident_bytes() - before) / MB);
    bool equal = true;
    double whole_ms = 0;
    for (int round = 0; round < 2; ++round) {
        timer.restart();
        analysis::Checker whole(analysis::CheckMode::Whole);
        equal = equal && same_result(results[round], whole.check(*states[round], 1));
        if (round == 0)
            whole_ms = elapsed_ms(timer);
    }
    std::printf("  keystroke '%c' and back    %10.1f ms, %.1f ms%s\n", key.toLatin1(), key_ms[0],
                key_ms[1], equal ? "" : "  (result DIFFERS from the whole check)");
    std::printf("  whole check of the typed  %10.1f ms\n", whole_ms);
}

} // namespace

int main(int argc, char **argv)
{
    const double expression_mb = argc > 1 ? std::atof(argv[1]) : DEFAULT_EXPRESSION_MB;
    std::printf("bench_check_memory\n");
    {
        const QString text = short_lines();
        measure("short lines", text, text.size() / 2, u'#');
    }
    // A digit typed before a term keeps the expression valid, a "*" does not. A sum nests one
    // level deeper with each term, too deep for the interpreter; a list is flat and parses.
    for (const QChar op : {u',', u'+'}) {
        const QString text = long_expression(expression_mb, op);
        const qsizetype term = text.size() / 2 & ~qsizetype(1);
        const bool list = op == u',';
        measure(list ? "one-line list" : "one-line sum", text, term, u'2');
        measure(list ? "one-line list, invalid key" : "one-line sum, invalid key", text, term,
                u'*');
    }
    std::printf("peak resident size of the run %.1f MB\n", status_bytes("VmHWM") / MB);
    return 0;
}
