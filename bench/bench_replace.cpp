// Replace All in the find bar of a real window holding a large Python file, for patterns with
// thousands of matches, beside two references measured in the same run: the toolkit's way (find
// a match, replace it, find the next, all in one undo step) and the bare string replacement
// that no editor can beat (no document, no undo, no layout, no check).
//
// Then the undo of a Replace All whose replacement still matches, with the bar marking the
// matches around the view, beside the same undo with one mark per match live (every mark is a
// cursor the document moves at each step of the undo); and Replace All with its undo on the file
// repeated to a million lines.
//
//   bench_replace [file.py]

#include "bench_support.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
// Reading the file once more per row keeps every row on the same text.
const int REPEATS = 3;
// Lines of the text whose undo runs with one mark per match: the marks times the steps of the
// undo grow with the square of it.
const int MARKED_LINES = 20'000;
const int BIG_LINES = 1'000'000;

struct Case
{
    const char *pattern;
    const char *replacement;
    bool regular_expression;
};

const Case STILL_MATCHING = {"self", "my_self", false};

const Case CASES[] = {
    {"self", "this", false},
    {"self|def", "X", true},
    {"(", "( ", false},
    {"(self)\\.(\\w+)", "\\2_\\1", true},
};

double elapsed_ms(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The toolkit's own loop: QTextDocument::find from the last replacement on, in one edit block.
int toolkit_replace_all(QTextDocument *document, const Case &row)
{
    const QRegularExpression expression(row.pattern,
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    QTextCursor edit(document);
    edit.beginEditBlock();
    int count = 0;
    QTextCursor at(document);
    while (true) {
        at = row.regular_expression ? document->find(expression, at)
                                    : document->find(QString::fromUtf8(row.pattern), at);
        if (at.isNull())
            break;
        // The groups are not expanded: the reference only does the edits.
        at.insertText(QString::fromUtf8(row.replacement));
        ++count;
    }
    edit.endEditBlock();
    return count;
}

int string_replace_all(QString &text, const Case &row)
{
    if (!row.regular_expression) {
        const int count = int(text.count(QString::fromUtf8(row.pattern), Qt::CaseInsensitive));
        text.replace(QString::fromUtf8(row.pattern), QString::fromUtf8(row.replacement),
                     Qt::CaseInsensitive);
        return count;
    }
    const QRegularExpression expression(row.pattern,
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    int count = 0;
    for (auto it = expression.globalMatch(text); it.hasNext(); it.next())
        ++count;
    // Qt's replacement names groups as \1 too.
    text.replace(expression, QString::fromUtf8(row.replacement));
    return count;
}

// One mark per match of the search, as the bar once kept them.
void mark_every_match(CodeEditor *editor, const QString &pattern)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (const QTextCursor &match : find_matches(editor->document(), pattern)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = match;
        mark.format.setBackground(QColor("#44475a"));
        marks.append(mark);
    }
    editor->set_selections(CodeEditor::SelectionKind::SearchMatches, marks);
}

struct Timings
{
    double replace_ms;
    double undo_ms;
    qsizetype replaced;
    qsizetype marks;
    // The editor's own marks (current line, underlines): cursors the edits move as well.
    qsizetype editor_marks;
};

// Replace All with the bar, then its undo, with the marks `prepare` leaves live before it.
Timings replace_and_undo(MainWindow &window, const QString &text, const Case &row,
                         const std::function<void(CodeEditor *)> &prepare)
{
    window.open_text(std::nullopt, text, false);
    QApplication::processEvents();
    FindBar *bar = window.find_bar();
    bar->regex_button()->setChecked(row.regular_expression);
    window.open_replace();
    bar->input()->setText(QString::fromUtf8(row.pattern));
    bar->replace_input()->setText(QString::fromUtf8(row.replacement));
    bar->finish_counting();
    Timings timings {};
    timings.replaced = bar->match_count();
    timings.editor_marks = window.current_editor()->extraSelections().size()
        - window.current_editor()->selections(CodeEditor::SelectionKind::SearchMatches).size();
    timings.replace_ms = elapsed_ms([&] {
        bar->replace_all_button()->click();
        QApplication::processEvents();
    });
    CodeEditor *editor = window.current_editor();
    prepare(editor);
    timings.marks = editor->selections(CodeEditor::SelectionKind::SearchMatches).size();
    timings.undo_ms = elapsed_ms([&] {
        editor->undo();
        QApplication::processEvents();
    });
    if (editor->toPlainText() != text)
        std::printf("  (undo did not give the text back)\n");
    bar->close_bar();
    window.tabs()->remove(window.tabs()->current_index());
    return timings;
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
    const QString text = QString::fromUtf8(file.readAll());
    std::printf("%s: %lld lines\n", qPrintable(path), text.count('\n') + 1LL);
    std::printf("  %-18s %8s %12s %12s %12s %10s\n", "pattern", "matches", "bar ms", "toolkit ms",
                "string ms", "undo ms");

    MainWindow window;
    window.show();
    QApplication::processEvents();
    for (const Case &row : CASES) {
        double bar_ms = 1e9;
        double toolkit_ms = 1e9;
        double string_ms = 1e9;
        double undo_ms = 1e9;
        qsizetype matches = 0;
        for (int repeat = 0; repeat < REPEATS; ++repeat) {
            window.open_text(std::nullopt, text, false);
            QApplication::processEvents();
            FindBar *bar = window.find_bar();
            bar->regex_button()->setChecked(row.regular_expression);
            window.open_replace();
            bar->input()->setText(QString::fromUtf8(row.pattern));
            bar->replace_input()->setText(QString::fromUtf8(row.replacement));
            matches = bar->match_count();
            // The click and the repaint after it, as the user waits for them.
            bar_ms = std::min(bar_ms, elapsed_ms([&] {
                                  bar->replace_all_button()->click();
                                  QApplication::processEvents();
                              }));
            CodeEditor *editor = window.current_editor();
            undo_ms = std::min(undo_ms, elapsed_ms([&] {
                                   editor->undo();
                                   QApplication::processEvents();
                               }));
            if (editor->toPlainText() != text)
                std::printf("  (undo did not give the text back)\n");
            window.tabs()->remove(window.tabs()->current_index());

            // Without the bar's live matches, which every edit would move.
            window.find_bar()->close_bar();
            window.open_text(std::nullopt, text, false);
            QApplication::processEvents();
            QTextDocument *document = window.current_editor()->document();
            toolkit_ms = std::min(toolkit_ms, elapsed_ms([&] {
                                      toolkit_replace_all(document, row);
                                      QApplication::processEvents();
                                  }));
            window.tabs()->remove(window.tabs()->current_index());

            QString copy = text;
            string_ms = std::min(string_ms, elapsed_ms([&] { string_replace_all(copy, row); }));
        }
        std::printf("  %-18s %8lld %12.1f %12.1f %12.1f %10.1f\n", row.pattern, (long long)matches,
                    bar_ms, toolkit_ms, string_ms, undo_ms);
    }

    const QString marked_text = repeated_to(text, MARKED_LINES);
    std::printf("\n\"%s\" -> \"%s\" on %d lines, then undo:\n", STILL_MATCHING.pattern,
                STILL_MATCHING.replacement, MARKED_LINES);
    std::printf("  %-26s %8s %12s %10s %8s %12s\n", "marks during the undo", "matches",
                "replace ms", "undo ms", "marks", "editor's own");
    // The remark the bar leaves for after the edit runs before the undo.
    const Timings around_view
        = replace_and_undo(window, marked_text, STILL_MATCHING, [](CodeEditor *) {});
    const Timings every_match
        = replace_and_undo(window, marked_text, STILL_MATCHING, [&](CodeEditor *editor) {
              mark_every_match(editor, STILL_MATCHING.pattern);
          });
    for (const auto &[name, timings] : {std::pair {"around the view (the bar)", around_view},
                                        std::pair {"one per match (reference)", every_match}})
        std::printf("  %-26s %8lld %12.1f %10.1f %8lld %12lld\n", name, (long long)timings.replaced,
                    timings.replace_ms, timings.undo_ms, (long long)timings.marks,
                    (long long)timings.editor_marks);

    const Timings big
        = replace_and_undo(window, repeated_to(text, BIG_LINES), CASES[0], [](CodeEditor *) {});
    std::printf("\n\"%s\" -> \"%s\" on %d lines: %lld matches, replace %.1f ms, undo %.1f ms, "
                "%lld marks of the editor's own\n",
                CASES[0].pattern, CASES[0].replacement, BIG_LINES, (long long)big.replaced,
                big.replace_ms, big.undo_ms, (long long)big.editor_marks);
    return 0;
}
