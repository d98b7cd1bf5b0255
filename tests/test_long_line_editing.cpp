/*
 * Drives a CodeEditor through Qt Test key and mouse events and checks that a line past the
 * long-line limit behaves as a short one does: same text, cursor, selection, repaints and
 * scrolling. Qt Test runs each slot named with a _data suffix first, then calls the matching slot
 * once per row it added. Every test builds its own editor, sets the text, shows the widget and
 * only then places the cursor or sends input, so no state passes between rows. Several tests also
 * check that the long block's layout holds no lines, which shows that the usual text layout was
 * not used for it.
 */
#include "ui/editor/editor.h"
#include "ui/editor/line_colouring.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

// Enough "1, " to make a line long; put before the text a test works on, it leaves the columns
// of that text as far right as it can be.
QString padding()
{
    // Integer division drops at most 2 characters and the 10 extra repeats add 30, so the result
    // is at least 28 longer than LONG_LINE_LENGTH. With a limit of 100 it would be (33 + 10) * 3 =
    // 129. The length is a multiple of 3 but not necessarily of 4, which matters where tab stops
    // count.
    return QString("1, ").repeated(LineColouring::LONG_LINE_LENGTH / 3 + 10);
}

// The text the keys work on, with a surrogate pair, a combining mark and a tab.
const QString TAIL = QString::fromUtf8("abc d\u00e9f \U0001D11Ex e\u0301\tyz (1, [2])");

// Returns void because QVERIFY leaves the enclosing function with a bare return. The size is fixed
// so that the scrolling tests have a known small view, and the final repaint() paints at once, so
// the tests start from a view that has been drawn.
void show(CodeEditor &editor)
{
    editor.resize(700, 300);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setFocus();
    editor.viewport()->repaint();
}

// The position counts from the start of the document, not of the line, so callers add the block's
// position. Any selection is dropped, since setPosition() moves the anchor as well.
void place_cursor(CodeEditor &editor, int position)
{
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(position);
    editor.setTextCursor(cursor);
}

// One step of input. A non-empty text is typed as characters and the key and modifiers are then
// not sent, so the key in such an entry is just a placeholder, though
// view_follows_the_cursor_sideways() reads it to recognise typing.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
};

// Sends the keys in order to the editor itself, not its viewport, and paints once at the end so
// that checks that follow see a drawn view.
void press(CodeEditor &editor, const QList<Key> &keys)
{
    for (const Key &key : keys) {
        if (key.text.isEmpty())
            QTest::keyClick(&editor, key.key, key.modifiers);
        else
            QTest::keyClicks(&editor, key.text);
    }
    editor.viewport()->repaint();
}

// The text, cursor and anchor left by `keys` typed at column `column` of TAIL, with `before`
// and `after` beside it on its line, and taken away again.
struct Outcome
{
    // The whole document, including the lines before and after, so an edit that joins or splits
    // lines shows up here too.
    QString text;
    // Counted from the first character of TAIL, which makes the short and long runs comparable. It
    // can be negative: Left at column 0 goes to the end of the line above, at -1, and typing one
    // character there brings it to 0.
    int position;
    int anchor;
    bool operator==(const Outcome &) const = default;
};

// Runs the same keys in a fresh editor whatever the line's length, so the caller can compare two
// outcomes directly. It uses no QVERIFY of its own, as that macro cannot return an Outcome.
Outcome type_on_line(const QString &before, const QString &after, int column,
                     const QList<Key> &keys)
{
    CodeEditor editor;
    editor.set_exact_text("x = 1\n" + before + TAIL + after + "\nend");
    show(editor);
    // Block 1 is the line under test, after "x = 1". Adding the size of the text before TAIL gives
    // the document position of TAIL's column 0, and it is taken before the keys run because they
    // may split or join blocks.
    const int start = editor.document()->findBlockByNumber(1).position() + int(before.size());
    place_cursor(editor, start + column);
    press(editor, keys);
    QString text = editor.exact_text();
    // Takes out the first run of the padding, which leaves the text the short line would have.
    // This relies on the keys leaving the padding itself whole, so rows must not edit inside it.
    for (const QString &padding : {before, after}) {
        if (!padding.isEmpty())
            text.remove(text.indexOf(padding), padding.size());
    }
    const QTextCursor cursor = editor.textCursor();
    return {text, cursor.position() - start, cursor.anchor() - start};
}

// Tests the centre of the cursor's rectangle, so a cursor cut off slightly at an edge of the
// viewport still counts as in view.
bool cursor_in_view(CodeEditor &editor)
{
    return editor.viewport()->rect().contains(editor.cursorRect().center());
}

// The region of the viewport's next paint events.
class PaintedRegion : public QObject
{
public:
    // Collecting starts here, so paints still pending from earlier steps have to be flushed before
    // an object of this class is made.
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    // The union of the regions of the paint events seen so far; nothing resets it.
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

// Takes a point in viewport coordinates. The grabbed image is in device pixels, so the point is
// scaled: on a screen with ratio 2, (10, 5) is read at (20, 10).
QColor pixel_at(CodeEditor &editor, QPoint point)
{
    return editor.viewport()->grab().toImage().pixelColor(point * editor.devicePixelRatio());
}

} // namespace

// Lets the key lists travel through the test table, whose columns are stored by meta-type. The
// macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(QList<Key>)

class TestLongLineEditing : public QObject
{
    Q_OBJECT
private slots:
    // The keys the editor works out itself on a long line do there what the toolkit does on a
    // short one, undo included.
    void keys_on_a_long_line_as_on_a_short_one_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<Key>>("keys");
        // Where the long line has its padding: before the text the keys work on, or after it.
        QTest::addColumn<bool>("padded_after");
        const Key left {Qt::Key_Left};
        const Key right {Qt::Key_Right};
        const Key shift_left {Qt::Key_Left, Qt::ShiftModifier};
        const Key shift_right {Qt::Key_Right, Qt::ShiftModifier};
        const Key undo {Qt::Key_Z, Qt::ControlModifier};
        QTest::newRow("typing") << 3 << QList<Key> {{Qt::Key_X, {}, "x, 42"}} << false;
        QTest::newRow("typing undone") << 3 << QList<Key> {{Qt::Key_X, {}, "x, 42"}, undo} << false;
        // From column 8 the five steps go to 10, 11, 12, 14 and 15: the surrogate pair and the
        // letter with its mark are each one step. The "#" then shows in the text where the cursor
        // stopped.
        QTest::newRow("right over a pair and a mark")
            << 8 << QList<Key> {right, right, right, right, right, {Qt::Key_A, {}, "#"}} << false;
        // The same way back: 15, 14, 12, 11, 10, 8. A cursor that stopped at 13 or 9 would put the
        // "#" inside a character.
        QTest::newRow("left over a mark and a pair")
            << 15 << QList<Key> {left, left, left, left, left, {Qt::Key_A, {}, "#"}} << false;
        QTest::newRow("left at the line's start")
            << 0 << QList<Key> {left, {Qt::Key_A, {}, "#"}} << true;
        // Column 26 is the end of the line, so Right crosses the break and the "#" lands in front
        // of "end".
        QTest::newRow("right at the line's end")
            << int(TAIL.size()) << QList<Key> {right, {Qt::Key_A, {}, "#"}} << false;
        QTest::newRow("selection to the right")
            << 2 << QList<Key> {shift_right, shift_right, shift_right} << false;
        // Selects columns 3 to 6 with the cursor on the left, so the typed letter has to replace a
        // selection whose anchor is after its position.
        QTest::newRow("selection typed over")
            << 6 << QList<Key> {shift_left, shift_left, shift_left, {Qt::Key_A, {}, "q"}} << false;
        // The selection runs from 6 to 8, and Left must drop it and stop at its left edge, 6,
        // without a further step. The next row mirrors this, from 4 back to 6.
        QTest::newRow("selection collapses left")
            << 6 << QList<Key> {shift_right, shift_right, left} << false;
        QTest::newRow("selection collapses right")
            << 6 << QList<Key> {shift_left, shift_left, right} << false;
        QTest::newRow("delete") << 4 << QList<Key> {{Qt::Key_Delete}, {Qt::Key_Delete}} << false;
        QTest::newRow("delete a pair") << 8 << QList<Key> {{Qt::Key_Delete}} << false;
        QTest::newRow("delete undone") << 4 << QList<Key> {{Qt::Key_Delete}, undo} << false;
        QTest::newRow("delete a selection")
            << 10 << QList<Key> {shift_left, shift_left, {Qt::Key_Delete}} << false;
        // Joins the following line on, so the padding and "end" become parts of one block.
        QTest::newRow("delete the line break")
            << int(TAIL.size()) << QList<Key> {{Qt::Key_Delete}} << false;
        QTest::newRow("backspace")
            << 5 << QList<Key> {{Qt::Key_Backspace}, {Qt::Key_Backspace}} << false;
        QTest::newRow("backspace undone")
            << 5 << QList<Key> {{Qt::Key_Backspace}, {Qt::Key_Backspace}, undo} << false;
        QTest::newRow("end") << 3 << QList<Key> {{Qt::Key_End}, {Qt::Key_A, {}, "!"}} << false;
        QTest::newRow("shift end") << 3 << QList<Key> {{Qt::Key_End, Qt::ShiftModifier}} << false;
        QTest::newRow("bracket typed") << 20 << QList<Key> {{Qt::Key_A, {}, "("}} << false;
        QTest::newRow("return") << 3 << QList<Key> {{Qt::Key_Return}, {Qt::Key_A, {}, "z"}}
                                << false;
    }
    void keys_on_a_long_line_as_on_a_short_one()
    {
        QFETCH(int, column);
        QFETCH(QList<Key>, keys);
        QFETCH(bool, padded_after);
        // The short line is the reference: no expected texts are written out, and a row passes
        // when both lines give the same result.
        const Outcome on_short = type_on_line("", "", column, keys);
        const Outcome on_long = padded_after ? type_on_line("", padding(), column, keys)
                                             : type_on_line(padding(), "", column, keys);
        QCOMPARE(on_long.text, on_short.text);
        QCOMPARE(on_long.position, on_short.position);
        QCOMPARE(on_long.anchor, on_short.anchor);
    }

    // Up and down keep the column between lines of the same characters, long or short, and
    // between a long line and a short one.
    void up_and_down_keep_the_column_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("expected_line");
        QTest::addColumn<int>("expected_column");
        const QString pad = padding();
        // Seven columns into the letters after the padding, so that the column to keep lies far to
        // the right.
        const int far = int(pad.size()) + 7;
        const QString both = pad + "abcdefghij\n" + pad + "klmnopqrst\n" + pad + "uvw";
        QTest::newRow("down, long to long") << both << 0 << far << Qt::Key_Down << 1 << far;
        QTest::newRow("up, long to long") << both << 1 << far << Qt::Key_Up << 0 << far;
        // The last line has just 3 characters after the padding, so the wanted column, 7 after it,
        // is cut to the line's end.
        QTest::newRow("down to a shorter long line")
            << both << 1 << far << Qt::Key_Down << 2 << int(pad.size()) + 3;
        const QString mixed = "short line\n" + pad + "abc\nxy";
        QTest::newRow("down, short to long") << mixed << 0 << 6 << Qt::Key_Down << 1 << 6;
        QTest::newRow("up, long to short") << mixed << 1 << 4 << Qt::Key_Up << 0 << 4;
        const int mixed_end = int(pad.size()) + 3;
        // "short line" has 10 characters, so a cursor coming from far right stops at 10; going
        // down, "xy" stops it at 2.
        QTest::newRow("up from far right, long to short")
            << mixed << 1 << mixed_end << Qt::Key_Up << 0 << 10;
        QTest::newRow("down, long to short") << mixed << 1 << 1 << Qt::Key_Down << 2 << 1;
        QTest::newRow("down from far right, long to short")
            << mixed << 1 << mixed_end << Qt::Key_Down << 2 << 2;
    }
    void up_and_down_keep_the_column()
    {
        QFETCH(QString, lines);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(Qt::Key, key);
        QFETCH(int, expected_line);
        QFETCH(int, expected_column);
        CodeEditor editor;
        editor.set_exact_text(lines);
        show(editor);
        place_cursor(editor, editor.document()->findBlockByNumber(line).position() + column);
        QTest::keyClick(&editor, key);
        QCOMPARE(editor.textCursor().blockNumber(), expected_line);
        QCOMPARE(editor.textCursor().positionInBlock(), expected_column);
        QVERIFY(cursor_in_view(editor));
    }

    // A click puts the cursor before the character under it when it hits the character's left
    // half, after it on the right half, wherever the line is scrolled to.
    void click_places_the_cursor_data()
    {
        QTest::addColumn<bool>("long_line");
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("within");
        QTest::addColumn<int>("expected");
        for (const bool long_line : {false, true}) {
            const char *kind = long_line ? "long" : "short";
            // The fraction is how far into the character the click falls: 0.3 of column 5 gives 5,
            // and 0.7 gives 6.
            QTest::addRow("%s, left half", kind) << long_line << 5 << 0.3 << 5;
            QTest::addRow("%s, right half", kind) << long_line << 5 << 0.7 << 6;
            QTest::addRow("%s, first character", kind) << long_line << 0 << 0.2 << 0;
        }
        // Column 40 is past the 30 characters of the short line, so the click goes to its end.
        QTest::addRow("short, past the end") << false << 40 << 0.5 << 30;
        QTest::addRow("long, far right") << true << 20'000 << 0.3 << 20'000;
        QTest::addRow("long, far right, right half") << true << 20'000 << 0.8 << 20'001;
    }
    void click_places_the_cursor()
    {
        QFETCH(bool, long_line);
        QFETCH(int, column);
        QFETCH(double, within);
        QFETCH(int, expected);
        const QString line = long_line ? padding().repeated(3).left(30'000) : QString(30, u'a');
        CodeEditor editor;
        editor.set_exact_text("first\n" + line + "\nlast");
        show(editor);
        const QTextBlock block = editor.document()->findBlockByNumber(1);
        const qreal advance = editor.fontMetrics().horizontalAdvance(QLatin1Char('1'));
        // The distance from the document's left edge, margin included, before any scrolling. It
        // assumes that characters share one advance, as the digit's width is used for the whole
        // line.
        const qreal x = editor.document()->documentMargin() + (column + within) * advance;
        QScrollBar *bar = editor.horizontalScrollBar();
        // Aims to bring the target about 200 pixels from the left of the view. For columns near
        // the start the value is negative and the scroll bar holds it at its minimum, so the value
        // is read back afterwards.
        bar->setValue(int(x) - 200);
        const int scrolled = bar->value();
        // The cursor at the line's start stands at the left of its text.
        const QRect start = editor.cursorRect(QTextCursor(block));
        // The cursor's left less the margin is where the document's left edge stands in the
        // viewport now, so adding x turns the document distance into a viewport point at the
        // present scroll position.
        const QPoint point(int(start.left() - editor.document()->documentMargin() + x),
                           start.center().y());
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(editor.textCursor().blockNumber(), 1);
        QCOMPARE(editor.textCursor().positionInBlock(), expected);
        // The lookup by point has to agree with what the click did.
        QCOMPARE(editor.cursorForPosition(point).positionInBlock(), expected);
        // A click in view scrolls nothing.
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(!editor.textCursor().hasSelection());
        // The toolkit laid nothing of the long line out.
        QCOMPARE(block.layout()->lineCount(), long_line ? 0 : 1);
    }

    // A drag, a shift-click and a double click select on a long line what they select on a
    // short one; the selection is painted where its characters are.
    void mouse_selections_on_a_long_line()
    {
        const QString pad = padding();
        const QString line = pad + "alpha beta_2 gamma";
        CodeEditor editor;
        editor.set_exact_text(line);
        show(editor);
        const qreal advance = editor.fontMetrics().horizontalAdvance(QLatin1Char('1'));
        const qreal margin = editor.document()->documentMargin();
        // Puts the column 10 before the end of the padding at the left edge, so the words are in
        // view and the points below fall inside the viewport.
        editor.horizontalScrollBar()->setValue(int(margin + (pad.size() - 10) * advance));
        editor.viewport()->repaint();
        const QRect start = editor.cursorRect(QTextCursor(editor.document()));
        // A quarter into the character is in its left half, so a click at a column puts the cursor
        // before that column's character.
        const auto point = [&](int column) {
            return QPoint(int(start.left() + (column + 0.25) * advance), start.center().y());
        };
        // Above the glyphs, where only the background is painted.
        const int over = start.top() + 1 - point(0).y();
        // "alpha " takes 6 columns, so this is the b of "beta_2". The three selections below build
        // on one another: the shift-click extends from the anchor the drag left here.
        const int beta = int(pad.size()) + 6;
        QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, point(beta));
        // A move made by hand, with no button changing but the left one held, which is what makes
        // it a drag.
        QMouseEvent move(QEvent::MouseMove, point(beta + 4),
                         editor.viewport()->mapToGlobal(point(beta + 4)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &move);
        QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, point(beta + 4));
        QCOMPARE(editor.textCursor().selectedText(), QString("beta"));

        QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::ShiftModifier, point(beta + 9));
        QCOMPARE(editor.textCursor().selectedText(), QString("beta_2 ga"));

        // The underscore and the digit belong to the word, so it runs over 6 columns from beta.
        // Column 3 of it must have the highlight colour, and column 8, in "gamma", must not.
        QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, point(beta + 2));
        QCOMPARE(editor.textCursor().selectedText(), QString("beta_2"));
        editor.viewport()->repaint();
        const QColor selected = editor.palette().highlight().color();
        QCOMPARE(pixel_at(editor, point(beta + 3) + QPoint(0, over)), selected);
        QVERIFY(pixel_at(editor, point(beta + 8) + QPoint(0, over)) != selected);
    }

    // The cursor and the selection are repainted where they were and where they go: the
    // toolkit's own repaints stand at the line's start.
    void moves_repaint_the_old_and_new_places_data()
    {
        QTest::addColumn<QList<Key>>("keys");
        QTest::newRow("right") << QList<Key> {{Qt::Key_Right}};
        QTest::newRow("left") << QList<Key> {{Qt::Key_Left}};
        QTest::newRow("selection") << QList<Key> {{Qt::Key_Right, Qt::ShiftModifier}};
        QTest::newRow("typing") << QList<Key> {{Qt::Key_A, {}, "x"}};
    }
    void moves_repaint_the_old_and_new_places()
    {
        QFETCH(QList<Key>, keys);
        const QString line = padding();
        CodeEditor editor;
        editor.set_exact_text(line);
        show(editor);
        // In view without scrolling, where no scroll repaints the whole view.
        place_cursor(editor, 30);
        editor.viewport()->repaint();
        // Delivers paints still queued, so that they are not counted as the result of the keys.
        QCoreApplication::processEvents();
        const QRect before = editor.cursorRect();
        // Watches the viewport, where the text and cursor are drawn. It is made after the old
        // cursor rectangle is noted and before the first key.
        PaintedRegion painted(editor.viewport());
        for (const Key &key : keys) {
            if (key.text.isEmpty())
                QTest::keyClick(&editor, key.key, key.modifiers);
            else
                QTest::keyClicks(&editor, key.text);
        }
        // Repaints asked for by the keys are queued, so they have to be delivered before the
        // region is checked.
        QCoreApplication::processEvents();
        // Whole: QRegion::contains() tells only of an overlap.
        QVERIFY((QRegion(before) - painted.region).isEmpty());
        QVERIFY((QRegion(editor.cursorRect()) - painted.region).isEmpty());
    }

    // The view follows the cursor sideways on a long line as on a short one, and the horizontal
    // scroll bar reaches the line's end.
    void view_follows_the_cursor_sideways_data()
    {
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<bool>("at_end");
        QTest::newRow("end") << QList<Key> {{Qt::Key_End}} << true;
        QTest::newRow("end, then typing")
            << QList<Key> {{Qt::Key_End}, {Qt::Key_A, {}, "abc"}} << true;
        QTest::newRow("end, then home") << QList<Key> {{Qt::Key_End}, {Qt::Key_Home}} << false;
        QTest::newRow("typing in the middle") << QList<Key> {{Qt::Key_A, {}, "x"}} << false;
        QTest::newRow("right from the middle") << QList<Key> {{Qt::Key_Right}} << false;
    }
    void view_follows_the_cursor_sideways()
    {
        QFETCH(QList<Key>, keys);
        QFETCH(bool, at_end);
        const QString line = padding().repeated(4) + "\tend";
        CodeEditor editor;
        editor.set_exact_text("a = 1\n" + line);
        show(editor);
        // The first line and its break take 6 characters, so this is the middle of the long line.
        place_cursor(editor, 6 + int(line.size()) / 2);
        QVERIFY(cursor_in_view(editor));
        const int before = editor.horizontalScrollBar()->value();
        // The view must already be scrolled, or the checks below would say nothing about following
        // the cursor.
        QVERIFY(before > 0);
        press(editor, keys);
        QVERIFY(cursor_in_view(editor));
        QScrollBar *bar = editor.horizontalScrollBar();
        // The end counts as reached within one viewport width of the maximum, as the cursor need
        // not be at the very edge.
        if (at_end)
            QVERIFY(bar->value() >= bar->maximum() - editor.viewport()->width());
        // A key whose cursor stays in view scrolls nothing.
        if (keys.size() == 1 && (keys[0].key == Qt::Key_Right || keys[0].key == Qt::Key_A))
            QCOMPARE(bar->value(), before);
        QCOMPARE(editor.document()->findBlockByNumber(1).layout()->lineCount(), 0);
    }

    // The line's width is the sum of its characters' advances, tabs going to the next stop.
    void width_counts_the_columns_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("columns");
        QTest::newRow("plain") << QString("abc") << 3;
        // Stops are 4 columns apart. From a stop a tab takes all 4; in "ab\tc" it goes from column
        // 2 to 4, and the c makes 5.
        QTest::newRow("tab from a stop") << QString("\t") << 4;
        QTest::newRow("tab within a stop") << QString("ab\tc") << 5;
    }
    void width_counts_the_columns()
    {
        QFETCH(QString, tail);
        QFETCH(int, columns);
        // The padding ends on a tab stop.
        QString line = padding();
        // Makes the length a multiple of 4, so the tail starts on a stop. At most 3 characters go,
        // and the padding has at least 28 to spare.
        line.chop(line.size() % 4);
        CodeEditor editor;
        editor.set_exact_text(line + tail);
        show(editor);
        const qreal advance = editor.fontMetrics().horizontalAdvance(QLatin1Char('1'));
        const qreal margin = editor.document()->documentMargin();
        const QSizeF size = editor.document()->documentLayout()->documentSize();
        QCOMPARE(size.width(), (line.size() + columns) * advance + 2 * margin);
        // The plain text layout gives its document height in lines, not pixels, so a single
        // unwrapped block is 1.
        QCOMPARE(size.height(), 1.0);
        // The same height as a short line's.
        CodeEditor short_editor;
        short_editor.set_exact_text("a");
        show(short_editor);
        const auto height = [](CodeEditor &of) {
            return of.document()
                ->documentLayout()
                ->blockBoundingRect(of.document()->firstBlock())
                .height();
        };
        QCOMPARE(height(editor), height(short_editor));
        QCOMPARE(editor.cursorRect().height(), short_editor.cursorRect().height());
    }

    // Going to a long line out of view, or typing on one scrolled away, brings it into view
    // with the cursor on it.
    void cursor_comes_into_view_on_a_long_line_data()
    {
        QTest::addColumn<QString>("how");
        // Each name is matched by the chain of conditions in the test. One that is not matched
        // there runs the last branch, the selection followed by centring.
        for (const char *how : {"go to line", "ctrl end", "page down", "page up", "typing", "undo",
                                "down", "find style centre"})
            QTest::newRow(how) << QString(how);
    }
    void cursor_comes_into_view_on_a_long_line()
    {
        QFETCH(QString, how);
        QStringList lines(200, "pass");
        // Block 150 is far below the first view, and the word after the padding is far to its
        // right, so the view has to move both ways.
        lines[150] = padding() + "needle";
        lines.append(padding() + "last");
        CodeEditor editor;
        editor.set_exact_text(lines.join('\n'));
        show(editor);
        const QTextBlock target = editor.document()->findBlockByNumber(150);
        const int needle = target.position() + int(padding().size());
        if (how == "go to line") {
            editor.go_to_line(151, int(padding().size()) + 1);
        } else if (how == "ctrl end") {
            QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        } else if (how == "page down" || how == "page up") {
            place_cursor(editor, needle);
            editor.viewport()->repaint();
            QTest::keyClick(&editor, how == "page down" ? Qt::Key_PageDown : Qt::Key_PageUp);
        } else if (how == "typing" || how == "undo") {
            place_cursor(editor, needle);
            QTest::keyClicks(&editor, "ab");
            // Scrolls away after the cursor is placed, since placing it would bring the view back.
            // The next key then has to do that by itself.
            editor.verticalScrollBar()->setValue(0);
            QTest::keyClick(&editor, how == "typing" ? Qt::Key_C : Qt::Key_Z,
                            how == "typing" ? Qt::NoModifier : Qt::ControlModifier);
        } else if (how == "down") {
            // Starts on the short line just above, so that Down enters the long line from out of
            // view.
            place_cursor(editor, target.previous().position());
            editor.verticalScrollBar()->setValue(0);
            QTest::keyClick(&editor, Qt::Key_Down);
        } else {
            QTextCursor cursor(editor.document());
            cursor.setPosition(needle);
            cursor.setPosition(needle + 6, QTextCursor::KeepAnchor);
            editor.setTextCursor(cursor);
            editor.centerCursor();
        }
        editor.viewport()->repaint();
        QVERIFY(cursor_in_view(editor));
        if (how == "go to line" || how == "find style centre") {
            QCOMPARE(editor.textCursor().blockNumber(), 150);
            // The selection must start exactly at the word, whether it is just a cursor or the 6
            // characters selected above.
            QCOMPARE(editor.textCursor().selectionStart(), needle);
        }
    }
};

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(TestLongLineEditing)
#include "test_long_line_editing.moc"
