// Types a search into the find bar of a real window holding a 1,000,000-line Python file (a
// real source repeated) and prints the time to the bar's first answer, the time until its count
// is exact and the resident memory before and after, beside references measured in the same
// run: the same keys in a window holding the source once, and a plain QString count over the
// whole text. Then steps past both ends, scrolls, resizes and edits with the search live.
//
//   bench_search [file.py]

#include "bench_support.h"
#include "ui/editor/editor.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
const int BIG_LINES = 1'000'000;
// A single common letter first, as the issue measured it, then a word typed letter by letter
// and a rare one.
const QStringList TYPED = {"e", "s", "se", "sel", "self", "zzz"};

double elapsed_ms(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Resident memory in MB, from /proc/self/status.

struct Window
{
    explicit Window(const QString &text)
    {
        window.open_text(std::nullopt, text, false);
        window.show();
        QApplication::processEvents();
        window.open_search();
    }
    FindBar *bar() const { return window.find_bar(); }
    CodeEditor *editor() const { return window.current_editor(); }
    qsizetype highlights() const
    {
        return editor()->selections(CodeEditor::SelectionKind::SearchMatches).size();
    }
    MainWindow window;
};

struct Answer
{
    double first_ms;
    QString first_count;
    double exact_ms;
    qsizetype count;
};

// The keystroke with the repaint after it, then the event loop until the count is exact.
Answer type(Window &window, const QString &text)
{
    Answer answer {};
    QElapsedTimer timer;
    timer.start();
    window.bar()->input()->setText(text);
    QApplication::processEvents();
    answer.first_ms = timer.nsecsElapsed() / 1e6;
    answer.first_count = window.bar()->count_label()->text();
    while (window.bar()->is_counting())
        QApplication::processEvents();
    answer.exact_ms = timer.nsecsElapsed() / 1e6;
    answer.count = window.bar()->match_count();
    return answer;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());

    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(DEFAULT_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", qPrintable(path));
        return 0;
    }
    const QString small_text = QString::fromUtf8(file.readAll());
    const QString big_text = repeated_to(small_text, BIG_LINES);
    std::printf("%s: %lld lines, repeated to %d lines (%lld characters)\n", qPrintable(path),
                small_text.count('\n') + 1LL, BIG_LINES, (long long)big_text.size());

    Window small(small_text);
    const double before_load_mb = resident_mb();
    Window *big_window = nullptr;
    const double load_ms = elapsed_ms([&] { big_window = new Window(big_text); });
    Window &big = *big_window;
    std::printf("opening the big file: %.0f ms, resident %.0f -> %.0f MB\n", load_ms,
                before_load_mb, resident_mb());
    std::fflush(stdout);

    std::printf("\n  %-6s | %-30s | %-30s | %10s\n", "", "1,000,000 lines", "the source once",
                "QString");
    std::printf("  %-6s | %8s %8s %12s | %8s %8s %12s | %10s %s\n", "field", "first ms", "exact ms",
                "matches", "first ms", "exact ms", "matches", "count ms", "resident MB");
    for (const QString &typed : TYPED) {
        const double resident_before = resident_mb();
        const Answer on_big = type(big, typed);
        const double resident_after = resident_mb();
        const Answer on_small = type(small, typed);
        qsizetype plain = 0;
        const double plain_ms
            = elapsed_ms([&] { plain = big_text.count(typed, Qt::CaseInsensitive); });
        std::printf("  %-6s | %8.1f %8.1f %12lld | %8.1f %8.1f %12lld | %10.1f %.0f -> %.0f\n",
                    qPrintable(typed), on_big.first_ms, on_big.exact_ms, (long long)on_big.count,
                    on_small.first_ms, on_small.exact_ms, (long long)on_small.count, plain_ms,
                    resident_before, resident_after);
        std::printf("  %-6s   first answer \"%s\", highlights %lld%s\n", "",
                    qPrintable(on_big.first_count), (long long)big.highlights(),
                    plain == on_big.count ? "" : "  (differs from the QString count)");
        std::fflush(stdout);
    }

    // The other modes, each toggled on its own and typed afresh.
    struct Mode
    {
        const char *name;
        QPushButton *toggle;
        const char *pattern;
    };
    const Mode modes[] = {
        {"match case", big.bar()->case_button(), "Self"},
        {"whole words", big.bar()->word_button(), "self"},
        {"regular expression", big.bar()->regex_button(), "self\\.\\w+\\("},
    };
    std::printf("\n  %-20s %-14s %8s %8s %12s\n", "mode", "field", "first ms", "exact ms",
                "matches");
    for (const Mode &mode : modes) {
        mode.toggle->setChecked(true);
        big.bar()->input()->clear();
        const Answer answer = type(big, mode.pattern);
        mode.toggle->setChecked(false);
        std::printf("  %-20s %-14s %8.1f %8.1f %12lld\n", mode.name, mode.pattern, answer.first_ms,
                    answer.exact_ms, (long long)answer.count);
    }
    big.bar()->input()->clear();

    // Stepping past both ends goes round the whole text.
    type(big, TYPED.at(1));
    std::printf("\nwith \"%s\" live (%lld matches):\n", qPrintable(TYPED.at(1)),
                (long long)big.bar()->match_count());
    const double up_ms = elapsed_ms([&] {
        big.bar()->previous_button()->click();
        QApplication::processEvents();
    });
    std::printf("  up from the first match to the last: %.1f ms (line %d, \"%s\")\n", up_ms,
                big.editor()->textCursor().blockNumber() + 1,
                qPrintable(big.bar()->count_label()->text()));
    const double down_ms = elapsed_ms([&] {
        big.bar()->next_button()->click();
        QApplication::processEvents();
    });
    std::printf("  down from the last match to the first: %.1f ms (line %d, \"%s\")\n", down_ms,
                big.editor()->textCursor().blockNumber() + 1,
                qPrintable(big.bar()->count_label()->text()));

    QScrollBar *vertical = big.editor()->verticalScrollBar();
    const double scroll_ms = elapsed_ms([&] {
        vertical->setValue(vertical->maximum() / 2);
        QApplication::processEvents();
    });
    std::printf("  scrolling to the middle: %.1f ms, %lld highlights around line %d\n", scroll_ms,
                (long long)big.highlights(), vertical->value() + 1);
    const double resize_ms = elapsed_ms([&] {
        big.window.resize(big.window.width(), big.window.height() * 2);
        QApplication::processEvents();
    });
    std::printf("  a window twice as tall: %.1f ms, %lld highlights\n", resize_ms,
                (long long)big.highlights());

    // A keystroke in the editor recounts its line and marks the view again; the same keystroke
    // with the bar closed is the editor's own cost (the check, the highlighter).
    QTextCursor typing = big.editor()->cursorForPosition(QPoint(0, 0));
    big.editor()->setTextCursor(typing);
    const qsizetype before_edit = big.bar()->match_count();
    const double edit_ms = elapsed_ms([&] {
        typing.insertText(TYPED.at(1));
        QApplication::processEvents();
    });
    std::printf("  one keystroke in the editor: %.1f ms, count %lld -> %lld\n", edit_ms,
                (long long)before_edit, (long long)big.bar()->match_count());
    big.bar()->close_bar();
    const double closed_ms = elapsed_ms([&] {
        typing.insertText(TYPED.at(1));
        QApplication::processEvents();
    });
    std::printf("  the same keystroke with the bar closed: %.1f ms\n", closed_ms);
    std::printf("resident %.0f MB at the end, %.0f MB at the peak\n", resident_mb(),
                resident_mb("VmHWM:"));
    delete big_window;
    return 0;
}
