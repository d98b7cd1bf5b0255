/*
 * Drives the find and replace bar from outside and compares what it shows with independent
 * references: hand-written positions, the toolkit's own find, Python's re and a fresh search of
 * the same text. The tests work at three levels: a whole window, an editor with a bar of its own,
 * and a bare document with its match counter. In each, a text goes in, a pattern starts a search,
 * and the count, current index, selection and highlights are then read back. On long texts the
 * search returns before counting ends, so exact totals may be compared only once the event loop
 * has run or counting was finished explicitly. Tests share no state: each builds its own window,
 * page or document.
 */
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/document_matches.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

// Lets a test table carry search options: QTest keeps each cell in a QVariant, which needs the
// type declared as a metatype before a column of it can be added or fetched.
Q_DECLARE_METATYPE(FindOptions)

namespace {

using Ranges = QList<QPair<int, int>>;

// These two must equal the colours the editor paints with. highlighted() tells matches from the
// other extra selections by background alone, so after a colour change in the editor it would
// return an empty list even though the matches are marked.
const QColor MATCH_BACKGROUND("#44475a");
const QColor CURRENT_LINE_BACKGROUND("#2a2d2e");

// A real window in a fresh home folder with one untitled tab holding the text, so its editor
// page is current.
struct Fixture
{
    explicit Fixture(const QString &text) { window.open_text(std::nullopt, text, false); }
    // Shown and active, for the keys that only reach a window with the focus.
    void show_active()
    {
        window.show();
        window.activateWindow();
        // A failing QVERIFY returns from this helper only. The test is recorded as failed, but its
        // body goes on after the call.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Members are built in this order and destroyed in reverse, so the temporary home and the
    // scripted dialogs are in place before the window starts and the home outlives it. Moving the
    // window up would let it start without them.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow window;
};

// Turns cursors into plain numbers. Cursors move with later edits while these pairs stay as they
// were, so a result can be compared with fixed positions. A pair holds the lower position first,
// whichever way the cursor was selected.
Ranges ranges_of(const QList<QTextCursor> &cursors)
{
    Ranges ranges;
    for (const QTextCursor &cursor : cursors)
        ranges.append({cursor.selectionStart(), cursor.selectionEnd()});
    return ranges;
}

// The toolkit's own find, match after match, as the reference the bar's matches must equal.
Ranges toolkit_find(QTextDocument *document, const QString &pattern)
{
    QList<QTextCursor> found;
    // Passing the last hit back in makes the search go on after the end of its selection, so hits
    // do not overlap: "aa" in "aaaa" gives 0-2 and 2-4, not 1-3. A null cursor ends the loop. No
    // flags are passed, so case is ignored, as in the bar's default mode.
    for (QTextCursor at = document->find(pattern); !at.isNull(); at = document->find(pattern, at))
        found.append(at);
    return ranges_of(found);
}

// The extra selections that are match highlights, as ranges.
Ranges highlighted(const CodeEditor *editor)
{
    Ranges ranges;
    for (const QTextEdit::ExtraSelection &selection : editor->extraSelections()) {
        // The order is the one the editor lists its selections in; nothing is sorted here, so
        // comparing with a literal list also checks that order.
        if (selection.format.background().color() == MATCH_BACKGROUND)
            ranges.append({selection.cursor.selectionStart(), selection.cursor.selectionEnd()});
    }
    return ranges;
}

// Every extra selection of the editor as its range, background and underline, in the editor's
// order, so whole lists compare.
QStringList described(const CodeEditor *editor)
{
    // ExtraSelection has no equality operator, so each one becomes a string. A match from 2 to 5
    // without an underline reads "2-5 #44475a 0". A failed comparison of two such lists also
    // prints readable values.
    QStringList parts;
    for (const QTextEdit::ExtraSelection &selection : editor->extraSelections()) {
        parts.append(QString("%1-%2 %3 %4")
                         .arg(selection.cursor.selectionStart())
                         .arg(selection.cursor.selectionEnd())
                         .arg(selection.format.background().color().name())
                         .arg(int(selection.format.underlineStyle())));
    }
    return parts;
}

// The extra selections besides the bracket pair beside the cursor: the cursor of a selected
// match often stands before a "(".
qsizetype marks_besides_brackets(const CodeEditor *editor)
{
    // Subtracting the bracket marks gives the same number whether or not the cursor happens to
    // stand beside a bracket, so the tests need not work out which case a step lands in.
    return editor->extraSelections().size()
        - editor->selections(CodeEditor::SelectionKind::Brackets).size();
}

QPair<int, int> editor_selection(const CodeEditor *editor)
{
    // The direction of the selection is lost here. Tests that care which end the cursor is on read
    // anchor() and position() themselves.
    const QTextCursor cursor = editor->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

void place_cursor(CodeEditor *editor, int position)
{
    // textCursor() returns a copy, so the move has no effect on the editor until it is set back.
    // Moving without KeepAnchor also drops the selection, which the tests use to step off a match.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(position);
    editor->setTextCursor(cursor);
}

// A long Python text whose lines differ: numbers, words that stand alone and inside others,
// indentation, capitals. It has no undefined name: every underline of the check is a cursor
// that each edit of a Replace All moves, and thousands of them make it slow.
QString long_text(int lines)
{
    const QStringList shapes = {
        "class Shape%1:",
        "    def area_%1(self, x):",
        "        return self.x * %1 + x",
        "",
        "    # Self-test %1: x, xx, max(x)",
        "print(f'{Shape0!r}', %1)",
    };
    QStringList text;
    text.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        const QString &shape = shapes.at(i % shapes.size());
        // The blank shape has no placeholder, and calling arg() on it would print a warning for
        // every sixth line.
        text.append(shape.isEmpty() ? shape : shape.arg(i));
    }
    return text.join('\n');
}

// Python's re counting line by line, the reference for every mode: plain text is escaped and
// whole words are bounded by \b (the same as the bar's word characters in ASCII text).
std::optional<qsizetype> python_count(const QString &text, const QString &pattern,
                                      FindOptions options)
{
    // An empty path means there is no interpreter. The caller turns the missing value into a
    // skipped test instead of a failure.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        return std::nullopt;
    // The five fields arrive in one string split at NUL characters, which none of them contains.
    // Counting line by line lets ^ and $ hold at every line and keeps a match from crossing a line
    // end. findall also counts empty matches, so "^" gives one per line.
    const char *script = R"(
import re, sys
text, pattern, case, words, regex = sys.stdin.read().split("\0")
if regex != "1":
    pattern = re.escape(pattern)
if words == "1":
    pattern = r"\b(?:" + pattern + r")\b"
flags = 0 if case == "1" else re.IGNORECASE
expression = re.compile(pattern, flags)
print(sum(len(expression.findall(line)) for line in text.split("\n")))
)";
    QProcess process;
    process.start(python, {"-c", script});
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The text goes through standard input because tens of thousands of lines can exceed what a
    // command line may hold. The field order must stay the one the script unpacks.
    process.write(QStringList {text, pattern, flag(options.match_case), flag(options.whole_words),
                               flag(options.regular_expression)}
                      .join(QChar(0))
                      .toUtf8());
    // The script reads until the end of its input. Without closing the channel it would go on
    // waiting and the next line would run into its timeout.
    process.closeWriteChannel();
    // A process that did not start or ran longer than a minute makes the wait return false; a
    // script that failed, for example on a pattern Python rejects, leaves a non-zero exit code.
    // Both give no reference count.
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed().toLongLong();
}

// The editor's highlights of matches, as ranges in document order.
Ranges match_highlights(const CodeEditor *editor)
{
    // Asks the editor for the matches by kind, where highlighted() goes by colour, so brackets,
    // issues and the current line need no filtering out.
    Ranges ranges;
    for (const QTextEdit::ExtraSelection &selection :
         editor->selections(CodeEditor::SelectionKind::SearchMatches))
        ranges.append({selection.cursor.selectionStart(), selection.cursor.selectionEnd()});
    // The callers look ranges up with a binary search, which needs them sorted. Pairs compare by
    // start and then by end.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// The matches in the lines shown, by the toolkit's own find (plain text).
Ranges matches_in_view(CodeEditor *editor, const QString &pattern)
{
    const QScrollBar *vertical = editor->verticalScrollBar();
    QTextDocument *document = editor->document();
    // Uses the scroll bar's value as a line number. That holds while every line takes exactly one
    // row; with wrapped lines the value would count rows and no longer name a line of the
    // document.
    const QTextBlock first = document->findBlockByNumber(vertical->value());
    // One page below the top line, held to the last line: near the end of the text the sum would
    // pass the last block, and an invalid block has no position to stop at.
    const QTextBlock last = document->findBlockByNumber(
        std::min(vertical->value() + vertical->pageStep(), document->blockCount() - 1));
    Ranges ranges;
    // The end of the last line, its line break included, is where the next line starts, so a match
    // that begins there or later is out of view. The null check comes first because a search that
    // reaches the end of the document yields a null cursor.
    for (QTextCursor at = document->find(pattern, first.position());
         !at.isNull() && at.selectionStart() < last.position() + last.length();
         at = document->find(pattern, at))
        ranges.append({at.selectionStart(), at.selectionEnd()});
    return ranges;
}

bool contains_all(const Ranges &all, const Ranges &part)
{
    // The first list must be sorted; the order of the second does not matter. An empty second list
    // counts as contained, so a caller that wants real evidence also has to check that it is not
    // empty.
    for (const auto &range : part) {
        if (!std::binary_search(all.begin(), all.end(), range))
            return false;
    }
    return true;
}

// A shown editor with its own bar, as the window has them, without the rest of the window.
struct Page
{
    explicit Page(const QString &text)
    {
        // The text is in place before the bar gets the editor, so loading it is not an edit the
        // bar has to follow.
        editor.setPlainText(text);
        bar.set_editor(&editor);
        editor.resize(800, 600);
        editor.show();
        bar.show();
    }
    void search(const QString &pattern, FindOptions options = {})
    {
        // The toggles come before the text. With the field still empty on a new page, the pattern
        // is then searched once with its final options, not first with the options left from
        // before.
        bar.case_button()->setChecked(options.match_case);
        bar.word_button()->setChecked(options.whole_words);
        bar.regex_button()->setChecked(options.regular_expression);
        // Setting a different text signals a change and starts the search at once. Setting the
        // text the field already holds signals nothing, so a page needs a new pattern for a new
        // search.
        bar.input()->setText(pattern);
    }
    TempHome home;
    CodeEditor editor;
    // Declared after the editor it was given, so the bar is destroyed first and does not outlive
    // the object it points to.
    FindBar bar;
};

} // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data is not a test itself: it
// fills a table for the slot named without the ending, which then runs once per row and fetches
// the columns by name.
class TestSearch : public QObject
{
    Q_OBJECT
private slots:
    void bar_widgets_in_order()
    {
        Fixture f("");
        FindBar *bar = f.window.find_bar();
        // The window is not shown in this test, so isVisible() would be false for every widget in
        // it. isHidden() tells whether the bar itself was hidden.
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->layout()->contentsMargins(), QMargins(6, 4, 6, 4));
        // The search row, then the replace row (hidden outside replace mode).
        auto *rows = qobject_cast<QVBoxLayout *>(bar->layout());
        // The cast yields null when the layout is of another kind, and stopping here keeps the
        // lines below from using a null pointer.
        QVERIFY(rows);
        QCOMPARE(rows->count(), 2);
        auto *row = qobject_cast<QHBoxLayout *>(rows->itemAt(0)->layout());
        QVERIFY(row);
        const QList<QWidget *> search_row = {
            bar->input(),       bar->error_label(),  bar->case_button(),
            bar->word_button(), bar->regex_button(), bar->previous_button(),
            bar->next_button(), bar->count_label(),  bar->close_button(),
        };
        // Comparing the counts first makes a missing or added widget fail here and guarantees that
        // itemAt(i) in the loop is not null.
        QCOMPARE(row->count(), search_row.size());
        for (int i = 0; i < search_row.size(); ++i)
            QCOMPARE(row->itemAt(i)->widget(), search_row.at(i));
        QCOMPARE(rows->itemAt(1)->widget(), bar->replace_row());
        QVERIFY(bar->replace_row()->isHidden());
        auto *replace_row = qobject_cast<QHBoxLayout *>(bar->replace_row()->layout());
        QVERIFY(replace_row);
        // Compared by pointer, so the order on screen is checked and not just that four widgets
        // exist.
        const QList<QWidget *> replace_widgets = {bar->replace_input(), bar->replace_error_label(),
                                                  bar->replace_button(), bar->replace_all_button()};
        QCOMPARE(replace_row->count(), replace_widgets.size());
        for (int i = 0; i < replace_widgets.size(); ++i)
            QCOMPARE(replace_row->itemAt(i)->widget(), replace_widgets.at(i));

        QCOMPARE(bar->input()->placeholderText(), QString("Find in file (Ctrl+F)"));
        QCOMPARE(bar->input()->text(), QString());
        QCOMPARE(bar->count_label()->text(), QString());
        QVERIFY(bar->error_label()->isHidden());
        const QList<QPair<QPushButton *, QString>> buttons = {
            {bar->previous_button(), "\u25b2"},
            {bar->next_button(), "\u25bc"},
            {bar->close_button(), "\u2715"},
        };
        for (const auto &[button, glyph] : buttons) {
            QCOMPARE(button->text(), glyph);
            // Equal minimum and maximum widths mean the button cannot stretch or shrink with the
            // bar.
            QCOMPARE(button->minimumWidth(), 28);
            QCOMPARE(button->maximumWidth(), 28);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(button->styleSheet(), QString("border: none;"));
            QCOMPARE(button->toolTip(), QString());
        }
        const QList<QPair<QPushButton *, QStringList>> toggles = {
            {bar->case_button(), {"Aa", "Match Case"}},
            {bar->word_button(), {"W", "Whole Word"}},
            {bar->regex_button(), {".*", "Regular Expression"}},
        };
        // The default search stays as it was: case ignored, plain text anywhere in a word.
        for (const auto &[toggle, texts] : toggles) {
            QCOMPARE(toggle->text(), texts.at(0));
            QCOMPARE(toggle->toolTip(), texts.at(1));
            QVERIFY(toggle->isCheckable());
            QVERIFY(!toggle->isChecked());
        }
        QCOMPARE(bar->replace_input()->placeholderText(), QString("Replace with"));
        QCOMPARE(bar->replace_button()->text(), QString("Replace"));
        QCOMPARE(bar->replace_all_button()->text(), QString("Replace All"));
    }

    // Positions count characters from the start of the document, line breaks included. In
    // "print(1)\nPrint(2)\n" the first line takes 0 to 7 and its break 8, so the second match is
    // 9-14.
    void matches_and_count_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("count");
        QTest::addColumn<Ranges>("matches");

        // The first match is selected at once, so the count says which one it is.
        QTest::newRow("print and Print, case ignored") << "print(1)\nPrint(2)\n"
                                                       << "print"
                                                       << "1 of 2" << Ranges {{0, 5}, {9, 14}};
        QTest::newRow("pattern in capitals") << "print(1)\nPrint(2)\n"
                                             << "PRINT"
                                             << "1 of 2" << Ranges {{0, 5}, {9, 14}};
        // After 0-2 the search goes on at 2, so 1-3 is not a match.
        QTest::newRow("aa in aaaa, never overlapping") << "aaaa"
                                                       << "aa"
                                                       << "1 of 2" << Ranges {{0, 2}, {2, 4}};
        // After 0-2 a single letter is left, too short for another match.
        QTest::newRow("aa in aaa") << "aaa"
                                   << "aa"
                                   << "1 of 1" << Ranges {{0, 2}};
        QTest::newRow("no occurrence") << "print(1)\n"
                                       << "xyz"
                                       << "0" << Ranges {};
        // The two lines would hold "abab" only if the line break were ignored, so this row pins
        // down that matches stay within one line.
        QTest::newRow("longer than any line") << "ab\nab\n"
                                              << "abab"
                                              << "0" << Ranges {};
        QTest::newRow("not restricted to whole words") << "printer my_print"
                                                       << "print"
                                                       << "1 of 2" << Ranges {{0, 5}, {11, 16}};
        QTest::newRow("letters beyond ASCII") << "\u00c4rger \u00e4rger"
                                              << "\u00e4RGER"
                                              << "1 of 2" << Ranges {{0, 5}, {6, 11}};
        // The no-break space at 1 counts as a space just like the plain one at 3.
        QTest::newRow("a space finds a no-break space") << "a\u00a0b c"
                                                        << " "
                                                        << "1 of 2" << Ranges {{1, 2}, {3, 4}};
        // Three line breaks stand at 1, 2 and 3, so the second x is at 4. It ends the text without
        // a break, which would expose a search that handles only terminated lines.
        QTest::newRow("empty lines and the last line") << "x\n\n\nx"
                                                       << "x"
                                                       << "1 of 2" << Ranges {{0, 1}, {4, 5}};
    }

    void matches_and_count()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, count);
        QFETCH(Ranges, matches);
        Fixture f(text);
        f.window.open_search();
        // The assignment alone runs the search; nothing else is pressed before the results are
        // read.
        f.window.find_bar()->input()->setText(pattern);

        QCOMPARE(f.window.find_bar()->count_label()->text(), count);
        QCOMPARE(ranges_of(f.window.find_bar()->matches()), matches);
        // Without a match there is no current one, which the bar reports as -1, not 0.
        QCOMPARE(f.window.find_bar()->current_index(), matches.isEmpty() ? -1 : 0);
        if (!matches.isEmpty())
            QCOMPARE(editor_selection(f.window.current_editor()), matches.first());
    }

    // The bar reads each line once instead of asking the toolkit match by match; both must find
    // the same ranges.
    void matches_equal_the_toolkit_find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("patterns");

        QTest::newRow("runs of one letter")
            << "aaaa\naaa\n\naAaA\na" << QStringList {"a", "aa", "aaa", "AAAA", "aaaaa"};
        QTest::newRow("no-break spaces")
            << "x\u00a0y x y\n\u00a0\u00a0" << QStringList {" ", "x y", "\u00a0", "  "};
        QTest::newRow("case folding")
            << "Stra\u00dfe STRASSE stra\u00dfe \u0130i\u0131I \u03a3\u0391\u03a3 "
               "\u03c3\u03b1\u03c2"
            << QStringList {"stra\u00dfe", "STRASSE", "\u00df", "i", "I", "\u03c3", "\u03c2"};
        // Positions count UTF-16 units, and this letter takes two of them. The text is therefore 9
        // units long and the x stands at 6; a search that stepped by whole characters would report
        // other ranges.
        QTest::newRow("surrogate pairs") << "\U0001d4b3\U0001d4b3\U0001d4b3x\U0001d4b3"
                                         << QStringList {"\U0001d4b3", "\U0001d4b3\U0001d4b3", "x"};
        QTest::newRow("line separator inside a line")
            << "a\u2028b\na b" << QStringList {"a\u2028b", "\u2028", "b"};
        QTest::newRow("one long line")
            << QString("ab").repeated(1000) + "\n" + QString("ba").repeated(3)
            << QStringList {"ab", "ba", "abab", "b"};
        // The last pattern contains a line break, which no single line holds, so it checks that
        // both searches come back empty.
        QTest::newRow("python source")
            << "def print_all(items):\n    for item in items:\n        print(item)\n"
            << QStringList {"item", "in", "(", "    ", ":\n"};
    }

    void matches_equal_the_toolkit_find()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, patterns);
        Fixture f(text);
        for (const QString &pattern : patterns) {
            // Every pattern runs in the same window, so this also checks that a new search leaves
            // nothing behind from the previous one.
            f.window.find_bar()->find_all(pattern);
            const Ranges expected = toolkit_find(f.window.current_editor()->document(), pattern);
            QCOMPARE(ranges_of(f.window.find_bar()->matches()), expected);
            QCOMPARE(f.window.find_bar()->count_label()->text(),
                     expected.isEmpty() ? QString("0") : QString("1 of %1").arg(expected.size()));
        }
    }

    // The matches are their own kind of extra selection: stepping and moving the cursor keep them
    // while the current-line highlight follows the cursor; only a new search replaces them.
    void highlights_stay_while_the_cursor_moves()
    {
        Fixture f("print(1)\nPrint(2)\nprint(3)\n");
        CodeEditor *editor = f.window.current_editor();
        // "Print" is a misspelt built-in to the live check; its underline is not what this test
        // is about, so only the current line stands beside the matches.
        editor->set_selections(CodeEditor::SelectionKind::Issues, {});
        // The cursor starts at the end of the first match, and the search still selects that match
        // rather than the one after the cursor.
        place_cursor(editor, 5);
        f.window.find_bar()->find_all("print");
        const Ranges all {{0, 5}, {9, 14}, {18, 23}};
        QCOMPARE(highlighted(editor), all);
        // Three matches and the current line.
        QCOMPARE(marks_besides_brackets(editor), 4);
        QCOMPARE(editor_selection(editor), qMakePair(0, 5));

        f.window.find_bar()->move(+1);
        QCOMPARE(highlighted(editor), all);
        const QList<QTextEdit::ExtraSelection> stepped = editor->extraSelections();
        QCOMPARE(marks_besides_brackets(editor), 4);
        // The current line comes first in the editor's list. Its block number shows that it
        // followed the step to the second line while the match list stayed the same.
        QCOMPARE(stepped.first().format.background().color(), CURRENT_LINE_BACKGROUND);
        QCOMPARE(stepped.first().cursor.blockNumber(), 1);
        QCOMPARE(editor_selection(editor), qMakePair(9, 14));

        place_cursor(editor, 0);
        QCOMPARE(highlighted(editor), all);
        QCOMPARE(marks_besides_brackets(editor), 4);
        QCOMPARE(editor->extraSelections().first().cursor.blockNumber(), 0);

        // One character longer than before, so each range must end one further: ranges left over
        // from the old pattern would show at once.
        f.window.find_bar()->find_all("print(");
        QCOMPARE(highlighted(editor), (Ranges {{0, 6}, {9, 15}, {18, 24}}));
        QCOMPARE(marks_besides_brackets(editor), 4);
        QCOMPARE(editor_selection(editor), qMakePair(0, 6));
    }

    // The match highlights are added to the editor's own selections, which stay first.
    void a_match_adds_one_highlight_beside_the_editor_selections()
    {
        Fixture f("print(1)\n");
        CodeEditor *editor = f.window.current_editor();
        const QStringList before = described(editor);
        QVERIFY(!before.isEmpty());
        QVERIFY(highlighted(editor).isEmpty());
        // In "print(1)" the letters i, n and t stand at 2, 3 and 4, so the match is 2-5.
        f.window.find_bar()->find_all("int");
        // The cursor at the match's end stands before "(", so its bracket pair is marked too.
        QCOMPARE(marks_besides_brackets(editor), before.size() + 1);
        QCOMPARE(highlighted(editor), (Ranges {{2, 5}}));
        QCOMPARE(editor->extraSelections().first().format.background().color(),
                 CURRENT_LINE_BACKGROUND);
        QCOMPARE(editor_selection(editor), qMakePair(2, 5));
    }

    void no_match_leaves_the_editor_alone()
    {
        Fixture f("print(1)\nprint(2)\n");
        place_cursor(f.window.current_editor(), 3);
        // Taken after placing the cursor, because moving it changes the current line and possibly
        // the brackets. The whole list is compared later, so an added, lost or reordered mark
        // fails.
        const QStringList before = described(f.window.current_editor());
        QVERIFY(!before.isEmpty());
        f.window.open_search();
        QTest::keyClicks(f.window.find_bar()->input(), "zz");

        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("0"));
        QCOMPARE(described(f.window.current_editor()), before);
        QCOMPARE(f.window.current_editor()->textCursor().position(), 3);
        QVERIFY(!f.window.current_editor()->textCursor().hasSelection());
        QVERIFY(f.window.find_bar()->matches().isEmpty());
        QCOMPARE(f.window.find_bar()->current_index(), -1);

        // With an empty match list both buttons must do nothing: no move of the cursor, and an
        // index that stays -1 instead of wrapping to some number.
        f.window.find_bar()->next_button()->click();
        f.window.find_bar()->previous_button()->click();
        QCOMPARE(f.window.current_editor()->textCursor().position(), 3);
        QCOMPARE(f.window.find_bar()->current_index(), -1);
    }

    void emptied_field_keeps_the_matches_for_stepping()
    {
        Fixture f("x = 1\nx = 2\nx = 3\n");
        f.window.open_search();
        // Typing runs a search after each key, for "x", "x " and "x =". The results below belong
        // to the last one.
        QTest::keyClicks(f.window.find_bar()->input(), "x =");
        f.window.find_bar()->next_button()->click();
        // Each line takes six characters with its break, so the matches start at 0, 6 and 12. The
        // copy is what the list must still equal after the field has been emptied.
        const QList<QTextCursor> matches = f.window.find_bar()->matches();
        QCOMPARE(ranges_of(matches), (Ranges {{0, 3}, {6, 9}, {12, 15}}));

        QCOMPARE(highlighted(f.window.current_editor()).size(), 3);
        f.window.find_bar()->input()->clear();
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString());
        // Only the highlights go; the current line stays.
        QVERIFY(highlighted(f.window.current_editor()).isEmpty());
        // The text has no brackets, so the plain size can be compared without taking bracket marks
        // off.
        QCOMPARE(f.window.current_editor()->extraSelections().size(), 1);
        QCOMPARE(f.window.current_editor()->extraSelections().first().format.background().color(),
                 CURRENT_LINE_BACKGROUND);
        QCOMPARE(f.window.find_bar()->matches(), matches);
        QCOMPARE(f.window.find_bar()->current_index(), 1);
        QCOMPARE(editor_selection(f.window.current_editor()), qMakePair(6, 9));

        // The index was 1, so stepping continues from there to 2 and then wraps to 0; emptying the
        // field did not reset it.
        f.window.find_bar()->next_button()->click();
        QCOMPARE(f.window.find_bar()->current_index(), 2);
        QCOMPARE(editor_selection(f.window.current_editor()), qMakePair(12, 15));
        f.window.find_bar()->next_button()->click();
        QCOMPARE(f.window.find_bar()->current_index(), 0);
        QCOMPARE(editor_selection(f.window.current_editor()), qMakePair(0, 3));
    }

    // The expected index is the sum of the moves taken modulo the three matches: seven steps down
    // give 7 mod 3 = 1, and one step up from 0 gives 2.
    void stepping_wraps_around_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<int>("index");

        QTest::newRow("first match after the search") << QList<int> {} << 0;
        QTest::newRow("down once") << QList<int> {+1} << 1;
        QTest::newRow("up from the first to the last") << QList<int> {-1} << 2;
        QTest::newRow("down from the last to the first") << QList<int> {+1, +1, +1} << 0;
        QTest::newRow("up twice from the first") << QList<int> {-1, -1} << 1;
        QTest::newRow("down past the end twice") << QList<int> {+1, +1, +1, +1, +1, +1, +1} << 1;
        QTest::newRow("down then back up") << QList<int> {+1, -1} << 0;
    }

    // The selection follows the current match: the match text selected, the cursor at its end.
    void stepping_wraps_around()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, index);
        // The three matches differ in case and are separated by a line without a match and an
        // empty line, so stepping cannot pass by simply going line by line.
        Fixture f("Find me\nnothing\nfind ME\n\nfInD mE");
        f.window.open_search();
        QTest::keyClicks(f.window.find_bar()->input(), "find me");
        QCOMPARE(f.window.find_bar()->matches().size(), 3);
        for (int delta : moves)
            (delta < 0 ? f.window.find_bar()->previous_button()
                       : f.window.find_bar()->next_button())
                ->click();

        QCOMPARE(f.window.find_bar()->current_index(), index);
        const QTextCursor match = f.window.find_bar()->matches().at(index);
        const QTextCursor cursor = f.window.current_editor()->textCursor();
        // Anchor and position are read separately because they also tell the direction: a
        // selection made from the end to the start would cover the same text and fail here.
        QCOMPARE(cursor.anchor(), match.selectionStart());
        QCOMPARE(cursor.position(), match.selectionEnd());
        QCOMPARE(cursor.selectedText().toLower(), QString("find me"));
    }

    void selected_match_is_centred()
    {
        QStringList lines;
        // Both needles lie far from the first and last line. Near either end the editor could not
        // scroll far enough to bring a line to the middle.
        for (int i = 0; i < 300; ++i)
            lines.append(i == 80 || i == 200 ? "needle = 1" : "pass");
        Fixture f(lines.join('\n'));
        f.window.show();
        // The viewport has its real height only once the window is on screen, and the middle
        // computed below depends on it.
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const int line_height = f.window.current_editor()->fontMetrics().height();
        const int middle = f.window.current_editor()->viewport()->height() / 2;
        // The view must be more than eight lines high. In a smaller one nearly any line would be
        // within the tolerance and the test would prove nothing.
        QVERIFY(middle > 4 * line_height);
        // The editor scrolls by whole lines and keeps a document margin, so "centred" means within
        // about a line and a half of the middle.
        const int tolerance = line_height * 3 / 2;

        f.window.find_bar()->find_all("needle");
        QCOMPARE(f.window.current_editor()->textCursor().blockNumber(), 80);
        // cursorRect() is in viewport coordinates, so its centre can be compared directly with
        // half the viewport's height.
        QVERIFY(qAbs(f.window.current_editor()->cursorRect().center().y() - middle) <= tolerance);
        f.window.find_bar()->move(+1);
        QCOMPARE(f.window.current_editor()->textCursor().blockNumber(), 200);
        QVERIFY(qAbs(f.window.current_editor()->cursorRect().center().y() - middle) <= tolerance);
    }

    void matches_move_with_later_edits()
    {
        Fixture f("a = 1\nb = a\n");
        f.window.find_bar()->find_all("a");
        QCOMPARE(ranges_of(f.window.find_bar()->matches()), (Ranges {{0, 1}, {10, 11}}));
        // A cursor of its own edits the document without going through the editor's cursor, as a
        // change from elsewhere would.
        QTextCursor start(f.window.current_editor()->document());
        start.insertText("# top\n");
        // The inserted line is six characters long, so 0-1 becomes 6-7 and 10-11 becomes 16-17. No
        // new search was started.
        QCOMPARE(ranges_of(f.window.find_bar()->matches()), (Ranges {{6, 7}, {16, 17}}));
        f.window.find_bar()->move(+1);
        QCOMPARE(editor_selection(f.window.current_editor()), qMakePair(16, 17));
    }

    void ctrl_f_while_open_only_focuses()
    {
        Fixture f("print(1)\nprint(2)\n");
        f.show_active();
        f.window.current_editor()->setFocus();
        QTest::keyClick(f.window.current_editor(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.window.find_bar()->isVisible());
        QVERIFY(f.window.find_bar()->input()->hasFocus());
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString());
        QVERIFY(f.window.find_bar()->matches().isEmpty());

        QTest::keyClicks(f.window.find_bar()->input(), "print");
        f.window.find_bar()->next_button()->click();
        f.window.current_editor()->setFocus();
        // Taken with the second match current. A search run again from the top would show "1 of
        // 2", so the values below tell plain focusing from a repeated search.
        const QList<QTextCursor> matches = f.window.find_bar()->matches();
        const QPair<int, int> selected = editor_selection(f.window.current_editor());

        // The selected text is "print", the same as the field holds, so opening with this
        // selection has to leave both the field and the current match as they are.
        QTest::keyClick(f.window.current_editor(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.window.find_bar()->input()->hasFocus());
        QVERIFY(f.window.find_bar()->isVisible());
        QCOMPARE(f.window.find_bar()->input()->text(), QString("print"));
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("2 of 2"));
        QCOMPARE(f.window.find_bar()->matches(), matches);
        QCOMPARE(f.window.find_bar()->current_index(), 1);
        QCOMPARE(editor_selection(f.window.current_editor()), selected);
    }

    // Without a tab there is nothing to search: Ctrl+F on the welcome page leaves the bar closed,
    // also once a tab opens.
    void on_the_welcome_page_the_bar_stays_closed()
    {
        // Built by hand because Fixture opens a tab at once, which would take the welcome page
        // away.
        TempHome home;
        ScriptedDialogs::install();
        MainWindow window;
        window.show();
        QVERIFY(window.welcome_shown());
        QVERIFY(!window.current_editor());
        window.open_search();
        QVERIFY(window.find_bar()->isHidden());
        window.open_text(std::nullopt, "print(1)\n", false);
        QVERIFY(!window.welcome_shown());
        // The earlier request to search is not remembered: a tab that opens later does not bring
        // the bar up, and it takes a second request to do so.
        QVERIFY(window.find_bar()->isHidden());
        window.open_search();
        QVERIFY(window.find_bar()->isVisible());
    }

    // Return goes to the next match, Shift+Return (and Shift+Enter) to the previous one, both
    // wrapping; the focus stays in the field.
    void return_steps_through_the_matches_data()
    {
        QTest::addColumn<QList<int>>("keys"); // +1 Return, +2 keypad Enter, -1 Shift+Return
        QTest::addColumn<int>("index");
        QTest::newRow("Return goes to the second") << QList<int> {+1} << 1;
        QTest::newRow("Return wraps to the first") << QList<int> {+1, +1, +1} << 0;
        QTest::newRow("keypad Enter steps too") << QList<int> {+2} << 1;
        QTest::newRow("Shift+Return wraps to the last") << QList<int> {-1} << 2;
        QTest::newRow("back and forth") << QList<int> {+1, +1, -1} << 1;
    }
    void return_steps_through_the_matches()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, index);
        Fixture f("print(1)\nprint(2)\nprint(3)\n");
        f.show_active();
        f.window.open_search();
        QTest::keyClicks(f.window.find_bar()->input(), "print");
        QCOMPARE(f.window.find_bar()->current_index(), 0);
        // The number is a code for the key, not a distance: 2 stands for the keypad's Enter, which
        // moves one match like Return. Only the sign chooses the direction.
        for (int key : keys) {
            QTest::keyClick(f.window.find_bar()->input(), key == 2 ? Qt::Key_Enter : Qt::Key_Return,
                            key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QCOMPARE(f.window.find_bar()->current_index(), index);
        // Each line is nine characters long with its break, so match number index starts at 9 *
        // index and ends five later: index 2 gives 18-23.
        QCOMPARE(editor_selection(f.window.current_editor()), qMakePair(index * 9, index * 9 + 5));
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("%1 of 3").arg(index + 1));
        QVERIFY(f.window.find_bar()->input()->hasFocus());
        QCOMPARE(f.window.find_bar()->input()->text(), QString("print"));
    }

    // Escape closes the bar as ✕ does and hands the keys back to the editor.
    void escape_closes_the_bar()
    {
        Fixture f("print(1)\nprint(2)\n");
        f.show_active();
        f.window.open_search();
        QTest::keyClicks(f.window.find_bar()->input(), "print");
        QCOMPARE(highlighted(f.window.current_editor()).size(), 2);
        // The key goes to the field, where the focus is while the user types.
        QTest::keyClick(f.window.find_bar()->input(), Qt::Key_Escape);
        QVERIFY(f.window.find_bar()->isHidden());
        QCOMPARE(f.window.find_bar()->input()->text(), QString());
        QVERIFY(highlighted(f.window.current_editor()).isEmpty());
        // Needs the active window from show_active(); in an inactive one no widget has the focus.
        QVERIFY(f.window.current_editor()->hasFocus());
    }

    // The count names the selected match; once the cursor leaves it, the count stands alone.
    void count_names_the_selected_match()
    {
        Fixture f("x = 1\nx = 2\nx = 3\n");
        f.window.find_bar()->find_all("x");
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("1 of 3"));
        f.window.find_bar()->move(+1);
        f.window.find_bar()->move(+1);
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("3 of 3"));
        // The matches stand at 0, 6 and 12, so position 3 is outside all of them and the label
        // falls back to the bare total.
        place_cursor(f.window.current_editor(), 3);
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("3"));
        // Selecting a match by hand names it too.
        QTextCursor by_hand = f.window.current_editor()->textCursor();
        by_hand.setPosition(6);
        by_hand.setPosition(7, QTextCursor::KeepAnchor);
        f.window.current_editor()->setTextCursor(by_hand);
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("3"));
        // The index counts from 0 and the label from 1, so index 1 reads "2 of 3".
        f.window.find_bar()->select_index(1);
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("2 of 3"));
    }

    // A selection within one line becomes the search text and stays the current match; one
    // over several lines, or none, leaves the field as it was.
    void opening_with_a_selection_searches_for_it_data()
    {
        // The second line starts at 10 and "print(" takes six characters, so its "value" is 16-21.
        // It is the second of three matches in the text, which is why the count names 2 and not 1.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("count");
        // Text: "value = 1" / "print(value)" / "value += 1"
        QTest::newRow("a word on the second line") << 16 << 21 << "value"
                                                   << "2 of 3";
        // The anchor is at the end and the cursor at the start. The search must recognise the
        // match in this direction too, and leave it that way round.
        QTest::newRow("selected backwards") << 21 << 16 << "value"
                                            << "2 of 3";
        // The third line has "value +=", which does not contain "value =", so there is one match
        // only.
        QTest::newRow("part of a line") << 0 << 7 << "value ="
                                        << "1 of 1";
        // The range 6-12 holds the line break at 9, so the field keeps "old". That word does not
        // occur in the text, hence the count 0.
        QTest::newRow("over two lines: no prefill") << 6 << 12 << "old"
                                                    << "0";
        QTest::newRow("no selection: no prefill") << 3 << 3 << "old"
                                                  << "0";
    }
    void opening_with_a_selection_searches_for_it()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, field);
        QFETCH(QString, count);
        Fixture f("value = 1\nprint(value)\nvalue += 1\n");
        // A word that finds nothing: it does not move the cursor, and it is easy to tell from a
        // field filled by the selection.
        f.window.find_bar()->input()->setText("old");
        CodeEditor *editor = f.window.current_editor();
        QTextCursor selection = editor->textCursor();
        // The first call puts both ends at the start point and the second moves only the cursor.
        // That is how the backwards row gets a selection whose anchor is behind its cursor.
        selection.setPosition(from);
        selection.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        f.window.open_search();
        QCOMPARE(f.window.find_bar()->input()->text(), field);
        QCOMPARE(f.window.find_bar()->count_label()->text(), count);
        // The editor's selection stayed where the user made it.
        QCOMPARE(editor->textCursor().anchor(), from);
        QCOMPARE(editor->textCursor().position(), to);
        // The window is not shown here, so hasFocus() may be false even though the field was given
        // the focus. The window's focusWidget() names the widget that would get it on activation.
        QVERIFY(f.window.find_bar()->input()->hasFocus()
                || f.window.focusWidget() == f.window.find_bar()->input());
    }

    // Closing leaves the editor's own marks: the issue underlines and the current line.
    void close_keeps_underlines_and_the_current_line()
    {
        Fixture f("lenn = 1\nprint(lenn)\npritn(2)\n");
        CodeEditor *editor = f.window.current_editor();
        place_cursor(editor, 12);
        const QStringList before = described(editor);
        // One underline has to be there already, or comparing the lists at the end would say
        // nothing about underlines.
        QCOMPARE(editor->selections(CodeEditor::SelectionKind::Issues).size(), 1);
        f.window.open_search();
        f.window.find_bar()->input()->setText("print");
        f.window.find_bar()->close_button()->click();
        // The search moved the cursor to its first match and closing does not put it back. It
        // returns to 12 so that the current line and brackets match those in the first list.
        place_cursor(editor, 12);
        QCOMPARE(described(editor), before);
    }

    // ✕ takes away everything the user sees of the search and nothing else: the current line
    // stays. Like an emptied field it leaves the last match list for ▲ and ▼.
    void close_clears_the_field_count_and_highlights()
    {
        Fixture f("print(1)\nprint(2)\n");
        place_cursor(f.window.current_editor(), 5);
        f.window.open_search();
        f.window.find_bar()->input()->setText("print");
        QCOMPARE(highlighted(f.window.current_editor()).size(), 2);
        // Kept to show that closing clears what is visible but leaves the list and the index 0
        // that belongs to it.
        const QList<QTextCursor> matches = f.window.find_bar()->matches();

        f.window.find_bar()->close_button()->click();
        QVERIFY(f.window.find_bar()->isHidden());
        QCOMPARE(f.window.find_bar()->input()->text(), QString());
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString());
        QCOMPARE(highlighted(f.window.current_editor()), Ranges {});
        const QList<QTextEdit::ExtraSelection> left = f.window.current_editor()->extraSelections();
        QCOMPARE(marks_besides_brackets(f.window.current_editor()), 1);
        QCOMPARE(left.first().format.background().color(), CURRENT_LINE_BACKGROUND);
        QCOMPARE(f.window.find_bar()->matches(), matches);
        QCOMPARE(f.window.find_bar()->current_index(), 0);

        // Reopening without a selection runs no search; the cursor moves on with its current
        // line alone.
        place_cursor(f.window.current_editor(), 3);
        // Moving the cursor to 3 dropped the selected match. With it still selected, opening would
        // have filled the field and searched again.
        f.window.open_search();
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString());
        QCOMPARE(highlighted(f.window.current_editor()), Ranges {});
        place_cursor(f.window.current_editor(), 1);
        QCOMPARE(marks_besides_brackets(f.window.current_editor()), 1);
        QCOMPARE(highlighted(f.window.current_editor()), Ranges {});
    }

    void close_with_an_empty_field_keeps_the_editor_selections()
    {
        // "lenn" is underlined, so both of the editor's own kinds take part.
        Fixture f("print(1)\nlenn\n");
        const QStringList before = described(f.window.current_editor());
        // The current line and the underline. A bracket pair beside the cursor would make it
        // three, so this also fixes the starting point for the comparison at the end.
        QCOMPARE(before.size(), 2);
        f.window.open_search();
        f.window.find_bar()->close_button()->click();
        QVERIFY(f.window.find_bar()->isHidden());
        QCOMPARE(described(f.window.current_editor()), before);
    }

    void editor_context_menu_find_opens_the_bar()
    {
        Fixture f("print(1)\n");
        f.show_active();
        // The menu runs an event loop of its own inside the event sent below, and that call
        // returns once the menu is gone. The timer is therefore set first, so that it fires while
        // the menu is open.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *find = menu->actions().last();
            QCOMPARE(find->text(), QString("Find"));
            // A chosen entry closes its menu before its action runs.
            menu->close();
            find->trigger();
        });
        // In a scroll area the viewport receives the mouse's events, so the context menu event is
        // sent there with a position in its coordinates.
        QWidget *viewport = f.window.current_editor()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
        QVERIFY(f.window.find_bar()->isVisible());
        // The offscreen platform leaves no window active after a popup; the field is the one
        // the window hands the focus to when it is active again.
        QCOMPARE(f.window.focusWidget(), f.window.find_bar()->input());
        f.show_active();
        QVERIFY(f.window.find_bar()->input()->hasFocus());
    }

    // On a long text the bar answers before every line is counted, says so with a "+", and its
    // count ends exact in every mode.
    void count_on_a_long_text_is_exact_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<FindOptions>("options");
        QTest::newRow("a common letter") << "e" << FindOptions {};
        QTest::newRow("a word, case ignored") << "self" << FindOptions {};
        // The three flags are match case, whole words and regular expression, in that order. One
        // line in six holds the capitalised "Self", so this row's total is a third of the one with
        // case ignored.
        QTest::newRow("match case") << "Self" << FindOptions {true, false, false};
        QTest::newRow("whole words") << "x" << FindOptions {false, true, false};
        // Matches the def lines, one in six, as "_7(self" does.
        QTest::newRow("regular expression") << "_\\d+\\(self" << FindOptions {false, false, true};
        // An empty match at the start of every line, blank ones included: 30,000 matches of length
        // zero. A search that skipped empty matches, or failed to move past one, would show here.
        QTest::newRow("every line start") << "^" << FindOptions {false, false, true};
        QTest::newRow("no match") << "zebra" << FindOptions {};
    }
    void count_on_a_long_text_is_exact()
    {
        QFETCH(QString, pattern);
        QFETCH(FindOptions, options);
        const QString text = long_text(30'000);
        const std::optional<qsizetype> expected = python_count(text, pattern, options);
        if (!expected)
            QSKIP("python3 is needed for the reference");
        Page page(text);
        page.search(pattern, options);
        // Read before the event loop runs again, so it is the answer the user sees first, possibly
        // before all lines are counted.
        const QString first_answer = page.bar.count_label()->text();
        // A fast machine may have counted everything already, and then there is no "+" to ask for.
        // The final total is checked in either case.
        if (page.bar.is_counting())
            QVERIFY2(first_answer.endsWith('+'), qPrintable(first_answer));
        // Counting goes on in the event loop, which this macro keeps running while it waits. A
        // plain loop on is_counting() would not end.
        QTRY_VERIFY_WITH_TIMEOUT(!page.bar.is_counting(), 30'000);
        QCOMPARE(page.bar.match_count(), *expected);
        QCOMPARE(page.bar.count_label()->text(),
                 *expected ? QString("1 of %1").arg(*expected) : QString("0"));
        QCOMPARE(page.bar.current_index(), *expected ? 0 : -1);
    }

    // Only the matches around the view are marked, and marked again as it scrolls and grows.
    void highlights_follow_the_view_on_a_long_text()
    {
        const QString pattern = "self";
        Page page(long_text(120'000));
        QVERIFY(QTest::qWaitForWindowExposed(&page.editor));
        page.search(pattern);
        QTRY_VERIFY_WITH_TIMEOUT(!page.bar.is_counting(), 30'000);
        // Every match of the document in order, and therefore already sorted as contains_all()
        // needs.
        const Ranges all = ranges_of(find_matches(page.editor.document(), pattern));
        const auto check_view = [&](const char *where) {
            const Ranges shown = match_highlights(&page.editor);
            const Ranges in_view = matches_in_view(&page.editor, pattern);
            // An empty view would pass the containment checks below without proving anything.
            QVERIFY2(!in_view.isEmpty(), where);
            QVERIFY2(contains_all(shown, in_view), where);
            QVERIFY2(contains_all(all, shown), where);
            // 120,000 lines hold 60,000 matches, so fewer than 1200 may be marked. Marking the
            // whole document would satisfy the checks above and fail this one.
            QVERIFY2(shown.size() * 50 < all.size(), where);
        };
        check_view("at the top");

        QScrollBar *vertical = page.editor.verticalScrollBar();
        vertical->setValue(vertical->maximum() / 2);
        check_view("in the middle");
        // Highlights kept from the top of the text would start near 0, so this shows that old
        // marks were dropped and not merely added to.
        QVERIFY(match_highlights(&page.editor).first().first
                > page.editor.document()->characterCount() / 3);
        // Forty steps of a third of a page go about 13 pages on. Neighbouring views overlap, so
        // marks that were renewed only on large jumps would run out on the way.
        for (int step = 0; step < 40; ++step)
            vertical->setValue(vertical->value() + vertical->pageStep() / 3);
        check_view("after paging down");
        vertical->setValue(vertical->maximum());
        check_view("at the end");

        page.editor.resize(800, 1800);
        QTRY_VERIFY(page.editor.viewport()->height() > 1200);
        vertical->setValue(vertical->maximum() / 3);
        // The second resize comes after the last scroll, so the lines that appear below must get
        // their marks from the growth alone.
        page.editor.resize(800, 2400);
        QTRY_VERIFY(page.editor.viewport()->height() > 1800);
        check_view("after growing");
    }

    // A line far wider than the view: only the columns around the view are marked.
    void highlights_follow_a_long_line_sideways()
    {
        const QString pattern = "ab";
        Page page(QString("ab ").repeated(60'000) + "\nab");
        QVERIFY(QTest::qWaitForWindowExposed(&page.editor));
        page.search(pattern);
        // 60,000 in the long line and one in the line after it. There are just two lines, so the
        // total is complete at once, without waiting.
        QCOMPARE(page.bar.match_count(), 60'001);
        // The long line is the first one, so a document position in it equals its column. The
        // row's height is taken from the start of the document, and the two edges of the viewport
        // at that height give the first and last column shown.
        const auto visible_columns = [&] {
            const int y = page.editor.cursorRect(QTextCursor(page.editor.document())).center().y();
            const int from = page.editor.cursorForPosition(QPoint(0, y)).position();
            const int to
                = page.editor.cursorForPosition(QPoint(page.editor.viewport()->width() - 1, y))
                      .position();
            return qMakePair(from, to);
        };
        const auto check_view = [&](const char *where) {
            const auto [from, to] = visible_columns();
            const Ranges shown = match_highlights(&page.editor);
            // A tenth of all matches at most, so marking the whole line fails.
            QVERIFY2(shown.size() < 6000, where);
            // Matches start at every third column. Rounding down includes one cut by the left
            // edge: from 100 it starts at 99 and expects 99-101. At the right only matches that
            // end within the view are required.
            for (int column = from - from % 3; column + 2 <= to; column += 3)
                QVERIFY2(
                    std::binary_search(shown.begin(), shown.end(), qMakePair(column, column + 2)),
                    qPrintable(QString("%1: column %2").arg(where).arg(column)));
        };
        check_view("at the start");
        QScrollBar *horizontal = page.editor.horizontalScrollBar();
        horizontal->setValue(horizontal->maximum() / 2);
        check_view("in the middle");
        horizontal->setValue(horizontal->maximum());
        check_view("at the end");
    }

    // ▲ and ▼ go round the whole text, far beyond what is marked.
    void stepping_wraps_beyond_the_view()
    {
        QStringList lines(100'000, "pass");
        // One needle near the start, one in the middle and one near the end, so every step crosses
        // tens of thousands of lines or wraps, and no two needles are in view together.
        for (int line : {10, 50'000, 99'990})
            lines[line] = "needle = 1";
        Page page(lines.join('\n'));
        page.search("needle");
        QCOMPARE(page.editor.textCursor().blockNumber(), 10);
        // Stepping works while the lines are being counted; the index is named once they are.
        page.bar.previous_button()->click();
        // Going up from the first match has to find the last one, whether or not the lines in
        // between are counted yet.
        QCOMPARE(page.editor.textCursor().blockNumber(), 99'990);
        page.bar.next_button()->click();
        QCOMPARE(page.editor.textCursor().blockNumber(), 10);
        // The label can name an index only when the matches before it are known, so the loop below
        // waits for the full count.
        QTRY_VERIFY(!page.bar.is_counting());
        const QList<QPair<QPushButton *, int>> steps = {
            {page.bar.previous_button(), 99'990}, {page.bar.next_button(), 10},
            {page.bar.next_button(), 50'000},     {page.bar.next_button(), 99'990},
            {page.bar.next_button(), 10},
        };
        for (const auto &[button, line] : steps) {
            button->click();
            QCOMPARE(page.editor.textCursor().blockNumber(), line);
            QCOMPARE(page.editor.textCursor().selectedText(), QString("needle"));
            const int index = line == 10 ? 1 : line == 50'000 ? 2 : 3;
            QCOMPARE(page.bar.count_label()->text(), QString("%1 of 3").arg(index));
            // The selected match is marked where the view went.
            QVERIFY(match_highlights(&page.editor)
                        .contains(qMakePair(page.editor.textCursor().selectionStart(),
                                            page.editor.textCursor().selectionEnd())));
        }
    }

    // The count follows every kind of edit, whether the lines were counted yet or not; it always
    // equals a fresh search of the new text, and so does it after the edit is undone.
    void count_follows_edits_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char *edit :
             {"type a letter", "break a line inside a match", "join two lines", "delete 300 lines",
              "paste 3000 lines", "replace the whole text", "type at the end"})
            QTest::newRow(edit) << QString(edit);
    }
    // Works on the match counter alone, without editor or bar. Every edit is tried with three
    // patterns and three states of counting, nine runs per row, because a counted line and an
    // uncounted one have to be updated differently.
    void count_follows_edits()
    {
        QFETCH(QString, edit);
        const QString text = long_text(6000);
        const QList<QPair<QString, FindOptions>> searches = {
            {"self", {}},
            {"x", {false, true, false}},
            {"\\d+\\)$", {false, false, true}},
        };
        enum class Counted { All, None, Half };
        for (const auto &[pattern, options] : searches) {
            for (Counted counted : {Counted::All, Counted::None, Counted::Half}) {
                QTextDocument document;
                document.setPlainText(text);
                const TextSearch search(pattern, options);
                DocumentMatches matches;
                // The last argument limits how much is counted at once: with 0 counting is still
                // open afterwards, and with a million these 6000 lines are finished. The
                // comparison below makes sure that each state was really reached.
                matches.start(&document, search, counted == Counted::All ? 1'000'000 : 0);
                // Asking for the middle match forces counting up to it and leaves the rest open,
                // so the edits then fall before, after or across the border.
                if (counted == Counted::Half)
                    QVERIFY(matches.at(find_matches(&document, search).size() / 2));
                QCOMPARE(matches.is_counting(), counted != Counted::All);

                QTextCursor cursor(&document);
                const QTextBlock line = document.findBlockByNumber(1);
                if (edit == "type a letter") {
                    cursor.setPosition(line.position() + 12);
                    cursor.insertText("x");
                } else if (edit == "break a line inside a match") {
                    cursor.setPosition(line.position() + 16);
                    cursor.insertText("\n");
                } else if (edit == "join two lines") {
                    cursor.setPosition(line.position() + line.length() - 1);
                    cursor.deleteChar();
                } else if (edit == "delete 300 lines") {
                    cursor.setPosition(document.findBlockByNumber(2000).position());
                    cursor.setPosition(document.findBlockByNumber(2300).position(),
                                       QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                } else if (edit == "paste 3000 lines") {
                    // In the middle of a line: the first pasted line joins its beginning and the
                    // last one its remainder, so both edges of the paste need a new count.
                    cursor.setPosition(document.findBlockByNumber(100).position() + 5);
                    cursor.insertText(long_text(3000));
                } else if (edit == "replace the whole text") {
                    cursor.select(QTextCursor::Document);
                    // Fewer lines and all capitals. Case is ignored in these searches, so the
                    // matches remain but at entirely new places.
                    cursor.insertText(long_text(4000).toUpper());
                } else {
                    cursor.movePosition(QTextCursor::End);
                    // The old last line ended in a number and ")", which the third pattern wants
                    // at a line's end. The added text takes that match away, while the other two
                    // patterns gain some.
                    cursor.insertText(" x 12\nself x");
                }
                const QString where = QString("%1, counted %2").arg(pattern).arg(int(counted));
                const qsizetype fresh = find_matches(&document, search).size();
                // When counting had ended before the edit and is still ended, the total must be
                // right immediately. Otherwise it may be partial, and only the check after
                // finish() applies.
                if (!matches.is_counting())
                    QVERIFY2(matches.total() == fresh, qPrintable(where));
                matches.finish();
                QVERIFY2(matches.total() == fresh, qPrintable(where));

                document.undo();
                // Each edit is a single undo step, and the text is compared first so that a wrong
                // count afterwards is not blamed on an undo that restored something else.
                QCOMPARE(document.toPlainText(), text);
                matches.finish();
                QVERIFY2(matches.total() == find_matches(&document, search).size(),
                         qPrintable(where + " after the undo"));
            }
        }
    }

    // In the window the count follows typing in the editor and its undo at once.
    void count_follows_typing()
    {
        Fixture f("x = 1\ny = 2\n");
        f.window.find_bar()->find_all("x");
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("1 of 1"));
        CodeEditor *editor = f.window.current_editor();
        // The end of the second line, outside the match at 0-1. The label therefore shows a bare
        // total from here on, without a current match.
        place_cursor(editor, 11);
        editor->textCursor().insertText(" + x");
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("2"));
        editor->undo();
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("1"));
        // Coming from the end of line two there is no further match, so the step wraps to the only
        // one and the label names it again.
        f.window.find_bar()->move(+1);
        QCOMPARE(f.window.find_bar()->count_label()->text(), QString("1 of 1"));
    }

    // The matches of one line in order, and stepping from a match that an edit took away.
    void matches_step_in_document_order()
    {
        QTextDocument document;
        // The lines start at 0, 4 and 7 and the text ends at 8. The pattern matches either nothing
        // or an x, so each place gives an empty match and each x a second one of length 1 with the
        // same start.
        document.setPlainText("x|x\nab\nx");
        DocumentMatches matches;
        // Empty matches beside longer ones at the same place keep their order.
        matches.start(&document, TextSearch("|x", {false, false, true}), 100);
        using Range = DocumentMatches::Range;
        // As Python's re.finditer finds them, line by line.
        const QList<Range> all = {{0, 0}, {0, 1}, {1, 1}, {2, 2}, {2, 3}, {3, 3},
                                  {4, 4}, {5, 5}, {6, 6}, {7, 7}, {7, 8}, {8, 8}};
        QCOMPARE(matches.total(), all.size());
        std::optional<Range> at = matches.at(0);
        // Walks the list with next() while checking that at(), index_of() and previous() agree at
        // every step. The modulo makes the last round ask for the match before the first one,
        // which has to be the last.
        for (qsizetype i = 0; i < all.size(); ++i, at = matches.next(*at)) {
            QCOMPARE(at, std::optional<Range>(all.at(i)));
            QCOMPARE(matches.at(i), at);
            QCOMPARE(matches.index_of(all.at(i), true), std::optional<qsizetype>(i));
            QCOMPARE(matches.previous(all.at((i + 1) % all.size())), at);
        }
        // Past the last match it goes round to the first.
        QCOMPARE(at, std::optional<Range>(all.first()));
        // A place that is no match: the next match after it, or the last before.
        QCOMPARE(matches.index_of({5, 6}, true), std::optional<qsizetype>());
        QCOMPARE(matches.next({5, 6}), std::optional<Range>({6, 6}));
        QCOMPARE(matches.previous({5, 6}), std::optional<Range>({5, 5}));
        QCOMPARE(matches.first_from(6), std::optional<Range>({6, 6}));
        // The matches that start at 0 are not before 0, so the search wraps to the end. In the
        // same way 9 lies past the last match at 8 and leads to the first.
        QCOMPARE(matches.last_before(0), std::optional<Range>(all.last()));
        QCOMPARE(matches.first_from(9), std::optional<Range>(all.first()));
    }

    // Replace All over a long text and its undo: the count follows both, and the view is marked
    // again afterwards.
    void replace_all_and_undo_on_a_long_text()
    {
        const QString text = long_text(60'000);
        Page page(text);
        page.search("self");
        // Counts the rest directly instead of waiting for the event loop, so the total read next
        // is final.
        page.bar.finish_counting();
        const qsizetype before = page.bar.match_count();
        // Half of the 60,000 lines, about 30,000, are expected. The check makes sure that the
        // replacement really is a large one.
        QVERIFY(before > 20'000);
        // The new word does not contain the pattern, so not a single match may remain afterwards.
        page.bar.replace_input()->setText("this");
        page.bar.replace_all_button()->click();
        QTRY_VERIFY(!page.bar.is_counting());

        QCOMPARE(page.bar.match_count(), 0);
        QVERIFY(match_highlights(&page.editor).isEmpty());
        page.editor.undo();
        QCOMPARE(page.editor.toPlainText(), text);
        QTRY_VERIFY(!page.bar.is_counting());
        QCOMPARE(page.bar.match_count(), before);
        // The marks may come back a little after the count, once the event loop has run, so this
        // is retried and not checked just once.
        QTRY_VERIFY(
            contains_all(match_highlights(&page.editor), matches_in_view(&page.editor, "self")));
        // With 30,000 matches fewer than 600 may be marked: undoing must not leave the whole
        // document highlighted.
        QVERIFY(match_highlights(&page.editor).size() * 50 < before);
    }
};

// Creates the application object that widgets need and runs the slots. The generated file is
// included after it because a class with Q_OBJECT that is defined in a .cpp has its meta-object
// code compiled in the same place.
QTEST_MAIN(TestSearch)
#include "test_search.moc"
