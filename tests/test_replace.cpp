/*
 * Drives the find and replace bar through a real MainWindow and checks the matches, labels, focus
 * and editor text that result. Tests build a new Fixture for each data row, so no state passes
 * from one case to the next. Search goes in through the toggles and the input field, replacement
 * through the buttons or keys, and results are read back from the editor, the bar's labels and the
 * status bar. Regular expression replacements without whole words take their expected text and
 * count from a python3 process, and such a row is skipped when that gives no answer.
 */
#include "support/scripted_dialogs.h"
#include "support/temp_home.h"
#include "ui/editor/editor.h"
#include "ui/window/find_bar.h"
#include "ui/window/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

// Lets FindOptions travel in a QVariant, which addColumn and QFETCH rely on for the options
// column. The macro belongs at global scope, so it stands before the anonymous namespace.
Q_DECLARE_METATYPE(FindOptions)

namespace {

using Ranges = QList<QPair<int, int>>;

// Takes the default member values. The tests expect these to ignore case, to match inside words
// and to read the pattern literally.
const FindOptions PLAIN;
// The three flags are, in order, match_case, whole_words and regular_expression, so a change in
// the field order of FindOptions would silently change what these constants mean.
const FindOptions MATCH_CASE {true, false, false};
const FindOptions WHOLE_WORDS {false, true, false};
const FindOptions REGEX {false, false, true};
const FindOptions REGEX_CASE {true, false, true};
const FindOptions REGEX_WORDS {false, true, true};

// A window in a fresh home folder with one untitled tab holding the text.
struct Fixture
{
    // The body runs once all members are built, so the window already has its home folder and
    // dialogs when the text is opened.
    explicit Fixture(const QString &text) { window.open_text(std::nullopt, text, false); }
    FindBar *bar() const { return window.find_bar(); }
    CodeEditor *editor() const { return window.current_editor(); }
    // Brings the bar to a known state. The pattern is typed last, so the search it starts sees all
    // three options at their final values.
    void search(const QString &pattern, FindOptions options)
    {
        bar()->case_button()->setChecked(options.match_case);
        bar()->word_button()->setChecked(options.whole_words);
        bar()->regex_button()->setChecked(options.regular_expression);
        window.open_replace();
        bar()->input()->setText(pattern);
    }

    // Member order matters: members are built from top to bottom and destroyed in reverse. The
    // home folder and the scripted dialogs are therefore in place before MainWindow's constructor
    // runs, and the window is gone before the home folder is.
    TempHome home;
    ScriptedDialogs *dialogs = ScriptedDialogs::install();
    MainWindow window;
};

// Turns cursors into pairs of document positions with the end exclusive, so "print" at the start
// is {0, 5}. A match of nothing has equal ends, such as {2, 2}. Line breaks count as one position
// each.
Ranges ranges_of(const QList<QTextCursor> &cursors)
{
    Ranges ranges;
    for (const QTextCursor &cursor : cursors)
        ranges.append({cursor.selectionStart(), cursor.selectionEnd()});
    return ranges;
}

// Python's re.subn applied line by line (a line is all the bar's search ever sees), as the
// reference for regular expressions and their replacements: the text and the count.
std::optional<QPair<QString, int>> python_substitution(const QString &text, const QString &pattern,
                                                       const QString &replacement, bool match_case)
{
    // An absent interpreter gives nullopt rather than a failure, and replace_all turns that into a
    // skip.
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        return std::nullopt;
    // In a raw string the \0 and \n reach Python as escapes for it to read. The characters )"
    // would end the literal early, so the script must not contain them. Splitting on line breaks
    // lets ^ and $ match at every line without a multiline flag, and a text ending in a line break
    // yields a last empty line that is searched too.
    const char *script = R"(
import re, sys
text, pattern, replacement, match_case = sys.stdin.read().split("\0")
flags = 0 if match_case == "1" else re.IGNORECASE
count = 0
lines = []
for line in text.split("\n"):
    line, n = re.subn(pattern, replacement, line, flags=flags)
    lines.append(line)
    count += n
sys.stdout.write(str(count) + "\0" + "\n".join(lines))
)";
    QProcess process;
    process.start(python, {"-c", script});
    // The four parts go through standard input in the order in which the script unpacks them. A
    // NUL inside one of them would give a fifth part, the unpacking would raise, and the exit code
    // would make the result nullopt.
    process.write(
        (QStringList {text, pattern, replacement, match_case ? "1" : "0"}.join(QChar(0))).toUtf8());
    // The script reads to the end of its input, so without closing the channel it would wait for
    // more until the timeout.
    process.closeWriteChannel();
    // waitForFinished is also false when the process could not start. A script that raises, for
    // instance on a pattern Python rejects, exits with a code other than 0.
    if (!process.waitForFinished(20'000) || process.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    // The count comes first and holds only digits, so the first NUL is the separator: "2", NUL, "b
    // b" becomes the text "b b" and the count 2.
    const qsizetype separator = output.indexOf(QChar(0));
    return QPair<QString, int> {output.mid(separator + 1), output.left(separator).toInt()};
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the same name plus _data is called first
// and fills the table, and the test then runs once for each row, reading its columns by name with
// QFETCH.
class TestReplace : public QObject
{
    Q_OBJECT
private slots:
    void find_options_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<FindOptions>("options");
        QTest::addColumn<Ranges>("matches");
        // The words start at 0, 6, 12, 20, 29 and 36. The match in my_print is thus at 23, after
        // "my_", and the one in (print) at 37, after the bracket.
        const QString words = "print Print printer my_print print2 (print)";
        QTest::newRow("plain: case ignored, anywhere")
            << words << "print" << PLAIN
            << Ranges {{0, 5}, {6, 11}, {12, 17}, {23, 28}, {29, 34}, {37, 42}};
        QTest::newRow("match case") << words << "Print" << MATCH_CASE << Ranges {{6, 11}};
        // Brackets and spaces bound a word, but the underscore in my_print and the digit in print2
        // belong to it, so only three of the six plain matches remain.
        QTest::newRow("whole words")
            << words << "print" << WHOLE_WORDS << Ranges {{0, 5}, {6, 11}, {37, 42}};
        // The "aa" at 0 is rejected because a b follows it. The search must go on past such a
        // candidate and still find the word at 4.
        QTest::newRow("whole words after a part that is not one")
            << "aab aa ab"
            << "aa" << WHOLE_WORDS << Ranges {{4, 6}};
        QTest::newRow("whole words beyond ASCII") << "\u00e4x x\u00e4 x"
                                                  << "x" << WHOLE_WORDS << Ranges {{6, 7}};
        QTest::newRow("regular expression") << "x1 = y22\nz = 3"
                                            << "[a-z]\\d+" << REGEX << Ranges {{0, 2}, {5, 8}};
        QTest::newRow("regular expression ignoring case")
            << "Ab ab AB"
            << "ab" << REGEX << Ranges {{0, 2}, {3, 5}, {6, 8}};
        QTest::newRow("regular expression with case") << "Ab ab AB"
                                                      << "ab" << REGEX_CASE << Ranges {{3, 5}};
        QTest::newRow("regular expression, whole words")
            << "cat concat cat_ cats cat"
            << "cat" << REGEX_WORDS << Ranges {{0, 3}, {21, 24}};
        // \w must cover letters outside ASCII, or the first word would yield no match at all.
        QTest::newRow("regular expression, letters beyond ASCII")
            << "\u00e4\u00f6 ab"
            << "\\w+" << REGEX << Ranges {{0, 2}, {3, 5}};
        // The third line is empty and starts at 5, directly before the c at 6. The search must
        // step on after a match of nothing, or it would find the same place for ever.
        QTest::newRow("matching nothing at each line start")
            << "a\nbb\n\nc"
            << "^" << REGEX << Ranges {{0, 0}, {2, 2}, {5, 5}, {6, 6}};
        QTest::newRow("a dot never crosses a line break") << "ab\ncd"
                                                          << "b.c" << REGEX << Ranges {};
        QTest::newRow("regular expression characters are plain text without .*")
            << "a.b axb"
            << "a.b" << PLAIN << Ranges {{0, 3}};
    }
    void find_options()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(FindOptions, options);
        QFETCH(Ranges, matches);
        Fixture f(text);
        f.search(pattern, options);
        QCOMPARE(ranges_of(f.bar()->matches()), matches);
        // A new search selects its first match, so the label reads "1 of 6" for six matches. With
        // none it reads "0", not "0 of 0".
        QCOMPARE(f.bar()->count_label()->text(),
                 matches.isEmpty() ? QString("0") : QString("1 of %1").arg(matches.size()));
        // Finding nothing is not an error. isHidden asks only about the label's own state, so it
        // works though the window is not shown here.
        QVERIFY(f.bar()->error_label()->isHidden());
    }

    // Each toggle searches again at once.
    void toggles_search_again()
    {
        // The count goes 3, then 2 without Print, then 1 without printer, then 2 when Print is
        // allowed again. The literal "pr.nt" finds nothing, and as an expression, still limited to
        // whole words, it finds print and Print.
        Fixture f("print Print printer");
        f.search("print", PLAIN);
        QCOMPARE(f.bar()->matches().size(), 3);
        f.bar()->case_button()->click();
        QCOMPARE(f.bar()->matches().size(), 2);
        f.bar()->word_button()->click();
        QCOMPARE(f.bar()->matches().size(), 1);
        f.bar()->case_button()->click();
        QCOMPARE(f.bar()->matches().size(), 2);
        f.bar()->input()->setText("pr.nt");
        QCOMPARE(f.bar()->matches().size(), 0);
        f.bar()->regex_button()->click();
        QCOMPARE(f.bar()->matches().size(), 2);
    }

    // An invalid expression finds nothing and says why beside the field, in red.
    void an_invalid_expression_shows_its_error()
    {
        Fixture f("f(a)\n");
        // isVisible is true only when all parents are shown too, so the window must be shown
        // before the label can be checked with it.
        f.window.show();
        f.search("f(", REGEX);
        QLabel *error = f.bar()->error_label();
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        QVERIFY(error->styleSheet().contains("#f44747"));
        QVERIFY(f.bar()->matches().isEmpty());
        // The count is blank for an invalid expression, which sets it apart from the "0" of a
        // valid search without matches.
        QCOMPARE(f.bar()->count_label()->text(), QString());
        f.bar()->replace_input()->setText("g");
        // With no matches to work on, both buttons must leave the text alone, even though a
        // replacement has been typed.
        f.bar()->replace_all_button()->click();
        f.bar()->replace_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("f(a)\n"));
        // Mended, it finds again; as plain text it was never wrong.
        f.bar()->input()->setText("f\\(");
        QVERIFY(error->isHidden());
        QCOMPARE(f.bar()->matches().size(), 1);
        f.bar()->input()->setText("f(");
        // The click turns the expression option off, and the same "f(" is then searched as plain
        // text.
        f.bar()->regex_button()->click();
        QVERIFY(error->isHidden());
        QCOMPARE(f.bar()->matches().size(), 1);
    }

    // Replace All: plain text as it stands, or a regular expression's replacement with its
    // groups (held to Python's re.sub line by line); one undo step; the count in the status bar.
    void replace_all_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<FindOptions>("options");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected"); // "python" for the reference
        QTest::addColumn<int>("count"); // -1 for the reference
        QTest::newRow("plain, case ignored") << "Print print PRINT"
                                             << "print" << PLAIN << "echo"
                                             << "echo echo echo" << 3;
        QTest::newRow("plain, match case") << "Print print PRINT"
                                           << "print" << MATCH_CASE << "echo"
                                           << "Print echo PRINT" << 1;
        QTest::newRow("plain, whole words") << "print printer my_print (print)"
                                            << "print" << WHOLE_WORDS << "echo"
                                            << "echo printer my_print (echo)" << 2;
        // The pattern "." finds only the dot, and the replacement goes in character by character:
        // a backslash, 1, a backslash, n. Escapes and groups have a meaning only in regular
        // expression mode.
        QTest::newRow("plain text keeps backslashes") << "a.b"
                                                      << "." << PLAIN << "\\1\\n"
                                                      << "a\\1\\nb" << 1;
        // Each of the three original matches is replaced once. Searching the inserted text again
        // would never end, as every "aa" holds the pattern.
        QTest::newRow("the replacement holds the pattern") << "aaa"
                                                           << "a" << PLAIN << "aa"
                                                           << "aaaaaa" << 3;
        QTest::newRow("over several lines") << "x = 1\nx = 2\n"
                                            << "x" << PLAIN << "y"
                                            << "y = 1\ny = 2\n"
                                            << 2;
        QTest::newRow("an empty replacement deletes") << "a, b, c"
                                                      << ", " << PLAIN << ""
                                                      << "abc" << 2;
        // Has its result written out because python_substitution knows nothing of whole words.
        // Group 1 is the a, so "d\1g" becomes "dag".
        QTest::newRow("regex whole words") << "cat concat cats cat"
                                           << "c(a)t" << REGEX_WORDS << "d\\1g"
                                           << "dag concat cats dag" << 2;

        const QString python = "python";
        QTest::newRow("groups swapped")
            << "a = 1\nbb = 22\n"
            << "(\\w+) = (\\d+)" << REGEX << "\\2 = \\1" << python << -1;
        QTest::newRow("named and numbered groups")
            << "x1 y2"
            << "(?P<letter>[a-z])(\\d)" << REGEX << "\\g<2>\\g<letter>" << python << -1;
        QTest::newRow("the whole match") << "ab"
                                         << "\\w" << REGEX << "[\\g<0>]" << python << -1;
        // \11 must be read as group 11, not as group 1 followed by a 1. The result is "kja" from
        // groups 11, 10 and 1.
        QTest::newRow("two-digit groups")
            << "abcdefghijk"
            << "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)" << REGEX << "\\11\\10\\1" << python << -1;
        // Every line gets the prefix, the empty third one included, so four replacements are
        // counted: "# a", "# b", "# " and "# c".
        QTest::newRow("at each line start") << "a\nb\n\nc"
                                            << "^" << REGEX << "# " << python << -1;
        QTest::newRow("at each line end") << "a\nb"
                                          << "$" << REGEX << ";" << python << -1;
        // x* matches nothing before the a and then matches the x itself, so this row holds the
        // editor to Python's rule for an empty match next to a real one.
        QTest::newRow("matches of nothing between characters")
            << "axb"
            << "x*" << REGEX << "-" << python << -1;
        QTest::newRow("case ignored") << "Foo foo FOO"
                                      << "fo+" << REGEX << "bar" << python << -1;
        QTest::newRow("match case") << "Foo foo FOO"
                                    << "fo+" << REGEX_CASE << "bar" << python << -1;
        // After C++ has read the literal the replacement is \t\\\n, which stands for a tab, one
        // backslash and a line break. Each match therefore splits its line in two while later
        // matches still wait to be replaced.
        QTest::newRow("tab, backslash and line break") << "a b,c"
                                                       << "[ ,]" << REGEX << "\\t\\\\\\n"
                                                       << python << -1;
        QTest::newRow("letters beyond ASCII") << "\u00e41 b2"
                                              << "(\\w)(\\d)" << REGEX << "\\2\\1" << python << -1;
        QTest::newRow("no match") << "abc"
                                  << "x+" << REGEX << "y" << python << -1;
    }
    void replace_all()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(FindOptions, options);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QFETCH(int, count);
        // The word "python" and the count -1 are only markers, and both are overwritten here
        // before anything is compared.
        if (expected == "python") {
            const auto reference
                = python_substitution(text, pattern, replacement, options.match_case);
            if (!reference)
                QSKIP("python3 is needed for the reference");
            expected = reference->first;
            count = reference->second;
        }
        Fixture f(text);
        f.search(pattern, options);
        f.bar()->replace_input()->setText(replacement);
        f.bar()->replace_all_button()->click();
        QCOMPARE(f.editor()->toPlainText(), expected);
        // Zero, one and several replacements have their own wording. A count of 0 still reports a
        // message instead of leaving the status bar as it was.
        QCOMPARE(f.window.statusBar()->currentMessage(),
                 count == 0       ? QString("No match to replace")
                     : count == 1 ? QString("Replaced 1 occurrence")
                                  : QString("Replaced %1 occurrences").arg(count));
        QVERIFY(f.bar()->replace_error_label()->isHidden());
        // The count follows the new text, no match selected.
        QCOMPARE(f.bar()->match_count(),
                 find_matches(f.editor()->document(), pattern, options).size());
        QCOMPARE(f.bar()->current_index(), -1);
        // One undo has to bring back the whole text, however many matches were replaced. In the
        // row without a match it must change nothing, so opening the text may not be an undo step
        // itself.
        f.editor()->undo();
        QCOMPARE(f.editor()->toPlainText(), text);
    }

    // A group the expression does not have: the reason beside the replacement, nothing
    // replaced.
    void a_missing_group_replaces_nothing_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("error");
        QTest::newRow("numbered") << "\\2"
                                  << "There is no group 2 in the expression";
        QTest::newRow("named") << "\\g<word>"
                               << "There is no group word in the expression";
    }
    void a_missing_group_replaces_nothing()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, error);
        Fixture f("ab ab\n");
        f.window.show();
        // The expression has one group, so both \2 and \g<word> refer to something it lacks,
        // although the expression itself is valid and matches twice.
        f.search("(a)b", REGEX);
        f.bar()->replace_input()->setText(replacement);
        // A marker message: if it is still there after the click, Replace All reported neither a
        // success nor "No match to replace".
        f.window.statusBar()->showMessage("before");
        f.bar()->replace_all_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("ab ab\n"));
        QCOMPARE(f.bar()->replace_error_label()->text(), error);
        QVERIFY(f.bar()->replace_error_label()->isVisible());
        QCOMPARE(f.window.statusBar()->currentMessage(), QString("before"));
        // Replacing a single match goes through the same check, so the selected match must stay as
        // it is.
        f.bar()->replace_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("ab ab\n"));
        // Typing a new replacement clears the complaint.
        f.bar()->replace_input()->setText("\\1");
        QVERIFY(f.bar()->replace_error_label()->isHidden());
        // Group 1 is the a, so each "ab" becomes "a". This shows that the earlier refusal left the
        // search usable.
        f.bar()->replace_all_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("a a\n"));
    }

    // Replace takes the selected match and selects the next; the text it put in is not searched
    // again.
    void replace_one_at_a_time_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("steps"); // the text and the count after each press
        // The search selects the first of three matches. Each press replaces one and counts again,
        // so the next match is "1 of 2" and then "1 of 1". A fourth press has nothing left and
        // changes nothing.
        QTest::newRow("one after another")
            << "a = a + a"
            << "a"
            << "b"
            << QStringList {"b = a + a|1 of 2", "b = b + a|1 of 1", "b = b + b|0", "b = b + b|0"};
        // After the first press the text "aa a" has matches at 0, 1 and 3. The selection goes to
        // the one at 3, past the inserted text, hence "3 of 3". The second press finds nothing
        // further on and wraps to the first of four.
        QTest::newRow("a replacement holding the pattern")
            << "a a"
            << "a"
            << "aa" << QStringList {"aa a|3 of 3", "aa aa|1 of 4"};
        QTest::newRow("wrapping to the first") << "x y x"
                                               << "x"
                                               << "z" << QStringList {"z y x|1 of 1", "z y z|0"};
    }
    void replace_one_at_a_time()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QStringList, steps);
        Fixture f(text);
        f.search(pattern, PLAIN);
        f.bar()->replace_input()->setText(replacement);
        for (const QString &step : steps) {
            // The steps build on each other, since the same window is used for all presses of a
            // row. The text and the label are compared as one string.
            f.bar()->replace_button()->click();
            QCOMPARE(f.editor()->toPlainText() + "|" + f.bar()->count_label()->text(), step);
        }
    }

    void replace_takes_the_selected_match_only()
    {
        Fixture f("x y x y x");
        f.search("x", PLAIN);
        f.bar()->replace_input()->setText("z");
        // The cursor left the match: the first press only selects the next match.
        QTextCursor elsewhere = f.editor()->textCursor();
        // The matches are at 0, 4 and 8, so position 3 lies between the first two. Moving the
        // cursor also drops the selection.
        elsewhere.setPosition(3);
        // textCursor returns a copy, so the move has no effect on the editor until it is set back.
        f.editor()->setTextCursor(elsewhere);
        // With no match selected the label shows the total alone, without "1 of".
        QCOMPARE(f.bar()->count_label()->text(), QString("3"));
        f.bar()->replace_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("x y x y x"));
        QCOMPARE(f.bar()->count_label()->text(), QString("2 of 3"));
        f.bar()->replace_button()->click();
        QCOMPARE(f.editor()->toPlainText(), QString("x y z y x"));
        // One press, one undo step.
        f.editor()->undo();
        QCOMPARE(f.editor()->toPlainText(), QString("x y x y x"));
    }

    // Ctrl+H shows the second row; Ctrl+F the bar alone. Return in the replacement replaces,
    // Tab goes from the search field to the replacement.
    void replace_row_and_its_keys()
    {
        Fixture f("a = 1\na = 2\n");
        f.window.show();
        f.window.activateWindow();
        // A field has keyboard focus only in an active window, so the focus checks below would
        // fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.editor()->setFocus();
        QTest::keyClick(f.editor(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(f.bar()->isVisible());
        QVERIFY(f.bar()->replace_row()->isVisible());
        // There is no pattern yet, so Ctrl+H starts in the search field rather than in the
        // replacement.
        QVERIFY(f.bar()->input()->hasFocus());
        QTest::keyClicks(f.bar()->input(), "a");
        QTest::keyClick(f.bar()->input(), Qt::Key_Tab);
        QVERIFY(f.bar()->replace_input()->hasFocus());
        QTest::keyClicks(f.bar()->replace_input(), "b");
        QTest::keyClick(f.bar()->replace_input(), Qt::Key_Return);
        QCOMPARE(f.editor()->toPlainText(), QString("b = 1\na = 2\n"));
        // The focus stays in the replacement, so pressing Return again can go on to the next
        // match.
        QVERIFY(f.bar()->replace_input()->hasFocus());

        f.editor()->setFocus();
        QTest::keyClick(f.editor(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(f.bar()->isVisible());
        // Ctrl+F hides the second row even when the bar is already open with it.
        QVERIFY(f.bar()->replace_row()->isHidden());
        // With something to find already, Ctrl+H leaves the replacement to type.
        QTest::keyClick(f.bar()->input(), Qt::Key_H, Qt::ControlModifier);
        QVERIFY(f.bar()->replace_row()->isVisible());
        QVERIFY(f.bar()->replace_input()->hasFocus());
        // Escape in the replacement field closes the whole bar, not just its second row.
        QTest::keyClick(f.bar()->replace_input(), Qt::Key_Escape);
        QVERIFY(f.bar()->isHidden());
    }
};

// Supplies main with an application object and runs the class. The moc output is included below
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestReplace)
#include "test_replace.moc"
