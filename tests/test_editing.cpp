/*
 * Checks the editing keys of CodeEditor, its bracket marks and its failing-line mark, and the
 * bracket search behind bracket_partner(). Most tests are tables: a row holds text with marks for
 * cursor, anchor or brackets, set_marked() or read_brackets() turns the marks into positions, and
 * the result is compared with the row's expected text or positions. marked() writes an editor's
 * state back in the same notation, so text, cursor and selection direction are compared in one go.
 * Each test body builds its own editor or calls the search directly, so no state passes from one
 * test to the next.
 */
#include "app/document_session.h"
#include "ui/editor/bracket_match.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// A text checked in the background is checked within this, also under the sanitizers.
constexpr int CHECK_DONE_MS = 120'000;

// Compared exactly with the foreground of a lone bracket's mark, so it has to change together with
// the colour the editor uses there.
const QColor ISSUE_RED("#f44747");

// A text with "|" where the cursor stands and, for a selection, "^" where its anchor is, so a row
// states text and selection in one string.
void set_marked(CodeEditor &editor, const QString &marked)
{
    // Both marks are looked up before either is removed, and a mark that is absent gives -1. "|"
    // is required, since its place becomes the cursor position; "^" is optional. Neither character
    // can be part of a test's own text, because remove() takes out all occurrences.
    QString text = marked;
    const qsizetype anchor_mark = text.indexOf(QLatin1Char('^'));
    const qsizetype cursor_mark = text.indexOf(QLatin1Char('|'));
    text.remove(QLatin1Char('^'));
    text.remove(QLatin1Char('|'));
    // Removing the first mark moves the later one a place to the left.
    const auto place = [&](qsizetype mark, qsizetype other) {
        // For "^a\nb|" the marks are at 0 and 4. The anchor stays at 0, and the cursor becomes 3
        // because the "^" before it is gone.
        return int(mark - (other >= 0 && other < mark ? 1 : 0));
    };
    // Setting the text also clears the undo history, so an undo() in a test can only take back
    // what the test did afterwards.
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    const int position = place(cursor_mark, anchor_mark);
    // The first setPosition() moves anchor and position together, and the second, with KeepAnchor,
    // moves the position alone. Without "^" both calls get the same place, which leaves no
    // selection.
    cursor.setPosition(anchor_mark >= 0 ? place(anchor_mark, cursor_mark) : position);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    // textCursor() hands out a copy, so the new selection has no effect until it is set back.
    editor.setTextCursor(cursor);
}

// The inverse of set_marked(). An empty selection is written as "|" alone, so an expected text
// must not contain "^|".
QString marked(const CodeEditor &editor)
{
    QString text = editor.toPlainText();
    const QTextCursor cursor = editor.textCursor();
    const int position = cursor.position();
    const int anchor = cursor.anchor();
    if (anchor == position)
        return text.insert(position, QLatin1Char('|'));
    // The later mark first, so the earlier place stays right.
    if (anchor > position)
        return text.insert(anchor, QLatin1Char('^')).insert(position, QLatin1Char('|'));
    // Here the anchor comes first. With text "a\nb", anchor 0 and position 3, "|" goes in at 3 and
    // then "^" at 0, giving "^a\nb|".
    return text.insert(position, QLatin1Char('|')).insert(anchor, QLatin1Char('^'));
}

// "«" stands before the bracket asked about, "»" before its expected partner.
struct MarkedBrackets
{
    QString text;
    // Index into text after the marks have been removed.
    qsizetype asked;
    // Empty when the row has no "»", which means the bracket is expected to have no partner.
    std::optional<qsizetype> partner;
};

// Expects "«" in each row; without it asked would be -1, which is no place in the text.
MarkedBrackets read_brackets(const QString &marked_text)
{
    MarkedBrackets result {marked_text, -1, std::nullopt};
    const qsizetype asked = marked_text.indexOf(u'\u00ab');
    const qsizetype partner = marked_text.indexOf(u'\u00bb');
    result.text.remove(u'\u00ab');
    result.text.remove(u'\u00bb');
    // Each mark is moved back by one if the other stood before it. In "f»(a«)" the marks are at 1
    // and 4, so in "f(a)" asked becomes 3, the closing bracket, and partner stays 1, the opening
    // one.
    result.asked = asked - (partner >= 0 && partner < asked ? 1 : 0);
    if (partner >= 0)
        result.partner = partner - (asked < partner ? 1 : 0);
    return result;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name without that ending, which then runs once per
// row.
class TestEditing : public QObject
{
    Q_OBJECT
private slots:
    // Column order and types must agree with the QFETCH calls in the test, which look the columns
    // up by name.
    void tab_and_shift_tab_over_lines_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("dedent");
        QTest::addColumn<QString>("after");
        const bool tab = false;
        const bool shift_tab = true;
        QTest::newRow("two whole lines") << "^a = 1\nb = 2|" << tab << "^    a = 1\n    b = 2|";
        QTest::newRow("parts of lines grow to whole lines")
            << "a ^= 1\nb |= 2" << tab << "^    a = 1\n    b = 2|";
        QTest::newRow("selected upwards keeps its direction")
            << "a |= 1\nb ^= 2" << tab << "|    a = 1\n    b = 2^";
        // The selection ends before the first character of "c", so no part of that line is
        // selected and it must not be indented.
        QTest::newRow("ending at column 0 leaves that line out")
            << "^a\nb\n|c" << tab << "^    a\n    b\n|c";
        // Selecting the line break is what makes the difference: "abc" with its break is indented,
        // while a selection inside one line is replaced by a tab character, as in the row "a word
        // on one line keeps the plain Tab".
        QTest::newRow("one line with its line break is a line, not a word")
            << "^abc\n|def" << tab << "^    abc\n|def";
        QTest::newRow("blank lines stay blank")
            << "^a\n\n   \nb|" << tab << "^    a\n\n   \n    b|";
        // The four spaces go in at column 0, before the existing tab, and the tab is not
        // converted.
        QTest::newRow("lines indented with tabs get spaces")
            << "^\tx\n\ty|" << tab << "^    \tx\n    \ty|";
        QTest::newRow("already indented lines")
            << "^if x:\n    y|" << tab << "^    if x:\n        y|";
        QTest::newRow("a word on one line keeps the plain Tab") << "a^bc|d" << tab << "a\t|d";

        QTest::newRow("dedent four spaces") << "^    a\n    b|" << shift_tab << "^a\nb|";
        // Six spaces lose four and keep two, two spaces lose both, and a line without indentation
        // stays as it is.
        QTest::newRow("dedent up to four") << "^      a\n  b\nc|" << shift_tab << "^  a\nb\nc|";
        QTest::newRow("dedent a tab") << "^\ta\n\t\tb|" << shift_tab << "^a\n\tb|";
        // One step takes either up to four leading spaces or one tab, not a mixture: the two
        // spaces go and the tab behind them stays.
        QTest::newRow("dedent spaces before a tab") << "^  \ta\n    b|" << shift_tab << "^\ta\nb|";
        QTest::newRow("dedent over blank lines") << "^    a\n\n    b|" << shift_tab << "^a\n\nb|";
        QTest::newRow("dedent ending at column 0") << "^    a\n|    b" << shift_tab << "^a\n|    b";
        QTest::newRow("dedent without a selection") << "        x|" << shift_tab << "    x|";
        // The cursor moves with its character: column 5 less the four removed spaces is column 1.
        QTest::newRow("dedent keeps the cursor in the text") << "    a|b" << shift_tab << "a|b";
        // The cursor is at column 2, inside the four spaces that go. Subtracting four would put it
        // before the line, so it has to stop at column 0.
        QTest::newRow("dedent from inside the indentation") << "  |  x" << shift_tab << "|x";
        QTest::newRow("dedent with nothing to take") << "x|" << shift_tab << "x|";
        // Unlike Tab, Shift+Tab with part of one line selected works on the line and leaves the
        // selected text in place.
        QTest::newRow("dedent one line's selection") << "    ^abc|" << shift_tab << "^abc|";
    }
    void tab_and_shift_tab_over_lines()
    {
        QFETCH(QString, before);
        QFETCH(bool, dedent);
        QFETCH(QString, after);
        CodeEditor editor;
        set_marked(editor, before);
        // Read back from the editor rather than taken from the row, because the row still contains
        // the marks.
        const QString original = editor.toPlainText();
        if (dedent)
            QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(marked(editor), after);
        // One undo step, whatever the number of lines.
        editor.undo();
        // Rows where the key changes nothing pass too, as the undo history is then empty and
        // undo() leaves the text alone.
        QCOMPARE(editor.toPlainText(), original);
    }

    // The selection stays over the whole lines, so the key works again at once; also for one
    // line selected with its line break.
    void tab_can_be_pressed_again_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::newRow("two lines") << "^a\nb|";
        QTest::newRow("one line with its break") << "^a\n|b";
    }
    void tab_can_be_pressed_again()
    {
        QFETCH(QString, lines);
        CodeEditor editor;
        set_marked(editor, lines);
        // The selection ends at column 0 of "b", so both presses indent "a" alone. If the first
        // press had lost the line break from the selection, the second would replace text with a
        // tab.
        const QString first_line_only = "^        a\n|b";
        QTest::keyClick(&editor, Qt::Key_Tab);
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(marked(editor),
                 lines.endsWith('|') ? QString("^        a\n        b|") : first_line_only);
        QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
        // Two presses already take back the eight spaces. The third finds nothing to remove and
        // must leave text and selection unchanged.
        QTest::keyClick(&editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(marked(editor), lines);
    }

    // Shift+Tab is the editor's key: the focus does not go on to the next widget of the window.
    void shift_tab_keeps_the_focus()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The line edits on both sides give the focus somewhere to go. With the editor alone in
        // the window, the test could not tell a key the editor keeps from one that moves the
        // focus.
        auto *before = new QLineEdit;
        // Created on the heap because adding it to the layout makes the window its parent, which
        // then deletes it.
        auto *editor = new CodeEditor;
        auto *after = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(editor);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window, so the checks below have to wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        set_marked(*editor, "    x|");
        editor->setFocus();
        QVERIFY(editor->hasFocus());
        // The first press removes the four spaces. The other two have nothing to remove, and the
        // editor must keep the key even then.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(editor->hasFocus());
        }
        QCOMPARE(marked(*editor), QString("x|"));
        set_marked(*editor, "^a\nb|");
        QTest::keyClick(editor, Qt::Key_Tab);
        QVERIFY(editor->hasFocus());
    }

    void toggle_comment_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("comments the cursor's line") << "x = 1|"
                                                    << "# x = 1|";
        QTest::newRow("uncomments it again") << "# x = 1|"
                                             << "x = 1|";
        QTest::newRow("a mark without a space") << "#x|"
                                                << "x|";
        // One space belongs to the mark. Of the three after "#", two are left as the line's
        // indentation.
        QTest::newRow("only one space goes") << "#   x|"
                                             << "  x|";
        QTest::newRow("all commented: uncomments, keeping the indentation") << "^    # a\n    #b|"
                                                                            << "^    a\n    b|";
        // A single uncommented line makes the whole selection count as uncommented. "# a" gets a
        // second mark, so toggling again gives back exactly the mixed lines from before.
        QTest::newRow("some commented: comments them all") << "^# a\nb|"
                                                           << "^# # a\n# b|";
        // The smallest indentation is 4, so both marks stand at column 4. The second line has
        // eight spaces: four stay before the mark and four follow "# ", which keeps the code's
        // relative indentation.
        QTest::newRow("at the smallest indentation") << "^    if x:\n        y = 1|"
                                                     << "^    # if x:\n    #     y = 1|";
        QTest::newRow("blank lines stay as they are") << "^a\n\n  \nb|"
                                                      << "^# a\n\n  \n# b|";
        // If the empty line counted as uncommented, this selection would be commented a second
        // time instead of uncommented.
        QTest::newRow("blank lines count neither way") << "^# a\n\n# b|"
                                                       << "^a\n\nb|";
        QTest::newRow("only blank lines: nothing") << "^\n  |"
                                                   << "^\n  |";
        QTest::newRow("ending at column 0 leaves that line out") << "^a\nb\n|c"
                                                                 << "^# a\n# b\n|c";
        // Only a "#" that is the first character after the indentation makes a line commented.
        QTest::newRow("a mark later in the line is code") << "x = 1  # note|"
                                                          << "# x = 1  # note|";
    }
    void toggle_comment()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        CodeEditor editor;
        set_marked(editor, before);
        const QString original = editor.toPlainText();
        // Called directly, so this test covers the change to the text and not the shortcut that
        // triggers it.
        editor.toggle_comment();
        QCOMPARE(marked(editor), after);
        editor.undo();
        QCOMPARE(editor.toPlainText(), original);
    }

    void smart_home_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("after");
        QTest::newRow("to the first character") << "    x = 1|" << 1 << false << "    |x = 1";
        QTest::newRow("then to column 0") << "    x = 1|" << 2 << false << "|    x = 1";
        QTest::newRow("and back") << "    x = 1|" << 3 << false << "    |x = 1";
        QTest::newRow("from column 0") << "|    x" << 1 << false << "    |x";
        // From column 2 the key goes forward to the first character at column 4. Column 0 is
        // reached only when the cursor already stands at the first character.
        QTest::newRow("from inside the indentation") << "  |  x" << 1 << false << "    |x";
        QTest::newRow("no indentation") << "abc|" << 1 << false << "|abc";
        QTest::newRow("tabs count as indentation") << "\t\tx|" << 1 << false << "\t\t|x";
        // With nothing but spaces, the indentation ends at column 3, where the cursor already is,
        // so the press goes to column 0.
        QTest::newRow("a blank line") << "   |" << 1 << false << "|   ";
        QTest::newRow("on the cursor's own line") << "a\n  bc|\nd" << 1 << false << "a\n  |bc\nd";
        // The anchor stays at the end of the line, where the cursor was before the first press,
        // and a second press extends the same selection.
        QTest::newRow("Shift selects to the first character")
            << "    x = 1|" << 1 << true << "    |x = 1^";
        QTest::newRow("Shift again selects to column 0")
            << "    x = 1|" << 2 << true << "|    x = 1^";
    }
    void smart_home()
    {
        QFETCH(QString, before);
        QFETCH(int, presses);
        QFETCH(bool, shift);
        QFETCH(QString, after);
        CodeEditor editor;
        set_marked(editor, before);
        // All presses go to the same editor, as the target of each depends on where the one before
        // it left the cursor.
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(&editor, Qt::Key_Home, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(marked(editor), after);
    }

    // The cursor is on an indented second line, so a Home that ignored Ctrl would stop at that
    // line's "b" instead of the start of the text.
    void ctrl_home_still_goes_to_the_start()
    {
        CodeEditor editor;
        set_marked(editor, "a\n    b|");
        QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(marked(editor), QString("|a\n    b"));
    }

    void partners_of_brackets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a pair") << "f\u00ab(a\u00bb)";
        QTest::newRow("from the closing one") << "f\u00bb(a\u00ab)";
        QTest::newRow("the outer pair") << "\u00ab(a, [b], (c)\u00bb)";
        QTest::newRow("an inner pair") << "(a, \u00ab[b\u00bb], c)";
        QTest::newRow("braces") << "d = \u00ab{1: {2: 3}\u00bb}";
        QTest::newRow("a bracket in a string is passed over") << "\u00ab(\")\", \u00bb)";
        QTest::newRow("in single quotes") << "\u00ab('(' \u00bb)";
        QTest::newRow("a bracket in a comment is passed over") << "\u00ab(a  # )\n\u00bb)";
        // The backslash keeps the second quote from ending the string, so the ")" after it is
        // still inside and the search goes on to the last bracket.
        QTest::newRow("an escaped quote stays in the string") << "\u00ab(\"a\\\")\" \u00bb)";
        QTest::newRow("a triple-quoted string over lines") << "\u00ab(\"\"\"\n)\n\"\"\" \u00bb)";
        // The quote has no end on its line. If the string ran on, the ")" on the next line would
        // count as string text and the bracket would have no partner.
        QTest::newRow("an unterminated string ends with its line") << "\u00ab(\"abc\n\u00bb)";
        // U+2029 is what a QTextDocument uses between blocks internally, so text taken straight
        // from the document has it where plain text has "\n".
        QTest::newRow("a block break ends a comment") << "\u00ab(# c\u2029\u00bb)";
        QTest::newRow("pairs inside a string") << "x = \"\u00ab(a\u00bb)\" + (b)";
        QTest::newRow("pairs inside a comment") << "# see \u00ab[x\u00bb] (y)";
        // Brackets pair only within the same string or comment or, outside those, within the code.
        // The one inside the string therefore stays alone, although a ")" follows in the code.
        QTest::newRow("a string's bracket ignores the code") << "(\"\u00ab(\" )";
        QTest::newRow("a comment's bracket ignores the next line") << "# \u00ab(\n)";
        QTest::newRow("an f-string is one string") << "\u00ab(f\"{x[0]}\" \u00bb)";
        QTest::newRow("braces of an f-string pair inside it") << "f\"\u00ab{x[0]\u00bb}\"";
        QTest::newRow("unmatched opening") << "\u00ab(a, b";
        QTest::newRow("unmatched closing") << "a\u00ab)";
        QTest::newRow("another kind does not close") << "\u00ab(a]";
        QTest::newRow("a closing bracket of another kind") << "(a\u00ab]";
        // A closing bracket that does not fit the innermost open one is skipped, so "]" leaves "("
        // open for the later ")".
        QTest::newRow("a stray closing bracket is passed over") << "\u00ab(a] b\u00bb)";
        // When ")" comes, "[" is the innermost open bracket, so ")" is skipped. "]" then closes
        // "[", and "(" reaches the end of the text without a partner.
        QTest::newRow("nested the wrong way round") << "\u00ab([)]";
        QTest::newRow("the last character") << "x = (1, 2)\nprint\u00bb(1\u00ab)";
    }
    void partners_of_brackets()
    {
        QFETCH(QString, text);
        const MarkedBrackets wanted = read_brackets(text);
        // Two levels of "nothing": an empty result means there is no bracket at that position,
        // while a result with an empty partner means there is a bracket that nothing matches.
        const std::optional<BracketPair> found = bracket_partner(wanted.text, wanted.asked);
        QVERIFY(found);
        QCOMPARE(found->bracket, wanted.asked);
        QCOMPARE(found->partner, wanted.partner);
        // The pair is the same seen from the partner.
        if (wanted.partner) {
            // Searching from the partner runs in the other direction, so each paired row tests
            // both the forward and the backward search.
            const std::optional<BracketPair> back = bracket_partner(wanted.text, *wanted.partner);
            QVERIFY(back);
            QCOMPARE(back->partner, std::optional<qsizetype>(wanted.asked));
        }
    }

    void no_bracket_no_pair()
    {
        // Positions 0 and 2 hold letters. -1 and 4 lie just outside the four characters, and in an
        // empty text even 0 is outside; these must give an empty result and not read beyond the
        // text.
        QVERIFY(!bracket_partner(u"a(b)", 0));
        QVERIFY(!bracket_partner(u"a(b)", 2));
        QVERIFY(!bracket_partner(u"a(b)", -1));
        QVERIFY(!bracket_partner(u"a(b)", 4));
        QVERIFY(!bracket_partner(u"", 0));
    }

    // Beside the cursor: the bracket before it first, then the one after it. A pair shares a
    // background; a lone bracket shows in the issue colour.
    void brackets_beside_the_cursor_are_marked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<bool>("paired");
        // The cursor is at 12, between two closing brackets. The one before it, at 11, is taken
        // and pairs with 6; the one at 12 is ignored.
        QTest::newRow("after an opening bracket") << "print((1, 2)|)" << QList<int> {6, 11} << true;
        QTest::newRow("before an opening bracket")
            << "print|((1, 2))" << QList<int> {5, 12} << true;
        QTest::newRow("after a closing bracket") << "x = [1]|" << QList<int> {4, 6} << true;
        // The ")" at 1 wins although it has no partner, so the complete pair at 2 and 4 is not
        // marked.
        QTest::newRow("the one before the cursor comes first")
            << "a)|(b)" << QList<int> {1} << false;
        QTest::newRow("unmatched") << "x = (|1" << QList<int> {4} << false;
        // With no marks expected the loop over them does not run, so the value of paired has no
        // effect here.
        QTest::newRow("no bracket beside the cursor") << "x = (1 |+ 2)" << QList<int> {} << true;
        QTest::newRow("inside a string") << "s = \"(|\"" << QList<int> {5} << false;
        // A text of 120,000 characters is read around the cursor only; its pairs are the same.
        const QString lines = QString("x = 1\n").repeated(10'000);
        // 10,000 lines of six characters make 60,000, the offset of the inserted line. The first
        // row below therefore expects its marks at 60,006 and 60,012.
        const int after = int(lines.size());
        QTest::newRow("deep in a big text")
            << lines + "print((1,\n 2)|)\n" + lines << QList<int> {after + 6, after + 12} << true;
        // The "(" in quotes, at offset 5, must be recognised as string text even when reading
        // starts in the middle of the document. The one at offset 10 is code and has no partner.
        QTest::newRow("a string deep in a big text")
            << lines + "s = '(' + (|'x'\n" + lines << QList<int> {after + 10} << false;
    }
    void brackets_beside_the_cursor_are_marked()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, marked);
        QFETCH(bool, paired);
        CodeEditor editor;
        set_marked(editor, text);
        const QList<QTextEdit::ExtraSelection> marks
            = editor.selections(CodeEditor::SelectionKind::Brackets);
        QList<int> positions;
        for (const QTextEdit::ExtraSelection &mark : marks) {
            positions.append(mark.cursor.selectionStart());
            QCOMPARE(mark.cursor.selectionEnd(), mark.cursor.selectionStart() + 1);
            if (paired) {
                QVERIFY(mark.format.hasProperty(QTextFormat::BackgroundBrush));
            } else {
                QCOMPARE(mark.format.foreground().color(), ISSUE_RED);
            }
        }
        // The order in which the editor lists the two marks is not part of the test, so the
        // positions are sorted before comparing.
        std::sort(positions.begin(), positions.end());
        QCOMPARE(positions, marked);
        // They are part of what the editor paints, after its current line.
        QCOMPARE(editor.extraSelections().size()
                     - editor.selections(CodeEditor::SelectionKind::Issues).size(),
                 1 + marks.size());
        // A long text is checked on a thread of its own, which must be done before the program
        // ends and takes the check's tables with it.
        QTRY_VERIFY_WITH_TIMEOUT(editor.session()->is_checked(), CHECK_DONE_MS);
    }

    // A pair follows the cursor and the text: it goes once the cursor moves away or the partner
    // is deleted.
    void bracket_marks_follow_cursor_and_text()
    {
        CodeEditor editor;
        set_marked(editor, "f(a)|");
        QCOMPARE(editor.selections(CodeEditor::SelectionKind::Brackets).size(), 2);
        // Deletes the ")" and leaves the cursor after "a" at 3. The "(" is no longer beside the
        // cursor, so even a lone mark must not show.
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), QString("f(a"));
        QCOMPARE(editor.selections(CodeEditor::SelectionKind::Brackets).size(), 0);
        QTest::keyClick(&editor, Qt::Key_Left);
        // Two steps from 3 put the cursor at 1, just before the "(", which is now marked as lone.
        QTest::keyClick(&editor, Qt::Key_Left);
        const auto lone = editor.selections(CodeEditor::SelectionKind::Brackets);
        QCOMPARE(lone.size(), 1);
        QCOMPARE(lone.first().format.foreground().color(), ISSUE_RED);
        QTest::keyClick(&editor, Qt::Key_End);
        // The typed bracket completes "f(a)" again with the cursor right behind it, so the pair
        // must come back without any further cursor movement.
        QTest::keyClicks(&editor, ")");
        QCOMPARE(editor.selections(CodeEditor::SelectionKind::Brackets).size(), 2);
    }

    // A failing line has a red background over the whole width and a mark in the gutter until
    // the text changes.
    void failing_line_is_marked_until_the_text_changes()
    {
        CodeEditor editor;
        editor.resize(400, 300);
        editor.setPlainText("x = 1\ny = 1 / 0\nz = 2\n");
        editor.show();
        // The gutter's image and the cursor rectangles are read below, so the editor has to be
        // laid out and on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *gutter = editor.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        // Takes line numbers from 1, as mark_failing_line() does, while blocks count from 0. The
        // height found through cursorRect() is used directly as a row of the gutter's image, which
        // relies on gutter and text area starting at the same top edge.
        const auto gutter_mark = [&](int line) {
            const QImage image = gutter->grab().toImage();
            const QTextCursor at(editor.document()->findBlockByNumber(line - 1));
            const int top = editor.cursorRect(at).top();
            // The strip left of the numbers.
            for (int y = top; y < top + editor.fontMetrics().height(); ++y) {
                for (int x = 0; x < 6; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Matches a clear red: 0xf44747 has red 244 and green 71 and passes, while a
                    // grey, with equal channels, can never meet both limits.
                    if (c.red() > 150 && c.green() < 110)
                        return true;
                }
            }
            return false;
        };
        // Without this check first, a gutter that always has red in the strip would pass the later
        // ones.
        QVERIFY(!gutter_mark(2));

        editor.mark_failing_line(2);
        QCOMPARE(editor.failing_line(), std::optional<int>(2));
        const auto marks = editor.selections(CodeEditor::SelectionKind::FailingLine);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().cursor.blockNumber(), 1);
        QVERIFY(marks.first().format.property(QTextFormat::FullWidthSelection).toBool());
        QVERIFY(marks.first().format.background().color().red() > 0x40);
        // Painted over the current line, under the underlines.
        QCOMPARE(editor.extraSelections().at(1).cursor.blockNumber(), 1);
        QVERIFY(gutter_mark(2));
        QVERIFY(!gutter_mark(1));

        // Moving the cursor keeps it; typing takes it away.
        QTest::keyClick(&editor, Qt::Key_Down);
        QCOMPARE(editor.selections(CodeEditor::SelectionKind::FailingLine).size(), 1);
        QTest::keyClicks(&editor, "#");
        // The line number has to be gone at once, while the painted selection may follow later;
        // that is why the next check retries while events are processed.
        QCOMPARE(editor.failing_line(), std::nullopt);
        QTRY_COMPARE(editor.selections(CodeEditor::SelectionKind::FailingLine).size(), 0);
        QVERIFY(!gutter_mark(2));
    }

    void failing_line_beyond_the_text_marks_nothing()
    {
        CodeEditor editor;
        editor.setPlainText("x = 1\n");
        editor.mark_failing_line(9);
        QCOMPARE(editor.selections(CodeEditor::SelectionKind::FailingLine).size(), 0);
        editor.clear_failing_line();
        QCOMPARE(editor.failing_line(), std::nullopt);
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEditing)
#include "test_editing.moc"
