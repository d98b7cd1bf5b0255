// Types a search into the find bar of a real window holding a large Python file and prints how
// long each keystroke takes, beside the same steps done the plain way in the same run: the
// toolkit's find called once per match, and every highlight appended to the editor's list and
// handed back one at a time.
//
//   bench_search [file.py]

#include "ui/editor/editor.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <functional>

namespace {

const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
const QStringList TYPED = {"s", "se", "sel", "self"};
// The plain way grows with the square of the match count; beyond this it would run for minutes.
const qsizetype PLAIN_MATCH_LIMIT = 8000;

void plain_find_all(CodeEditor *editor, QList<QTextCursor> &matches, const QString &pattern)
{
    editor->setExtraSelections({});
    matches.clear();
    for (QTextCursor at = editor->document()->find(pattern); !at.isNull();
         at = editor->document()->find(pattern, at))
        matches.append(at);
    for (const QTextCursor &match : std::as_const(matches)) {
        QTextEdit::ExtraSelection highlight;
        highlight.cursor = editor->textCursor();
        highlight.cursor.setPosition(match.selectionStart());
        highlight.cursor.setPosition(match.selectionEnd(), QTextCursor::KeepAnchor);
        highlight.format.setBackground(QColor("#44475a"));
        QList<QTextEdit::ExtraSelection> selections = editor->extraSelections();
        selections.append(highlight);
        editor->setExtraSelections(selections);
    }
    if (!matches.isEmpty()) {
        editor->setTextCursor(matches.first());
        editor->centerCursor();
    }
}

// Milliseconds for one keystroke: the search itself and the repaint that follows it.
double keystroke_ms(const std::function<void()> &search)
{
    QElapsedTimer timer;
    timer.start();
    search();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

struct Window
{
    explicit Window(const QString &text)
    {
        window.open_text(std::nullopt, text, false);
        window.show();
        QApplication::processEvents();
    }
    MainWindow window;
};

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

    // The first search over a file lays out every line it touches; later searches find that
    // done. So the first round shows what a user waits for right after opening the file, and the
    // plain way is compared only once its document is laid out the same way.
    Window bar(text);
    std::printf("first search after opening\n  %-8s %8s %12s\n", "field", "matches", "bar ms");
    for (const QString &typed : TYPED) {
        const double bar_ms = keystroke_ms([&] { bar.window.find_bar()->input()->setText(typed); });
        std::printf("  %-8s %8lld %12.1f\n", qPrintable(typed),
                    (long long)bar.window.find_bar()->matches().size(), bar_ms);
    }

    Window plain(text);
    QTextDocument *plain_document = plain.window.current_editor()->document();
    for (const QString &typed : TYPED) {
        for (QTextCursor at = plain_document->find(typed); !at.isNull();
             at = plain_document->find(typed, at)) { }
    }
    QList<QTextCursor> plain_matches;
    std::printf("same keys again\n  %-8s %8s %12s %12s %8s\n", "field", "matches", "bar ms",
                "plain ms", "ratio");
    bar.window.find_bar()->input()->clear();
    for (const QString &typed : TYPED) {
        const double bar_ms = keystroke_ms([&] { bar.window.find_bar()->input()->setText(typed); });
        const qsizetype count = bar.window.find_bar()->matches().size();
        if (count > PLAIN_MATCH_LIMIT) {
            std::printf("  %-8s %8lld %12.1f %12s\n", qPrintable(typed), (long long)count, bar_ms,
                        "(too slow)");
            continue;
        }
        const double plain_ms = keystroke_ms(
            [&] { plain_find_all(plain.window.current_editor(), plain_matches, typed); });
        std::printf("  %-8s %8lld %12.1f %12.1f %7.1fx\n", qPrintable(typed), (long long)count,
                    bar_ms, plain_ms, plain_ms / bar_ms);
    }

    // The matches are live cursors the document moves on every edit.
    bar.window.find_bar()->input()->setText(TYPED.first());
    QTextCursor top(bar.window.current_editor()->document());
    QElapsedTimer timer;
    timer.start();
    top.insertText("#");
    std::printf("one edit with %lld live matches: %.2f ms\n",
                (long long)bar.window.find_bar()->matches().size(), timer.nsecsElapsed() / 1e6);
    return 0;
}
