/*
 * Exercises a code editor widget through simulated keys, a context menu event and grabbed pixels,
 * and compares the outcome with expected text, positions, widths and colours. Typing tests go
 * through a pair of helpers that write text and cursor as one marked string, so a table row reads
 * as before and after. Underline tests fill the editor's issue lists directly, call its highlight
 * routine and then inspect the extra selections, because changing a list does not by itself
 * rebuild them. Tests that depend on layout, painting or the menu show a window first and wait
 * until it is exposed.
 */
#include "ui/editor/editor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

// Lets an IssueSpan be stored in a test data column and fetched again in underline_columns. The
// macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(IssueSpan)

namespace {

// The exact colour expected on the underline format. The gutter test does not compare with it,
// because anti-aliasing blends the digits with the background.
const QColor ISSUE_RED("#f44747");

// Places the cursor at a 0-based line and column.
void place_cursor(CodeEditor &editor, int line, int column)
{
    // A cursor built from a block starts at the block's first character, so adding the column
    // gives the document position. The column is not clamped: one beyond the line's length would
    // land in a later line.
    QTextCursor cursor(editor.document()->findBlockByLineNumber(line));
    cursor.setPosition(cursor.position() + column);
    // The cursor above is a separate object, and the editor's own cursor moves only when it is
    // handed over here.
    editor.setTextCursor(cursor);
}

// The text with a "|" where the cursor stands, so a row states text and cursor in one string.
QString text_with_cursor(const CodeEditor &editor)
{
    QString text = editor.toPlainText();
    return text.insert(editor.textCursor().position(), QLatin1Char('|'));
}

// Sets the text and the cursor from a string with one "|" marking the cursor.
void set_text_with_cursor(CodeEditor &editor, const QString &marked)
{
    // The marker must be present, since indexOf() gives -1 without it and that is no cursor
    // position. The first "|" is the one taken out, so a second one would stay in the text.
    const qsizetype at = marked.indexOf(QLatin1Char('|'));
    QString text = marked;
    text.remove(at, 1);
    // The text has to be set before the cursor, because setPlainText() puts the cursor back at the
    // start.
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(at);
    editor.setTextCursor(cursor);
}

// How far right of the editor's frame the text area starts: the gutter's share.
int text_area_offset(const CodeEditor &editor)
{
    // The viewport's geometry is relative to the editor and includes the frame's width on the
    // left; subtracting the contents rectangle leaves just the margin reserved for the gutter.
    return editor.viewport()->geometry().left() - editor.contentsRect().left();
}

// The two kinds of digit colour that has_ink tells apart. A pixel can be neither, as the dark
// background is.
enum class Ink { Grey, Red };

// Whether the rows from top to bottom hold ink of the kind: the numbers are anti-aliased, so the
// test looks at the hue of the blended pixels instead of one exact colour.
bool has_ink(const QImage &image, int top, int bottom, Ink ink)
{
    // The bottom row is exclusive, and both ends are clipped to the image because pixelColor()
    // needs valid coordinates. A range wholly outside the image finds no ink.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A blend of #f44747 with a grey background keeps green and blue equal while red stays
            // ahead. Full ink gives 244 - 71 = 173; a half blend with #1e1e1e gives about 137 - 50
            // = 87, still above 50. Very faint edge pixels drop out.
            const bool red = c.red() - c.green() > 50 && c.green() == c.blue();
            // The brightness limit keeps the background from counting as ink: #1e1e1e has equal
            // channels too, but its value of 30 is below 60.
            const bool grey = c.red() == c.green() && c.green() == c.blue() && c.red() > 60;
            if ((ink == Ink::Red && red) || (ink == Ink::Grey && grey))
                return true;
        }
    }
    return false;
}

// A top-level window around the editor; it counts the editor's requests for a find bar.
class FindHost : public QWidget
{
    Q_OBJECT
public:
    // Raised by the lambda that context_menu_entries_and_find connects; the host connects nothing
    // itself.
    int opened = 0;
};

// Opens the editor's context menu, hands the menu to `use` while it is shown, then closes it.
QStringList run_context_menu(CodeEditor &editor, const std::function<void(QMenu *)> &use)
{
    // Filled by the timer's lambda while the menu is open and returned after the menu has closed.
    // It stays empty if no popup was found.
    QStringList entries;
    // The timer has to be queued before the event is sent, because sendEvent() does not return
    // while the menu runs its own event loop, and that loop is what fires the timer. The captures
    // by reference rely on this function still being active at that moment.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failure here leaves just the lambda, not run_context_menu; the test is marked as
        // failed and the caller carries on with an empty list.
        QVERIFY(menu);
        for (QAction *action : menu->actions())
            entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The entries are recorded before this call, so whatever the callback triggers cannot
        // change the list that is returned.
        use(menu);
        // Triggering an action from code does not close the menu. Without this call its event loop
        // would go on and sendEvent() would not come back.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            editor.mapToGlobal(QPoint(5, 5)));
    // A scroll area gets its context menu events by way of the viewport, so the event goes there
    // and not to the editor itself.
    QApplication::sendEvent(editor.viewport(), &event);
    return entries;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named without that ending. Each test builds its own editor, so no text, cursor or
// issue list carries over from one to the next.
class TestEditor : public QObject
{
    Q_OBJECT
private slots:
    void construction_settings()
    {
        CodeEditor editor;
        QVERIFY(editor.parent() == nullptr);
        QCOMPARE(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
        // font() reports the family that was asked for, not the one the system picked, so this
        // also holds on a machine without Consolas.
        QCOMPARE(editor.font().family(), QString("Consolas"));
        QCOMPARE(editor.font().pointSize(), 11);
        // Whatever stands in for the family is monospaced.
        QCOMPARE(editor.fontMetrics().horizontalAdvance('i'),
                 editor.fontMetrics().horizontalAdvance('W'));
        // The distance is in pixels: a tab character is drawn up to four spaces wide, the same
        // step that the Tab key uses.
        QCOMPARE(editor.tabStopDistance(), 4.0 * editor.fontMetrics().horizontalAdvance(' '));
        QVERIFY(editor._syntax_errors.isEmpty());
        QVERIFY(editor._keyword_errors.isEmpty());
        QVERIFY(editor._name_errors.isEmpty());
        QCOMPARE(editor._last_diag_count, -1);
        // The current-line highlight is there from the start, also in an empty document.
        QCOMPARE(editor.extraSelections().size(), 1);
    }

    void gutter_width_grows_by_a_digit_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("digits");
        // An empty document still has one block, so its gutter needs room for one digit.
        QTest::newRow("empty document counts as one line") << 0 << 1;
        // This row and the next stand on either side of the step from one digit to two; 99 and 100
        // do the same for three.
        QTest::newRow("nine lines") << 9 << 1;
        QTest::newRow("tenth line") << 10 << 2;
        QTest::newRow("99 lines") << 99 << 2;
        QTest::newRow("hundredth line") << 100 << 3;
        QTest::newRow("1000 lines") << 1000 << 4;
    }
    void gutter_width_grows_by_a_digit()
    {
        QFETCH(int, lines);
        QFETCH(int, digits);
        CodeEditor editor;
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QString("x = %1").arg(i));
        // Joining puts breaks between the lines and none after the last, so the number of blocks
        // equals the number of lines asked for.
        editor.setPlainText(text.join('\n'));
        // The breakpoint strip stands left of the numbers.
        const int expected = editor.breakpoint_margin_width() + 12
            + editor.fontMetrics().horizontalAdvance('9') * digits;
        QCOMPARE(editor.line_number_area_width(), expected);
        // The text starts right of the gutter.
        QCOMPARE(text_area_offset(editor), expected);
        auto *gutter = editor.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        QCOMPARE(gutter->sizeHint(), QSize(expected, 0));
    }

    void gutter_follows_typing()
    {
        CodeEditor editor;
        editor.setPlainText("a\nb\nc\nd\ne\nf\ng\nh\ni");
        // Taken while there are nine lines, as the base for the growth by one digit that the tenth
        // line must cause.
        const int one_digit = editor.line_number_area_width();
        place_cursor(editor, 8, 1);
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(editor.blockCount(), 10);
        QCOMPARE(editor.line_number_area_width(),
                 one_digit + editor.fontMetrics().horizontalAdvance('9'));
        // The text area has to move along with the wider gutter, or the numbers and the text would
        // overlap.
        QCOMPARE(text_area_offset(editor), editor.line_number_area_width());
    }

    void tab_goes_to_next_multiple_of_four_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Tab inserts 4 - column % 4 spaces, so it always adds at least one: column 5 gets 3 and
        // column 8 a full 4.
        QTest::newRow("column 0 inserts 4") << "|x"
                                            << "    |x";
        QTest::newRow("column 5 inserts 3") << "abcde|"
                                            << "abcde   |";
        QTest::newRow("column 8 inserts 4") << "abcdefgh|"
                                            << "abcdefgh    |";
        QTest::newRow("column 3 inserts 1") << "abc|d"
                                            << "abc |d";
        // The column counts characters, not drawn width: one tab character makes column 1, hence 3
        // spaces.
        QTest::newRow("after a tab character inserts 3") << "\t|"
                                                         << "\t   |";
        // The cursor is at document position 9 but at column 2 of its line. Counting from the
        // document's start would insert 3 spaces instead of 2.
        QTest::newRow("counts within the cursor's line") << "abcdef\nab|"
                                                         << "abcdef\nab  |";
    }
    void tab_goes_to_next_multiple_of_four()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        CodeEditor editor;
        set_text_with_cursor(editor, before);
        QTest::keyClick(&editor, Qt::Key_Tab);
        QCOMPARE(text_with_cursor(editor), after);
    }

    void tab_with_selection_gets_default_handling()
    {
        CodeEditor editor;
        editor.setPlainText("abc def");
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(0);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Tab);
        // The text edit's own Tab replaces the selection with a tab character.
        QCOMPARE(editor.toPlainText(), QString("\t def"));
    }

    void backspace_dedents_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Backspace in leading blanks goes back to the previous multiple of four: column 8 to 4,
        // column 6 to 4 and column 3 to 0.
        QTest::newRow("8 spaces remove 4") << "        |x"
                                           << "    |x";
        QTest::newRow("6 spaces remove 2") << "      |x"
                                           << "    |x";
        QTest::newRow("3 spaces remove 3") << "   |x"
                                           << "|x";
        QTest::newRow("4 spaces remove 4") << "    |"
                                           << "|";
        // From column 3 the target would be column 0, but the removal takes spaces alone and stops
        // at the tab.
        QTest::newRow("tab and 2 spaces remove the spaces") << "\t  |x"
                                                            << "\t|x";
        QTest::newRow("only tabs: one character") << "\t\t|x"
                                                  << "\t|x";
        // A dedent needs nothing but blanks before the cursor. Behind code, Backspace removes a
        // single character even when several spaces precede it.
        QTest::newRow("code before the cursor: one character") << "x   |"
                                                               << "x  |";
        QTest::newRow("column 0 joins the lines") << "a\n|    b"
                                                  << "a|    b";
        // The tab counts as one column here, so the cursor goes from column 6 to column 4, which
        // removes two of the five spaces.
        QTest::newRow("spaces after a tab at column 6") << "\t     |"
                                                        << "\t   |";
    }
    void backspace_dedents()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        CodeEditor editor;
        set_text_with_cursor(editor, before);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(text_with_cursor(editor), after);
    }

    void backspace_with_selection_deletes_it()
    {
        CodeEditor editor;
        editor.setPlainText("        x");
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(2);
        // Positions 2 to 8 cover six spaces. A dedent from column 8 would take four, so the two
        // spaces left show that the selection takes priority.
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Backspace);
        QCOMPARE(editor.toPlainText(), QString("  x"));
    }

    void return_keeps_and_adds_indentation_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        // Modifiers and keys travel through the table as int and are cast back to the Qt types at
        // the key click.
        const int none = Qt::NoModifier;
        const int ret = Qt::Key_Return;
        QTest::newRow("after a colon") << "def foo():|" << none << ret << "def foo():\n    |";
        QTest::newRow("keeps the indentation") << "    x = 1|" << none << ret << "    x = 1\n    |";
        // The cursor's line is blank, so the indentation comes from the line above, whose colon
        // adds four spaces.
        QTest::newRow("blank line below a colon") << "if x:\n|" << none << ret << "if x:\n\n    |";
        // The search passes over the empty line and also ignores the two spaces on the cursor's
        // own line; the four spaces of "a = 1" are what count.
        QTest::newRow("blank line takes the nearest line with code")
            << "    a = 1\n\n  |" << none << ret << "    a = 1\n\n  \n    |";
        // The colon is judged by the end of the line alone, with no check whether it belongs to a
        // comment.
        QTest::newRow("comment ending in a colon") << "# note:|" << none << ret << "# note:\n    |";
        QTest::newRow("trailing blanks after the colon")
            << "if x:   |" << none << ret << "if x:   \n    |";
        // The whole line decides, including what is behind the cursor. The remainder " x:" keeps
        // its own space after the four that are inserted.
        QTest::newRow("cursor in the middle of the line")
            << "if| x:" << none << ret << "if\n    | x:";
        // The tab is copied unchanged and the extra level is added as four spaces, giving a mixed
        // indentation.
        QTest::newRow("tabs are copied as they are")
            << "\tif x:|" << none << ret << "\tif x:\n\t    |";
        // With no code to copy from, the new line starts at column 0, and the three blanks on the
        // old line are not taken over.
        QTest::newRow("no line with code above") << "\n   |" << none << ret << "\n   \n|";
        QTest::newRow("keypad Enter")
            << "    y|" << int(Qt::KeypadModifier) << int(Qt::Key_Enter) << "    y\n    |";
        QTest::newRow("Shift+Return makes a real line")
            << "    y|" << int(Qt::ShiftModifier) << ret << "    y\n    |";
    }
    void return_keeps_and_adds_indentation()
    {
        QFETCH(QString, before);
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(QString, after);
        CodeEditor editor;
        set_text_with_cursor(editor, before);
        QTest::keyClick(&editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(text_with_cursor(editor), after);
        // A plain text edit turns Shift+Return into U+2028, which toPlainText() shows as an
        // ordinary line break. The comparison above would therefore miss it, so the exact text is
        // checked as well.
        QVERIFY(!editor.exact_text().contains(QChar::LineSeparator));
    }

    void return_replaces_the_selection()
    {
        CodeEditor editor;
        set_text_with_cursor(editor, "    abc|def");
        QTextCursor cursor = editor.textCursor();
        // The cursor moves back from 7 to 5 with the anchor left behind, selecting "bc". Return
        // removes that and then indents by the line's four spaces.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        QTest::keyClick(&editor, Qt::Key_Return);
        QCOMPARE(text_with_cursor(editor), QString("    a\n    |def"));
    }

    void ctrl_space_inserts_nothing()
    {
        CodeEditor editor;
        set_text_with_cursor(editor, "ab|");
        QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(text_with_cursor(editor), QString("ab|"));
        // An ordinary key afterwards shows that the editor still accepts typing at the same place.
        QTest::keyClick(&editor, '.');
        QCOMPARE(text_with_cursor(editor), QString("ab.|"));
    }

    void underline_columns_data()
    {
        QTest::addColumn<QString>("list");
        // The spans are written as line, start and optional end. Lines count from 1 in all three
        // lists, but columns count from 1 in the syntax list and from 0 in the other two.
        QTest::addColumn<IssueSpan>("span");
        QTest::addColumn<int>("line"); // 0-based line of the underline
        QTest::addColumn<int>("from"); // columns within that line
        QTest::addColumn<int>("to");
        // Text: "x = 1" / "improt os" / "print(1)" / "" (4 lines).
        QTest::newRow("syntax span marks its first character")
            << "syntax" << IssueSpan {3, 1, 2} << 2 << 0 << 1;
        // Both ends are shifted down by one: columns 3 to 7 become 2 to 6, with the end exclusive.
        QTest::newRow("syntax span is 1-based, end one past")
            << "syntax" << IssueSpan {2, 3, 7} << 1 << 2 << 6;
        QTest::newRow("syntax span without end marks one character")
            << "syntax" << IssueSpan {2, 4, std::nullopt} << 1 << 3 << 4;
        // "x = 1" has five characters, so column 6 is its end. The assumed one-character length is
        // cut off there and leaves an empty range.
        QTest::newRow("syntax span without end at the line end marks nothing")
            << "syntax" << IssueSpan {1, 6, std::nullopt} << 0 << 5 << 5;
        // An explicit end is not cut off at the last character, so the selection reaches from 5 to
        // 6 and takes in the break.
        QTest::newRow("syntax span past the line end covers the line break")
            << "syntax" << IssueSpan {1, 6, 7} << 0 << 5 << 6;
        // The end would fall before the start, so it is raised to start + 1: from 1 to 2.
        QTest::newRow("syntax end 0 still marks one character")
            << "syntax" << IssueSpan {2, 2, 0} << 1 << 1 << 2;
        QTest::newRow("syntax start 0 counts as the first column")
            << "syntax" << IssueSpan {2, 0, -3} << 1 << 0 << 1;
        QTest::newRow("keyword span is 0-based") << "keyword" << IssueSpan {2, 0, 6} << 1 << 0 << 6;
        QTest::newRow("name span is 0-based") << "name" << IssueSpan {3, 0, 5} << 2 << 0 << 5;
    }
    void underline_columns()
    {
        QFETCH(QString, list);
        QFETCH(IssueSpan, span);
        QFETCH(int, line);
        QFETCH(int, from);
        QFETCH(int, to);
        CodeEditor editor;
        editor.setPlainText("x = 1\nimprot os\nprint(1)\n");
        // The lists are emptied so that the row's span is the sole issue, which the count of two
        // selections below depends on.
        editor._syntax_errors.clear();
        editor._keyword_errors.clear();
        editor._name_errors.clear();
        // Any name other than "syntax" or "keyword" ends up in the name list.
        QList<IssueSpan> *target = list == "syntax" ? &editor._syntax_errors
            : list == "keyword"                     ? &editor._keyword_errors
                                                    : &editor._name_errors;
        target->append(span);
        editor._highlight_current_line();

        const auto selections = editor.extraSelections();
        QCOMPARE(selections.size(), 2);
        const QTextEdit::ExtraSelection &underline = selections.at(1);
        const int block_start = editor.document()->findBlockByLineNumber(line).position();
        QCOMPARE(underline.cursor.selectionStart(), block_start + from);
        QCOMPARE(underline.cursor.selectionEnd(), block_start + to);
        QCOMPARE(underline.format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(underline.format.underlineColor(), ISSUE_RED);
        // Only the underline is set, so the colouring of the text shows through.
        QVERIFY(!underline.format.hasProperty(QTextFormat::ForegroundBrush));
        QVERIFY(!underline.format.hasProperty(QTextFormat::BackgroundBrush));
    }

    // A line separator (U+2028) is a second visual line inside one block; the underline of a
    // later line must still land on that line's own block.
    void underline_lines_count_blocks_not_visual_lines()
    {
        CodeEditor editor;
        editor.resize(400, 300);
        editor.setPlainText(QString("s = 'a\u2028b'\nlenn\n"));
        editor.show();
        // Once the text is laid out, the first block holds two visual lines. A lookup by visual
        // line would then find the first block for the second line, instead of "lenn".
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor._syntax_errors.clear();
        editor._keyword_errors.clear();
        editor._name_errors = {IssueSpan {2, 0, 4}};
        editor._highlight_current_line();

        const auto selections = editor.extraSelections();
        QCOMPARE(selections.size(), 2);
        QCOMPARE(selections.at(1).cursor.selectedText(), QString("lenn"));
    }

    void selections_keep_their_order_and_skip_missing_lines()
    {
        CodeEditor editor;
        editor.setPlainText("elf(3)\nlenn\n");
        editor._name_errors = {IssueSpan {1, 0, 3}, IssueSpan {9, 0, 1}};
        // This has the same range as the first name span. Both stay, as equal ranges from
        // different lists are not merged.
        editor._keyword_errors = {IssueSpan {1, 0, 3}};
        editor._syntax_errors = {IssueSpan {2, 1, 2}, IssueSpan {0, 1, 2}};
        editor._highlight_current_line();

        const auto selections = editor.extraSelections();
        // Current line, then syntax, keyword and name spans; lines 0 and 9 have no block.
        QCOMPARE(selections.size(), 4);
        const QTextEdit::ExtraSelection &current = selections.at(0);
        QCOMPARE(current.format.background().color(), QColor("#2a2d2e"));
        QVERIFY(current.format.property(QTextFormat::FullWidthSelection).toBool());
        QVERIFY(!current.cursor.hasSelection());
        // The syntax span {2, 1, 2} starts at column 0 of the second line, and "elf(3)" plus its
        // break makes that position 7.
        QCOMPARE(selections.at(1).cursor.selectionStart(), 7);
        QCOMPARE(selections.at(2).cursor.selectedText(), QString("elf"));
        QCOMPARE(selections.at(3).cursor.selectedText(), QString("elf"));
        QCOMPARE(editor._error_line_numbers(), (QSet<int> {0, 1, 2, 9}));
    }

    void cursor_moves_keep_underlines_and_drop_other_marks()
    {
        CodeEditor editor;
        editor.setPlainText("pritn(1)\nx = 2");
        editor._name_errors = {IssueSpan {1, 0, 5}};
        editor._highlight_current_line();

        // Stands for a mark set by other code, which the editor keeps in none of its issue lists.
        QTextEdit::ExtraSelection foreign;
        foreign.format.setBackground(QColor("#44475a"));
        foreign.cursor = editor.textCursor();
        foreign.cursor.select(QTextCursor::LineUnderCursor);
        editor.setExtraSelections(editor.extraSelections() << foreign);
        QCOMPARE(editor.extraSelections().size(), 3);

        // Moving the cursor rebuilds the selections from the issue lists. The name span survives
        // because it is stored there, while the foreign mark is lost and whoever set it must set
        // it again.
        place_cursor(editor, 1, 2);
        const auto selections = editor.extraSelections();
        QCOMPARE(selections.size(), 2);
        QCOMPARE(selections.at(0).cursor.blockNumber(), 1);
        QCOMPARE(selections.at(1).cursor.selectedText(), QString("pritn"));
    }

    void gutter_numbers_turn_red_on_issue_lines()
    {
        CodeEditor editor;
        editor.resize(400, 300);
        editor.setPlainText("x = 1\ny = x\nz = 2");
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *gutter = editor.findChild<LineNumberArea *>();
        QVERIFY(gutter);
        QCOMPARE(gutter->width(), editor.line_number_area_width());

        const int line_height = editor.fontMetrics().height();
        // Gives the pixel rows of a 0-based line, bottom exclusive. cursorRect() is in viewport
        // coordinates, so using the rows on the gutter's image relies on both widgets starting at
        // the same height.
        auto line_rows = [&](int line) {
            const QTextCursor at(editor.document()->findBlockByLineNumber(line));
            const int top = editor.cursorRect(at).top();
            return std::pair {top, top + line_height};
        };

        // The picture without issues is the baseline: all three numbers are grey, so red found
        // later must come from the added span.
        QImage before = gutter->grab().toImage();
        for (int line = 0; line < 3; ++line) {
            const auto [top, bottom] = line_rows(line);
            QVERIFY(has_ink(before, top, bottom, Ink::Grey));
            QVERIFY(!has_ink(before, top, bottom, Ink::Red));
        }

        editor._name_errors = {IssueSpan {2, 0, 5}};
        editor._highlight_current_line();
        QImage after = gutter->grab().toImage();
        const auto [top, bottom] = line_rows(1);
        QVERIFY(has_ink(after, top, bottom, Ink::Red));
        // The number has to change colour as a whole, so no grey digit pixels may remain beside
        // the red ones.
        QVERIFY(!has_ink(after, top, bottom, Ink::Grey));
        for (int line : {0, 2}) {
            const auto [other_top, other_bottom] = line_rows(line);
            QVERIFY(has_ink(after, other_top, other_bottom, Ink::Grey));
            QVERIFY(!has_ink(after, other_top, other_bottom, Ink::Red));
        }
        QCOMPARE(after.pixelColor(1, 1), QColor("#1e1e1e"));
    }

    void exact_text_keeps_every_character()
    {
        CodeEditor editor;
        // U+00A0 and U+2028 are characters that toPlainText() converts; the tab, U+FEFF and U+3000
        // have to come through unchanged too.
        const QString text
            = QString("a\u00a0b\u2028c\nd\te") + QChar(0xFEFF) + QString("\u3000f\n");
        editor.setPlainText(text);
        QCOMPARE(editor.exact_text(), text);
        // toPlainText() would have given spaces and line breaks in their place.
        QVERIFY(editor.toPlainText() != text);
    }

    void context_menu_entries_and_find()
    {
        FindHost host;
        // Created on the heap because the host becomes its parent and deletes it when the test
        // ends.
        auto *editor = new CodeEditor;
        editor->setParent(&host);
        editor->resize(300, 200);
        connect(editor, &CodeEditor::find_requested, &host, [&host] { ++host.opened; });
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        const QStringList entries = run_context_menu(*editor, [](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                // The editor is empty here, with nothing to undo, cut or copy, and yet the entries
                // must be enabled.
                QVERIFY(action->isEnabled());
                QVERIFY(action->shortcut().isEmpty());
                // trigger() emits the signal at once, so the host's counter is already raised when
                // the menu closes.
                if (action->text() == "Find")
                    action->trigger();
            }
        });
        // The extra parentheses keep the commas of the list from being read as separate macro
        // arguments.
        QCOMPARE(
            entries,
            (QStringList {"Undo", "Redo", "-", "Cut", "Copy", "Paste", "-", "Select All", "Find"}));
        QCOMPARE(host.opened, 1);
    }

    void context_menu_acts_on_the_editor()
    {
        CodeEditor editor;
        editor.setPlainText("print(1)");
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        run_context_menu(editor, [](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->text() == "Select All")
                    action->trigger();
            }
        });
        QCOMPARE(editor.textCursor().selectedText(), QString("print(1)"));
        // A window without a find bar: "Find" does nothing and the editor stays as it was.
        run_context_menu(editor, [](QMenu *menu) { menu->actions().last()->trigger(); });
        // "Find" is the last entry, as the test above establishes. The whole text is still
        // selected at this point, so an action that replaced or removed the selection would show
        // here.
        QCOMPARE(editor.toPlainText(), QString("print(1)"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because classes with Q_OBJECT are defined in a source file instead of a header.
QTEST_MAIN(TestEditor)
#include "test_editor.moc"
