// Typing into a real editor (offscreen) through the event loop, key by key: 200 characters in
// the middle of the class GenericTests of CPython's test_typing.py, the statement invalid most
// of the time, beside the same keys typed into a 3-line file in the same run. For each it prints
// the CPU the window's thread spent per key, the CPU of the other threads (the background check)
// per key, how long after a key its check result was published, the longest time the event loop
// was held by one event (and the 90th percentile of the holds by keys), and what the same checks
// would have cost the window's thread had they run there. Then a huge one-line expression is
// opened: how long the window is held, and when its check arrives.
//
//   bench_typing [FILE]      default: test/test_typing.py of the CPython 3.13 library

#include "bench_support.h"

#include "analysis/check.h"
#include "app/background_check.h"
#include "app/document_session.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char DEFAULT_FILE[] = "test/test_typing.py";
const char SMALL_TEXT[] = "import os\n\nprint(os.name)\n";
// The line of the small text the keys go to: the blank one.
constexpr int SMALL_LINE = 2;
// One line `x = 1+1+...+1` of this many characters.
constexpr int HUGE_EXPRESSION_LENGTH = 1'000'000;
// How long the huge text's check may take before the benchmark stops waiting for it.
constexpr int HUGE_CHECK_WAIT_MS = 120'000;
constexpr int ROUNDS = 3;
constexpr int EDITOR_WIDTH = 1000;
constexpr int EDITOR_HEIGHT = 700;

double thread_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double process_cpu_ms()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Measures how long each event that the event loop hands out holds it, nested events included
// in the outer one.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (_depth > 0)
            return QApplication::notify(receiver, event);
        ++_depth;
        QElapsedTimer timer;
        timer.start();
        const bool done = QApplication::notify(receiver, event);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        --_depth;
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (key)
            key_ms.push_back(ms);
        double &longest = key                        ? longest_key_ms
            : event->type() == QEvent::UpdateRequest ? longest_paint_ms
                                                     : longest_other_ms;
        longest = std::max(longest, ms);
        return done;
    }

    // A key press or release; a repaint; anything else, the published check results among them.
    double longest_key_ms = 0;
    double longest_paint_ms = 0;
    double longest_other_ms = 0;
    // How long each key press and release held it.
    std::vector<double> key_ms;

private:
    int _depth = 0;
};

TimedApplication *timed_app()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

QString python313_library()
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("PYENV_VERSION"))
        environment.insert("PYENV_VERSION", "3.13.0");
    probe.setProcessEnvironment(environment);
    probe.start("python3",
                {"-c",
                 "import sys, sysconfig; assert sys.version_info[:2] == (3, 13); "
                 "print(sysconfig.get_paths()['stdlib'])"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        return QString();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// The event loop runs until the check of the text as it stands is published and the events it
// left (the repaint among them) are handled.
void settle(DocumentSession *session)
{
    while (!session->is_checked())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// A key as the window system hands it over: to the open pop-up, or else to the focus widget.
void send_key(QWidget *fallback, QChar character)
{
    QWidget *target = QApplication::activePopupWidget();
    if (target && target->focusWidget())
        target = target->focusWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = fallback;
    const int key = character == u' ' ? int(Qt::Key_Space) : int(character.toUpper().unicode());
    const QString text(character);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

struct Figures
{
    double window_cpu_per_key = 0;
    double other_cpu_per_key = 0;
    double result_median_ms = 0;
    double result_worst_ms = 0;
    double longest_key_ms = 0;
    double key_90th_ms = 0;
    double longest_paint_ms = 0;
    double longest_other_ms = 0;
    double same_checks_here_per_key = 0;
    bool in_background = false;
};

// One round: the keys typed at the cursor, then taken away again at once (not measured).
Figures type_round(CodeEditor &editor, int line, const QString &typed)
{
    DocumentSession *session = editor.session();
    const int start = editor.textCursor().position();
    QElapsedTimer since_key;
    std::vector<double> result_ms;
    const QMetaObject::Connection timing
        = QObject::connect(session, &DocumentSession::check_changed, &editor, [&] {
              if (session->is_checked())
                  result_ms.push_back(double(since_key.nsecsElapsed()) / 1e6);
          });
    std::vector<QString> states;
    timed_app()->longest_key_ms = 0;
    timed_app()->longest_paint_ms = 0;
    timed_app()->longest_other_ms = 0;
    timed_app()->key_ms.clear();
    double window_cpu = 0;
    double process_cpu = 0;
    for (const QChar character : typed) {
        const double window_start = thread_cpu_ms();
        const double process_start = process_cpu_ms();
        since_key.start();
        send_key(&editor, character);
        settle(session);
        window_cpu += thread_cpu_ms() - window_start;
        process_cpu += process_cpu_ms() - process_start;
        states.push_back(session->exact_text());
    }
    QObject::disconnect(timing);
    Figures figures;
    const double keys = double(typed.size());
    figures.window_cpu_per_key = window_cpu / keys;
    figures.other_cpu_per_key = (process_cpu - window_cpu) / keys;
    figures.longest_key_ms = timed_app()->longest_key_ms;
    figures.longest_paint_ms = timed_app()->longest_paint_ms;
    figures.longest_other_ms = timed_app()->longest_other_ms;
    std::vector<double> &key_ms = timed_app()->key_ms;
    std::sort(key_ms.begin(), key_ms.end());
    if (!key_ms.empty())
        figures.key_90th_ms = key_ms[key_ms.size() * 9 / 10];
    figures.in_background = session->checks_in_background();
    std::sort(result_ms.begin(), result_ms.end());
    if (!result_ms.empty()) {
        figures.result_median_ms = result_ms[result_ms.size() / 2];
        figures.result_worst_ms = result_ms.back();
    }

    // The same texts checked on this thread, one after the other, as the window did before.
    analysis::Checker checker;
    checker.check(states.front(), line);
    const double here_start = thread_cpu_ms();
    for (const QString &state : states)
        checker.check(state, line);
    figures.same_checks_here_per_key = (thread_cpu_ms() - here_start) / keys;

    QTextCursor typed_part = editor.textCursor();
    typed_part.setPosition(start, QTextCursor::KeepAnchor);
    typed_part.removeSelectedText();
    editor.close_completion();
    settle(session);
    return figures;
}

// The median round of each figure: the machine may be busy with other work now and then.
Figures type_into(const QString &text, int line, const QString &typed)
{
    CodeEditor editor;
    editor.resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    editor.set_exact_text(text);
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    QTextCursor cursor(editor.document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    editor.centerCursor();
    settle(editor.session());

    std::vector<Figures> rounds;
    for (int round = 0; round < ROUNDS; ++round)
        rounds.push_back(type_round(editor, line, typed));
    const auto median = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures &figures : rounds)
            values.push_back(figures.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Figures figures = rounds.back();
    for (double Figures::*field :
         {&Figures::window_cpu_per_key, &Figures::other_cpu_per_key, &Figures::result_median_ms,
          &Figures::key_90th_ms, &Figures::same_checks_here_per_key})
        figures.*field = median(field);
    // The worst of all rounds.
    for (const Figures &round : rounds) {
        figures.result_worst_ms = std::max(figures.result_worst_ms, round.result_worst_ms);
        figures.longest_key_ms = std::max(figures.longest_key_ms, round.longest_key_ms);
        figures.longest_paint_ms = std::max(figures.longest_paint_ms, round.longest_paint_ms);
        figures.longest_other_ms = std::max(figures.longest_other_ms, round.longest_other_ms);
    }
    return figures;
}

void print_row(const char *label, double big, double small)
{
    std::printf("  %-52s %9.3f ms  %9.3f ms  %6.1fx\n", label, big, small,
                small > 0 ? big / small : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);

    QString path = app.arguments().value(1);
    if (path.isEmpty()) {
        const QString library = python313_library();
        if (!library.isEmpty())
            path = QDir(library).filePath(DEFAULT_FILE);
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        std::printf("bench_typing: no file to type into (give one, or install CPython 3.13)\n");
        return 0;
    }
    QString text = QString::fromUtf8(file.readAll());
    const int line = middle_of_class(text);
    // The keys go to the end of a fresh line of the method's body.
    text = with_typing_line(text, line);
    const QString typed = QString::fromLatin1(TYPED_IN_CLASS);
    std::printf("bench_typing: %lld keys at line %d of %s (%lld lines, %lld characters)\n",
                qlonglong(typed.size()), line, qPrintable(path), qlonglong(text.count(u'\n')),
                qlonglong(text.size()));

    // The small file first: the big one's background thread is still busy freeing its memory a
    // while after its editor is gone.
    const Figures small = type_into(QString::fromLatin1(SMALL_TEXT), SMALL_LINE, typed);
    const Figures big = type_into(text, line, typed);
    std::printf("  %-52s %12s  %12s  %7s\n", "", "big class", "3-line file", "ratio");
    print_row("CPU of the window's thread per key", big.window_cpu_per_key,
              small.window_cpu_per_key);
    print_row("CPU of other threads (the check) per key", big.other_cpu_per_key,
              small.other_cpu_per_key);
    print_row("check result published after a key, median", big.result_median_ms,
              small.result_median_ms);
    print_row("check result published after a key, worst", big.result_worst_ms,
              small.result_worst_ms);
    print_row("longest hold of the event loop by a key event", big.longest_key_ms,
              small.longest_key_ms);
    print_row("a key event's hold of the event loop, 90th percentile", big.key_90th_ms,
              small.key_90th_ms);
    print_row("longest hold by a repaint", big.longest_paint_ms, small.longest_paint_ms);
    print_row("longest hold by anything else (results among them)", big.longest_other_ms,
              small.longest_other_ms);
    print_row("the same checks on the window's thread, per key", big.same_checks_here_per_key,
              small.same_checks_here_per_key);
    std::printf("  checks in the background: big class %s, 3-line file %s\n",
                big.in_background ? "yes" : "no", small.in_background ? "yes" : "no");

    // A huge one-line expression: the tab is there at once, the check comes later.
    QString huge = QStringLiteral("x = 1");
    while (huge.size() < HUGE_EXPRESSION_LENGTH)
        huge += QStringLiteral("+1");
    huge += u'\n';
    {
        CodeEditor editor;
        editor.resize(EDITOR_WIDTH, EDITOR_HEIGHT);
        QElapsedTimer opened;
        opened.start();
        editor.set_exact_text(huge);
        editor.show();
        QCoreApplication::processEvents();
        const double shown_ms = double(opened.nsecsElapsed()) / 1e6;
        while (!editor.session()->is_checked() && opened.elapsed() < HUGE_CHECK_WAIT_MS)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const double checked_ms = double(opened.nsecsElapsed()) / 1e6;
        std::printf("  a %lld-character one-line expression: set in and shown after %.1f ms, "
                    "checked after %.1f ms%s\n",
                    qlonglong(huge.size()), shown_ms, checked_ms,
                    editor.session()->is_checked() ? "" : " (still checking: given up)");
    }
    // A check given up on still runs; the process ends without waiting for it.
    if (BackgroundCheck::live_threads() > 0) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
