// Replace All in the find bar of a real window holding a large Python file, for patterns with
// thousands of matches, beside two references measured in the same run: the toolkit's way (find
// a match, replace it, find the next, all in one undo step) and the bare string replacement
// that no editor can beat (no document, no undo, no layout, no check).
//
//   bench_replace [file.py]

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
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
// Reading the file once more per row keeps every row on the same text.
const int REPEATS = 3;

struct Case
{
    const char *pattern;
    const char *replacement;
    bool regular_expression;
};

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
    return 0;
}
