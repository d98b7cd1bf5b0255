/*
 * Drives a text view that shows program output and, while answering, takes typed input after that
 * output, then checks the text, cursor, clipboard and signals it leaves behind. QTest builds a
 * fresh view before each test function and each data row, and most tests first fill it through
 * prepare(), then send keys, mouse, drop or input-method events, then compare. Functions ending in
 * _data fill the table for the function of the same name without that suffix. The tables count in
 * document positions, so many of them depend on the length of PROMPT. The later tests feed large
 * or oddly broken output and check that it reads back unchanged although the view stores it in
 * blocks of its own making.
 */
#include "ui/output/inline_output.h"

#include "core/error_pattern.h"
#include "core/runner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTestEventList>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

namespace {

// "out" takes positions 0 to 2, its line break 3 and "Name? " 4 to 9, so an answer "bob" spans 10
// to 13. Changing this text shifts nearly every number in the tables below.
const QString PROMPT = "out\nName? "; // the answer area starts at 10
// Any value that no test copies would do. Finding it afterwards shows that the clipboard was left
// alone, which an empty clipboard could not show.
const QString UNTOUCHED = "sentinel"; // the clipboard before every key

// The click is recorded, not sent, so a table row can carry it until key_rules() replays it on
// that row's view.
QTestEventList keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTestEventList events;
    events.addKeyClick(key, modifiers);
    return events;
}

// Records one click per character, so typing("hi") replays as two separate key clicks.
QTestEventList typing(const QString &text)
{
    QTestEventList events;
    events.addKeyClicks(text);
    return events;
}

// Joins two recordings into one sequence, as in typing("hi") + keys(Qt::Key_Return). A
// QTestEventList deletes the events it holds, so the second list's events are cloned; sharing the
// pointers would delete them twice.
QTestEventList operator+(QTestEventList first, const QTestEventList &second)
{
    for (QTestEvent *event : second)
        first.append(event->clone());
    return first;
}

// A cursor's charFormat() describes the character before it, hence the step to position + 1: the
// colour of character 6 is read with the cursor at 7.
QString colour_of_character(const QPlainTextEdit &view, int position)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color().name();
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter sees the widget's events without subclassing it. Qt drops the filter by itself
    // when the counter is destroyed.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on, so the widget still paints while being counted.
        return false;
    }
};

} // namespace

// The private slots are the tests, which QTest finds through the meta-object; the helpers above
// them are plain private methods and are not run as tests.
class TestInlineOutput : public QObject
{
    Q_OBJECT

    InlineInputOutput *_view = nullptr;

    // A shown view holding `output`, answering with `answer` typed when asked to.
    void prepare(const QString &output, bool answering, const QString &answer = {})
    {
        // The text goes in before start_input(), so all of `output` becomes fixed and the answer
        // area begins right behind it.
        _view->setPlainText(output);
        _view->moveCursor(QTextCursor::End);
        if (answering) {
            _view->start_input();
            // textCursor() returns a copy, but text inserted at its position also pushes the
            // view's own cursor along. With PROMPT and "bob" the view's cursor therefore ends at
            // 13. The insertion bypasses the key handling under test.
            _view->textCursor().insertText(answer);
        }
    }

    // Equal arguments give a bare cursor. The order matters: select(12, 3) makes a backward
    // selection whose moving end lies in the fixed output, which the view treats differently from
    // select(2, 12).
    void select(int anchor, int position)
    {
        QTextCursor cursor = _view->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        _view->setTextCursor(cursor);
    }

private slots:
    // QTest calls this before every test function and every data row, so no state carries over.
    // Waiting for exposure matters because page keys, cursor rectangles and mouse clicks depend on
    // a laid out, visible view.
    void init()
    {
        _view = new InlineInputOutput;
        _view->resize(400, 300);
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view));
    }
    // Runs after every row, also after a failed one, so a view never outlives its test.
    void cleanup()
    {
        delete _view;
        _view = nullptr;
    }

    // Fixes the starting state: read-only, empty, and with interrupts off until
    // set_interrupt_enabled() turns them on, so that Ctrl+C requests nothing.
    void constructed_showing()
    {
        QVERIFY(_view->isReadOnly());
        QVERIFY(_view->toPlainText().isEmpty());
        QSignalSpy interrupts(_view, &InlineInputOutput::interrupt_requested);
        QTest::keyClick(_view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(interrupts.size(), 0);
    }

    // One row is one key rule. The columns up to "events" set up the view, the rest state what
    // must be true after the keys. Positions count from the start of the document, while "text"
    // leaves PROMPT out.
    void key_rules_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("answer"); // typed into the area before the keys
        QTest::addColumn<bool>("interrupts"); // interrupts enabled
        QTest::addColumn<int>("anchor"); // selection before the keys; -1: cursor at the end
        QTest::addColumn<int>("position");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("text"); // what follows PROMPT afterwards
        QTest::addColumn<int>("final_anchor");
        QTest::addColumn<int>("final_position");
        QTest::addColumn<QStringList>("submitted");
        QTest::addColumn<int>("interrupts_requested");
        QTest::addColumn<QString>("clipboard");

        const auto ctrl = Qt::ControlModifier;
        const QStringList none;

        // Ctrl+C
        QTest::newRow("ctrl+c with interrupts while answering")
            << true << "bob" << true << 11 << 13 << keys(Qt::Key_C, ctrl) << "bob" << 11 << 13
            << none << 1 << UNTOUCHED;
        // With interrupts enabled a selection does not turn the key into a copy: "out" stays
        // selected and the clipboard keeps its text. Shift makes no difference.
        QTest::newRow("ctrl+shift+c with interrupts while showing")
            << false << "" << true << 0 << 3 << keys(Qt::Key_C, ctrl | Qt::ShiftModifier) << "" << 0
            << 3 << none << 1 << UNTOUCHED;
        QTest::newRow("ctrl+c without interrupts while showing copies")
            << false << "" << false << 0 << 3 << keys(Qt::Key_C, ctrl) << "" << 0 << 3 << none << 0
            << "out";
        // The selection 0 to 12 reaches from the output into the answer. Nothing is copied; the
        // selection is dropped and the cursor goes to the answer's end at 13.
        QTest::newRow("ctrl+c without interrupts from the fixed output while answering")
            << true << "bob" << false << 0 << 12 << keys(Qt::Key_C, ctrl) << "bob" << 13 << 13
            << none << 0 << UNTOUCHED;
        // A selection lying wholly inside the answer is copied and kept: 10 to 12 covers "bo".
        QTest::newRow("ctrl+c without interrupts inside the answer copies")
            << true << "bob" << false << 10 << 12 << keys(Qt::Key_C, ctrl) << "bob" << 10 << 12
            << none << 0 << "bo";

        // Showing: the ordinary read-only view
        QTest::newRow("typing while showing changes nothing")
            << false << "" << false << -1 << -1 << typing("x") << "" << 10 << 10 << none << 0
            << UNTOUCHED;
        // Input on demand is off here, so Return does not open an answer area either.
        QTest::newRow("return while showing submits nothing")
            << false << "" << false << -1 << -1 << keys(Qt::Key_Return) << "" << 10 << 10 << none
            << 0 << UNTOUCHED;
        QTest::newRow("ctrl+a while showing selects everything")
            << false << "" << false << -1 << -1 << keys(Qt::Key_A, ctrl) << "" << 0 << 10 << none
            << 0 << UNTOUCHED;

        // Return and Enter
        QTest::newRow("return submits the answer and keeps it")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Return) << "bob" << 13 << 13
            << QStringList {"bob"} << 0 << UNTOUCHED;
        QTest::newRow("keypad enter submits")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Enter, Qt::KeypadModifier)
            << "bob" << 13 << 13 << QStringList {"bob"} << 0 << UNTOUCHED;
        // Shift+Return would normally insert a line separator into the text; here it must submit
        // just as Return does.
        QTest::newRow("shift+return submits without a line break")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Return, Qt::ShiftModifier)
            << "bob" << 13 << 13 << QStringList {"bob"} << 0 << UNTOUCHED;
        // An empty answer is still an answer: the signal comes once with an empty string, which
        // differs from no signal at all.
        QTest::newRow("return in an empty area submits an empty answer")
            << true << "" << false << -1 << -1 << keys(Qt::Key_Return) << "" << 10 << 10
            << QStringList {""} << 0 << UNTOUCHED;
        // Submitting neither closes the area nor moves its start. After "hi" is sent, "!" joins it
        // and the second signal carries the whole "hi!", not just the new character.
        QTest::newRow("typed and submitted twice")
            << true << "" << false << -1 << -1
            << typing("hi") + keys(Qt::Key_Return) + typing("!") + keys(Qt::Key_Enter) << "hi!"
            << 13 << 13 << QStringList {"hi", "hi!"} << 0 << UNTOUCHED;

        // Ctrl+A
        QTest::newRow("ctrl+a while answering selects the answer")
            << true << "bob" << false << 2 << 2 << keys(Qt::Key_A, ctrl) << "bob" << 10 << 13
            << none << 0 << UNTOUCHED;

        // Backspace
        QTest::newRow("backspace at the start of the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_Backspace) << "bob" << 10 << 10
            << none << 0 << UNTOUCHED;
        // With nothing typed the cursor sits right behind the prompt, and Backspace must not eat
        // the prompt's last blank.
        QTest::newRow("backspace in an empty area")
            << true << "" << false << -1 << -1 << keys(Qt::Key_Backspace) << "" << 10 << 10 << none
            << 0 << UNTOUCHED;
        QTest::newRow("backspace inside the answer")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Backspace) << "bo" << 12 << 12
            << none << 0 << UNTOUCHED;
        // The selection is not deleted. It is dropped, the cursor goes to the end at 13 and one
        // character goes from there, leaving "bo". Deleting before position 12 instead would have
        // left "bb".
        QTest::newRow("backspace with a selection from the fixed output")
            << true << "bob" << false << 2 << 12 << keys(Qt::Key_Backspace) << "bo" << 12 << 12
            << none << 0 << UNTOUCHED;
        // The same kind of selection made backwards, with its moving end at 3. The position
        // decides, not the anchor, so the key does nothing and the selection stays.
        QTest::newRow("backspace with the cursor in the fixed output")
            << true << "bob" << false << 12 << 3 << keys(Qt::Key_Backspace) << "bob" << 12 << 3
            << none << 0 << UNTOUCHED;

        // Going back one word over two blanks would run on into "Name?". The deletion is cut off
        // at 10, so just the blanks go.
        QTest::newRow("ctrl+backspace after blanks stops at the answer's start")
            << true << "  " << false << -1 << -1 << keys(Qt::Key_Backspace, ctrl) << "" << 10 << 10
            << none << 0 << UNTOUCHED;
        QTest::newRow("ctrl+backspace deletes the answer's last word")
            << true << "bob jim" << false << -1 << -1 << keys(Qt::Key_Backspace, ctrl) << "bob "
            << 14 << 14 << none << 0 << UNTOUCHED;
        // Unlike plain Backspace, the word variant deletes the selection's share of the answer: of
        // 2 to 12 the part 10 to 12 goes, which leaves "b" with the cursor at 10.
        QTest::newRow(
            "ctrl+backspace with a selection from the fixed output deletes its answer part")
            << true << "bob" << false << 2 << 12 << keys(Qt::Key_Backspace, ctrl) << "b" << 10 << 10
            << none << 0 << UNTOUCHED;
        // The word and the blank behind it go together, so "bob jim" becomes "jim" and the cursor
        // stays at 10.
        QTest::newRow("ctrl+delete with the cursor at the answer's start")
            << true << "bob jim" << false << 10 << 10 << keys(Qt::Key_Delete, ctrl) << "jim" << 10
            << 10 << none << 0 << UNTOUCHED;

        // Delete
        QTest::newRow("delete with a selection from the fixed output")
            << true << "bob" << false << 5 << 11 << keys(Qt::Key_Delete) << "bob" << 5 << 11 << none
            << 0 << UNTOUCHED;
        // Delete in the fixed output is swallowed without moving the cursor to the answer, in
        // contrast to typing, which jumps to the end.
        QTest::newRow("delete with the cursor in the fixed output")
            << true << "bob" << false << 2 << 2 << keys(Qt::Key_Delete) << "bob" << 2 << 2 << none
            << 0 << UNTOUCHED;
        QTest::newRow("delete at the start of the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_Delete) << "ob" << 10 << 10
            << none << 0 << UNTOUCHED;

        // Left, Home
        QTest::newRow("left at the start of the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_Left) << "bob" << 10 << 10 << none
            << 0 << UNTOUCHED;
        // Shift must not extend a selection across the start of the answer, so anchor and position
        // both stay at 10.
        QTest::newRow("shift+left at the start of the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_Left, Qt::ShiftModifier) << "bob"
            << 10 << 10 << none << 0 << UNTOUCHED;
        // Left is swallowed in the fixed output too, while Up and Page Up may move the cursor
        // there.
        QTest::newRow("left in the fixed output")
            << true << "bob" << false << 3 << 3 << keys(Qt::Key_Left) << "bob" << 3 << 3 << none
            << 0 << UNTOUCHED;
        QTest::newRow("left inside the answer")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Left) << "bob" << 12 << 12 << none
            << 0 << UNTOUCHED;
        // The line on screen is "Name? bob", and an ordinary Home would go to its start at 4. The
        // view stops at the answer's start, 10.
        QTest::newRow("home goes to the start of the answer")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Home) << "bob" << 10 << 10 << none
            << 0 << UNTOUCHED;
        QTest::newRow("shift+home goes there without selecting")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Home, Qt::ShiftModifier) << "bob"
            << 10 << 10 << none << 0 << UNTOUCHED;
        QTest::newRow("home drops a selection")
            << true << "bob" << false << 11 << 13 << keys(Qt::Key_Home) << "bob" << 10 << 10 << none
            << 0 << UNTOUCHED;
        // Home also serves as the way back from the output: from position 1 it moves forward to
        // 10.
        QTest::newRow("home from the fixed output")
            << true << "bob" << false << 1 << 1 << keys(Qt::Key_Home) << "bob" << 10 << 10 << none
            << 0 << UNTOUCHED;

        // Every other key
        QTest::newRow("typing with the cursor in the fixed output goes to the end")
            << true << "bob" << false << 1 << 1 << typing("x") << "bobx" << 14 << 14 << none << 0
            << UNTOUCHED;
        // Replacing 5 to 12 would destroy part of the prompt. The selection is dropped instead and
        // the character is appended, so the answer grows to "bobx" and the cursor ends at 14.
        QTest::newRow("typing over a selection from the fixed output keeps it")
            << true << "bob" << false << 5 << 12 << typing("x") << "bobx" << 14 << 14 << none << 0
            << UNTOUCHED;
        // Both ends lie in the answer, so ordinary replacement applies: "bo" makes way for "x" and
        // the cursor ends behind it at 11.
        QTest::newRow("typing over a selection inside the answer replaces it")
            << true << "bob" << false << 10 << 12 << typing("x") << "xb" << 11 << 11 << none << 0
            << UNTOUCHED;
        QTest::newRow("typing in the middle of the answer")
            << true << "bob" << false << 11 << 11 << typing("x") << "bxob" << 12 << 12 << none << 0
            << UNTOUCHED;
        // Up leaves the cursor at 3 in the output. The next character must not land there but at
        // the end of the answer.
        QTest::newRow("up into the fixed output, then typing")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Up) + typing("x") << "bobx" << 14
            << 14 << none << 0 << UNTOUCHED;
        QTest::newRow("page up into the fixed output, then typing")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_PageUp) + typing("x") << "bobx"
            << 14 << 14 << none << 0 << UNTOUCHED;
        // From the end of "Name? bob" the line above is shorter, so the cursor stops at the end of
        // "out", position 3. Moving there is allowed; just editing is not.
        QTest::newRow("up alone may leave the answer")
            << true << "bob" << false << -1 << -1 << keys(Qt::Key_Up) << "bob" << 3 << 3 << none
            << 0 << UNTOUCHED;
        QTest::newRow("right inside the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_Right) << "bob" << 11 << 11
            << none << 0 << UNTOUCHED;
        QTest::newRow("end from the start of the answer")
            << true << "bob" << false << 10 << 10 << keys(Qt::Key_End) << "bob" << 13 << 13 << none
            << 0 << UNTOUCHED;
    }
    // Replays one row of the table. The checks look at the whole state each time, so a key that
    // gives the right text but also moves the cursor or touches the clipboard still fails.
    void key_rules()
    {
        QFETCH(bool, answering);
        QFETCH(QString, answer);
        QFETCH(bool, interrupts);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QTestEventList, events);
        QFETCH(QString, text);
        QFETCH(int, final_anchor);
        QFETCH(int, final_position);
        QFETCH(QStringList, submitted);
        QFETCH(int, interrupts_requested);
        QFETCH(QString, clipboard);

        prepare(PROMPT, answering, answer);
        // An anchor of -1 leaves the cursor where prepare() put it, at the end of the text.
        if (anchor >= 0)
            select(anchor, position);
        _view->set_interrupt_enabled(interrupts);
        QApplication::clipboard()->setText(UNTOUCHED);
        // The spies start after the preparation, so they count just what the row's keys cause.
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QSignalSpy interrupt_spy(_view, &InlineInputOutput::interrupt_requested);

        events.simulate(_view);

        QCOMPARE(_view->toPlainText(), PROMPT + text);
        QCOMPARE(_view->textCursor().anchor(), final_anchor);
        QCOMPARE(_view->textCursor().position(), final_position);
        QStringList answers;
        // A spy stores one argument list per emission. Collecting the first arguments in order
        // checks the number, order and content of all submissions at once.
        for (const QList<QVariant> &arguments : submits)
            answers << arguments.at(0).toString();
        QCOMPARE(answers, submitted);
        QCOMPARE(interrupt_spy.size(), interrupts_requested);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        // No key in the table opens or closes the answer area, submitting included.
        QCOMPARE(_view->isReadOnly(), !answering);
    }

    // In the main window the Edit entries bind these keys for the whole window to the code
    // editor. While the view has the focus they are its own keys, in both states.
    void window_shortcuts_leave_the_views_keys_alone_data()
    {
        // The rows that show output start with "out" selected, those that answer with "bob" and no
        // selection. "text" and "selected" thus also reveal a key that edits or deselects
        // something it should leave alone.
        QTest::addColumn<bool>("answering");
        QTest::addColumn<bool>("interrupts");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("text"); // what follows PROMPT afterwards
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("interrupts_requested");

        const QKeySequence ctrl_c(Qt::ControlModifier | Qt::Key_C);
        QTest::newRow("ctrl+c stops a command") << false << true << ctrl_c << ""
                                                << "out" << UNTOUCHED << 1;
        // The answer "bob" survives the interrupt request; the view emits the signal and leaves
        // the text to its owner.
        QTest::newRow("ctrl+c while answering stops a command") << true << true << ctrl_c << "bob"
                                                                << "" << UNTOUCHED << 1;
        QTest::newRow("ctrl+c copies the view's selection") << false << false << ctrl_c << ""
                                                            << "out"
                                                            << "out" << 0;
        // selectedText() returns a block break as a paragraph separator, not as a line feed. The
        // expected value is therefore "out", the separator and "Name? ", with PROMPT's own break
        // at index 3 skipped.
        QTest::newRow("ctrl+a selects the view's text")
            << false << false << QKeySequence(QKeySequence::SelectAll) << ""
            << PROMPT.left(3) + QChar::ParagraphSeparator + PROMPT.mid(4) << UNTOUCHED << 0;
        QTest::newRow("ctrl+v pastes nowhere")
            << false << false << QKeySequence(QKeySequence::Paste) << ""
            << "out" << UNTOUCHED << 0;
        QTest::newRow("ctrl+x cuts nothing")
            << false << false << QKeySequence(QKeySequence::Cut) << ""
            << "out" << UNTOUCHED << 0;
        QTest::newRow("ctrl+z undoes nothing")
            << false << false << QKeySequence(QKeySequence::Undo) << ""
            << "out" << UNTOUCHED << 0;
        // The standard Redo sequence is not Ctrl+Y on every platform, so the key is spelt out here
        // and again for the window's action below.
        QTest::newRow("ctrl+y redoes nothing")
            << false << false << QKeySequence(Qt::ControlModifier | Qt::Key_Y) << ""
            << "out" << UNTOUCHED << 0;
    }
    // Builds a window of its own, because shortcuts of a surrounding window are what the view has
    // to compete with and the shared `_view` has no such window.
    void window_shortcuts_leave_the_views_keys_alone()
    {
        QFETCH(bool, answering);
        QFETCH(bool, interrupts);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        QFETCH(int, interrupts_requested);

        // The window owns the layout, the view and the actions, so all of them go when it leaves
        // scope.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new InlineInputOutput(&window);
        layout->addWidget(view);
        int window_shortcuts = 0;
        for (const QKeySequence &shortcut :
             {QKeySequence(QKeySequence::Undo), QKeySequence(Qt::ControlModifier | Qt::Key_Y),
              QKeySequence(QKeySequence::Cut), QKeySequence(QKeySequence::Copy),
              QKeySequence(QKeySequence::Paste), QKeySequence(QKeySequence::SelectAll)}) {
            auto *action = new QAction(&window);
            action->setShortcut(shortcut);
            connect(action, &QAction::triggered, [&window_shortcuts] { ++window_shortcuts; });
            // The action has to belong to a widget for its shortcut to work. The default context
            // covers the whole window, including the focused view inside it.
            window.addAction(action);
        }
        window.show();
        window.activateWindow();
        // Qt matches window shortcuts just in the active window. Without this wait the count of 0
        // below could come from an inactive window and prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        view->setPlainText(PROMPT);
        if (answering) {
            view->start_input();
            view->textCursor().insertText("bob");
        } else {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(0);
            cursor.setPosition(3, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
        }
        view->set_interrupt_enabled(interrupts);
        view->setFocus();
        QApplication::clipboard()->setText(UNTOUCHED);
        QSignalSpy interrupt_spy(view, &InlineInputOutput::interrupt_requested);

        // Qt first offers a key to the focused widget as a shortcut override and triggers a
        // matching shortcut if the widget declines. A view that fails to claim one of its keys
        // shows up as a non-zero count.
        QTest::keySequence(view, keys);

        QCOMPARE(window_shortcuts, 0);
        QCOMPARE(view->toPlainText(), PROMPT + text);
        QCOMPARE(view->textCursor().selectedText(), selected);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(interrupt_spy.size(), interrupts_requested);
    }

    // Output arrives through the view's cursor, as the terminal writes its prompt; undo and redo
    // take none of it back, while answering or not.
    void undo_never_takes_back_output_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("undo while answering") << true << QKeySequence(QKeySequence::Undo);
        QTest::newRow("redo while answering") << true << QKeySequence(QKeySequence::Redo);
        QTest::newRow("undo while showing") << false << QKeySequence(QKeySequence::Undo);
    }
    void undo_never_takes_back_output()
    {
        QFETCH(bool, answering);
        QFETCH(QKeySequence, keys);
        // Inserting through a cursor is an edit the document could record for undo, unlike
        // setPlainText(), which resets the undo history. That is why prepare() is not used here.
        QTextCursor end = _view->textCursor();
        end.insertText("first output\n");
        end.insertText(PROMPT);
        _view->setTextCursor(end);
        if (answering) {
            _view->start_input();
            QTest::keyClicks(_view, "ab");
        }
        const QString before = _view->toPlainText();
        // Several presses, since a single undo may take back no more than the latest of the edits
        // above.
        for (int press = 0; press < 4; ++press)
            QTest::keySequence(_view, keys);
        // The typed "ab" has to stay as well: undo is off for the whole text, not just for the
        // output.
        QCOMPARE(_view->toPlainText(), before);
        // Asks the document itself, so a history that the key presses merely failed to reach is
        // noticed too.
        QVERIFY(!_view->document()->isUndoAvailable());
    }

    void start_input_opens_the_area_at_the_end()
    {
        prepare("Age: ", false);
        // The cursor is moved away first, so that its final position 5 shows start_input() taking
        // it to the end.
        _view->moveCursor(QTextCursor::Start);
        _view->start_input();
        QVERIFY(!_view->isReadOnly());
        QVERIFY(_view->hasFocus());
        QCOMPARE(_view->toPlainText(), QString("Age: "));
        QCOMPARE(_view->textCursor().position(), 5);

        // Opening again moves the start: what was typed becomes fixed output.
        QTest::keyClicks(_view, "41");
        // The start moves from 5 to 7, behind "41". Backspace then stops at the new start, and
        // Return submits an empty string although "41" is still on screen.
        _view->start_input();
        QTest::keyClick(_view, Qt::Key_Backspace);
        QCOMPARE(_view->toPlainText(), QString("Age: 41"));
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString());
    }

    void stop_input_closes_the_answer_line_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answering adds one line break") << true << "Age: 41\n";
        QTest::newRow("showing adds nothing") << false << "Age: ";
    }
    void stop_input_closes_the_answer_line()
    {
        QFETCH(bool, answering);
        QFETCH(QString, expected);
        prepare("Age: ", answering, answering ? "41" : "");
        // With the cursor at the start, a line break inserted at the cursor would land before
        // "Age: ". It has to go to the end of the text.
        _view->moveCursor(QTextCursor::Start);
        _view->stop_input();
        QCOMPARE(_view->toPlainText(), expected);
        QVERIFY(_view->isReadOnly());
        // The cursor must follow the added break: position 8 after "Age: 41\n", or 5 when nothing
        // was added.
        QCOMPARE(_view->textCursor().position(), expected.size());
        // The area is closed by now, so a second call must not add another line break.
        _view->stop_input();
        QCOMPARE(_view->toPlainText(), expected);
    }

    void pasted_lines_are_submitted_with_line_feeds()
    {
        prepare(PROMPT, true);
        // The clipboard mixes both kinds of line ending. The document stores either as a break,
        // and the submitted string has a plain "\n" for each, with no "\r" left over.
        QApplication::clipboard()->setText("first\nsecond\r\nthird");
        QTest::keyClick(_view, Qt::Key_V, Qt::ControlModifier);
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("first\nsecond\nthird"));
    }

    // Everything behind the answer's start counts as the answer, whoever wrote it. Output that
    // arrives while the user types is therefore submitted with it.
    void text_appended_by_the_owner_joins_the_answer()
    {
        prepare(PROMPT, true, "ab");
        QTextCursor end = _view->textCursor();
        end.movePosition(QTextCursor::End);
        end.insertText("\nmore");
        // The cursor now lies in the fixed output, so the typed "c" goes to the end of the grown
        // area and follows "more".
        _view->moveCursor(QTextCursor::Start);
        QTest::keyClicks(_view, "c");
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("ab\nmorec"));
    }

    void typed_answer_takes_the_colour_of_the_prompt()
    {
        QTextCursor cursor = _view->textCursor();
        QTextCharFormat red;
        red.setForeground(QColor("#ff0000"));
        // The red format is given to the inserted text alone. The typed character must pick it up
        // from the prompt in front of it.
        cursor.insertText("Name? ", red);
        _view->start_input();
        QTest::keyClicks(_view, "x");
        // "Name? " fills 0 to 5, so the typed character is number 6.
        QCOMPARE(colour_of_character(*_view, 6), QString("#ff0000"));
    }

    void click_into_the_fixed_output_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<int>("target"); // character clicked
        QTest::addColumn<int>("expected_position");
        // Both answering rows click into the same text. Character 1 belongs to the output, so the
        // cursor goes to the end at 13; character 11 lies in the answer and keeps the click.
        QTest::newRow("answering, click in the output goes to the end") << true << 1 << 13;
        QTest::newRow("answering, click inside the answer stays") << true << 11 << 11;
        QTest::newRow("showing, click places the cursor") << false << 1 << 1;
    }
    void click_into_the_fixed_output()
    {
        QFETCH(bool, answering);
        QFETCH(int, target);
        QFETCH(int, expected_position);
        // Either way the view holds PROMPT followed by "bob"; while showing, "bob" is merely part
        // of the output. The same target then means the same spot on screen.
        prepare(answering ? PROMPT : PROMPT + "bob", answering, answering ? "bob" : "");
        QTextCursor at(_view->document());
        at.setPosition(target);
        // The left edge of the character's cursor rectangle, nudged inside the character.
        const QPoint point = _view->cursorRect(at).center() + QPoint(1, 0);
        // Mouse events go to the viewport, which is the widget that receives them in a scroll area
        // and whose coordinates cursorRect() uses.
        QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(_view->textCursor().position(), expected_position);
        QVERIFY(!_view->textCursor().hasSelection());
    }

    void drop_into_the_fixed_output_data()
    {
        QTest::addColumn<int>("target"); // character the text is dropped on
        QTest::addColumn<QString>("expected"); // what follows PROMPT afterwards
        QTest::newRow("onto the fixed output, joins the answer's end") << 1 << "bob/tmp/x";
        // Character 11 is the "o" of "bob", so the dropped text goes in between "b" and "ob".
        QTest::newRow("inside the answer, lands there") << 11 << "b/tmp/xob";
    }
    void drop_into_the_fixed_output()
    {
        QFETCH(int, target);
        QFETCH(QString, expected);
        prepare(PROMPT, true, "bob");
        QTextCursor at(_view->document());
        at.setPosition(target);
        const QPoint point = _view->cursorRect(at).center() + QPoint(1, 0);
        // The drag events keep a pointer to this object without owning it, so it has to exist
        // before them and outlive them.
        QMimeData data;
        data.setText("/tmp/x");
        // A drop is normally preceded by an enter event, in which the widget gets to accept the
        // data, so the test sends the two in that order.
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(_view->viewport(), &enter);
        QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(_view->viewport(), &drop);
        QCOMPARE(_view->toPlainText(), PROMPT + expected);
    }

    void answer_start_follows_text_changed_before_it()
    {
        prepare(PROMPT, true, "bob");
        QTextCursor before(_view->document());
        // A new cursor starts at position 0, so the 8 characters of "earlier\n" push the answer's
        // start from 10 to 18. A start remembered as the number 10 would let Home and Backspace
        // damage the prompt.
        before.insertText("earlier\n");
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Home);
        QTest::keyClick(_view, Qt::Key_Backspace);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(_view->toPlainText(), "earlier\n" + PROMPT + "bob");
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("bob"));
    }

    // Every paste path ends in the same insertion: the key, the menu entry, a middle-click that
    // placed the cursor where it was clicked (on the button's release) and a drop.
    void paste_at_a_spot_in_the_fixed_output_joins_the_answer()
    {
        prepare(PROMPT, true, "bob");
        QApplication::clipboard()->setText("zz");
        // Pasting by middle-click needs the separate selection clipboard, which some platforms
        // lack. There the cursor is put at 7, inside the prompt, and paste() is called directly.
        if (QApplication::clipboard()->supportsSelection()) {
            QApplication::clipboard()->setText("zz", QClipboard::Selection);
            QTextCursor at(_view->document());
            at.setPosition(7);
            QTest::mouseClick(_view->viewport(), Qt::MiddleButton, {},
                              _view->cursorRect(at).center());
        } else {
            select(7, 7);
            _view->paste();
        }
        QCOMPARE(_view->toPlainText(), PROMPT + "bobzz");
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("bobzz"));
    }

    void context_menu_acts_on_the_answer_only_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text"); // what follows PROMPT afterwards
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("selected");
        // Everything is selected before the menu opens, so each row shows how its entry limits
        // that selection. Delete removes just "bob" and leaves PROMPT standing.
        QTest::newRow("delete after select all") << true << "Delete"
                                                 << "" << UNTOUCHED << "";
        QTest::newRow("cut after select all") << true << "Cu&t"
                                              << ""
                                              << "bob"
                                              << "";
        // Copying changes nothing, so it is the one answering entry that may act on the fixed
        // output as well.
        QTest::newRow("copy after select all copies everything")
            << true << "&Copy"
            << "bob" << PROMPT + "bob" << PROMPT + "bob";
        // The selection covers fixed output, so it is not replaced; the pasted text follows "bob".
        QTest::newRow("paste after select all goes to the end")
            << true << "&Paste"
            << "bob" + UNTOUCHED << UNTOUCHED << "";
        QTest::newRow("select all while answering selects the answer")
            << true << "Select All"
            << "bob" << UNTOUCHED << "bob";
        QTest::newRow("select all while showing selects everything")
            << false << "Select All"
            << "bob" << UNTOUCHED << PROMPT + "bob";
    }
    void context_menu_acts_on_the_answer_only()
    {
        QFETCH(bool, answering);
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        QFETCH(QString, selected);
        prepare(answering ? PROMPT : PROMPT + "bob", answering, answering ? "bob" : "");
        QApplication::clipboard()->setText(UNTOUCHED);
        // Called directly, selectAll() takes in the fixed output even while answering. The menu's
        // Select All narrows that to the answer.
        _view->selectAll();
        // The caller owns the returned menu, and the pointer keeps it and its actions alive until
        // the checks are over.
        std::unique_ptr<QMenu> menu(_view->create_context_menu());
        QAction *action = nullptr;
        QStringList entries;
        for (QAction *candidate : menu->actions()) {
            entries << candidate->text();
            if (candidate->text() == entry)
                action = candidate;
        }
        // A separator has no text and appears as an empty string. While showing, the editing
        // entries are absent, not merely disabled.
        const QStringList expected_entries = answering
            ? QStringList {"Cu&t", "&Copy", "&Paste", "Delete", "", "Select All"}
            : QStringList {"&Copy", "", "Select All"};
        QCOMPARE(entries, expected_entries);
        // Stops the test when no entry matched, before the pointer is used.
        QVERIFY(action);
        QVERIFY(action->isEnabled());
        action->trigger();
        QCOMPARE(_view->toPlainText(), PROMPT + text);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(_view->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'),
                 selected);
    }

    // An input method may replace text around the cursor, with a start counted from the cursor.
    // From 13, a start of -1 and length 1 covers 12 to 13, the last letter.
    void input_method_text_stays_in_the_answer_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("replacement_start"); // from the cursor
        QTest::addColumn<int>("replacement_length");
        QTest::addColumn<QString>("text"); // what follows PROMPT afterwards
        QTest::newRow("committed with the cursor in the fixed output") << 2 << 0 << 0 << "bobé";
        QTest::newRow("replacing the answer's last letter") << 13 << -1 << 1 << "boé";
        // From 13, a start of -5 and length 5 covers 8 to 13, which includes "? " of the prompt.
        // Just the part from 10 on may be replaced, so "bob" gives way and the prompt stays whole.
        QTest::newRow("replacing from inside the prompt") << 13 << -5 << 5 << "é";
    }
    void input_method_text_stays_in_the_answer()
    {
        QFETCH(int, cursor);
        QFETCH(int, replacement_start);
        QFETCH(int, replacement_length);
        QFETCH(QString, text);
        prepare(PROMPT, true, "bob");
        select(cursor, cursor);
        QInputMethodEvent event;
        event.setCommitString("é", replacement_start, replacement_length);
        // Sent to the widget directly, so no input method has to be installed where the test runs.
        QApplication::sendEvent(_view, &event);
        QCOMPARE(_view->toPlainText(), PROMPT + text);
    }

    // The end of input is requested when there is nothing typed that would be lost: either an open
    // but empty area, or no area while input on demand is enabled. With "bob" typed the key
    // requests nothing.
    void ctrl_d_in_an_empty_answer_ends_the_input_data()
    {
        QTest::addColumn<bool>("answering");
        QTest::addColumn<bool>("on_demand");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::newRow("empty answer area") << true << false << "" << 1;
        QTest::newRow("answer typed") << true << false << "bob" << 0;
        QTest::newRow("no area, a program runs") << false << true << "" << 1;
        QTest::newRow("no area, nothing runs") << false << false << "" << 0;
    }
    void ctrl_d_in_an_empty_answer_ends_the_input()
    {
        QFETCH(bool, answering);
        QFETCH(bool, on_demand);
        QFETCH(QString, answer);
        QFETCH(int, requests);
        prepare(PROMPT, answering, answer);
        _view->set_input_on_demand(on_demand);
        QSignalSpy ends(_view, &InlineInputOutput::end_of_input_requested);
        QTest::keyClick(_view, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(ends.size(), requests);
        // The key leaves the text as it is in every row; it neither adds a character nor deletes
        // one.
        QCOMPARE(_view->toPlainText(), PROMPT + answer);
    }

    void a_running_program_takes_input_without_a_prompt_data()
    {
        QTest::addColumn<bool>("on_demand");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opened");
        QTest::newRow("typing opens the area") << true << "type" << true;
        QTest::newRow("a click opens the area") << true << "click" << true;
        QTest::newRow("return opens the area") << true << "return" << true;
        // Pressing, dragging and releasing must not count as the click that opens the area, or
        // output could not be selected for copying while a program runs.
        QTest::newRow("a selection made to copy opens nothing") << true << "select" << false;
        QTest::newRow("typing opens nothing while nothing runs") << false << "type" << false;
    }
    void a_running_program_takes_input_without_a_prompt()
    {
        QFETCH(bool, on_demand);
        QFETCH(QString, how);
        QFETCH(bool, opened);
        prepare("1 2 3\n", false);
        _view->set_input_on_demand(on_demand);
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTextCursor at(_view->document());
        at.setPosition(1);
        const QPoint point = _view->cursorRect(at).center() + QPoint(1, 0);
        if (how == "type") {
            QTest::keyClick(_view, Qt::Key_4);
        } else if (how == "return") {
            // This Return opens the area and submits an empty answer in one go. That first
            // submission is taken off the spy below before "42" is typed.
            QTest::keyClick(_view, Qt::Key_Return);
        } else if (how == "click") {
            QTest::mouseClick(_view->viewport(), Qt::LeftButton, {}, point);
        } else {
            QTest::mousePress(_view->viewport(), Qt::LeftButton, {}, point);
            at.setPosition(4);
            QTest::mouseMove(_view->viewport(), _view->cursorRect(at).center());
            QTest::mouseRelease(_view->viewport(), Qt::LeftButton, {},
                                _view->cursorRect(at).center());
            // Makes sure the drag really selected something; otherwise the row would test no more
            // than a click.
            QVERIFY(_view->textCursor().hasSelection());
        }
        QCOMPARE(_view->is_answering(), opened);
        QCOMPARE(_view->isReadOnly(), !opened);
        if (!opened) {
            QCOMPARE(_view->toPlainText(), QString("1 2 3\n"));
            QCOMPARE(submits.size(), 0);
            return;
        }
        // The area opened at the end, and what is typed next is the answer.
        if (how == "return")
            QCOMPARE(submits.takeFirst().at(0).toString(), QString());
        // In the "type" row the 4 that opened the area is already part of the answer, so typing
        // "2" completes the same "42" as in the other rows.
        QTest::keyClicks(_view, how == "type" ? "2" : "42");
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("42"));
        // The area opened behind the last line break at position 6, not at the clicked character
        // 1.
        QCOMPARE(_view->toPlainText(), QString("1 2 3\n42"));
    }

    void long_lines_are_kept_in_short_blocks()
    {
        const int limit = InlineInputOutput::MAX_BLOCK_LENGTH;
        // The emoji needs two UTF-16 units, 0xD83D and 0xDE00. With "start " in front the line has
        // 3 * limit + 13 units, so it cannot fit into three blocks.
        const QString long_line = QString(3 * limit + 5, u'a') + QString::fromUtf16(u"\U0001F600");
        const QString output = "start " + long_line + "\r\nshort\n" + QString(limit, u'b');
        // Splitting the output after 100 characters makes the second append continue text that the
        // first one left in the document.
        _view->append_text(output.left(100), Qt::green);
        _view->append_text(output.mid(100), Qt::green);
        // Every block stays short, and a surrogate pair is never cut.
        for (QTextBlock block = _view->document()->begin(); block.isValid(); block = block.next()) {
            // A block's length counts its closing separator, which is not text, hence the - 1.
            QVERIFY(block.length() - 1 <= limit);
            QVERIFY(!block.text().startsWith(QChar(0xDE00)));
        }
        QVERIFY(_view->document()->blockCount() > 4);
        const QString expected = QString(output).replace("\r\n", "\n");
        QCOMPARE(_view->output_text(), expected);
        // characterCount() includes the separator that ends the last block, so one less is the
        // last valid position. The view's cursor has followed the output there.
        QCOMPARE(_view->textCursor().position(), _view->document()->characterCount() - 1);

        // Copying leaves the added breaks out.
        _view->selectAll();
        _view->copy();
        QCOMPARE(QApplication::clipboard()->text(), expected);

        // Long output that lands in an open answer area, and a line break typed into it.
        _view->start_input();
        _view->append_text(QString(limit + 10, u'c'), Qt::green);
        // The last valid position is characterCount() - 1, so this spot has five characters behind
        // it. The paste thus splits the limit + 10 letters into limit + 5 and 5.
        select(_view->document()->characterCount() - 6, _view->document()->characterCount() - 6);
        QApplication::clipboard()->setText("x\ny");
        _view->paste();
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        // The break added to keep the blocks short is missing from the answer, while the pasted
        // one is there as "\n".
        QCOMPARE(submits.takeFirst().at(0).toString(),
                 QString(limit + 5, u'c') + "x\ny" + QString(5, u'c'));
    }

    // Short lines share blocks, joined by line separators; what was appended reads back as it was
    // written, through output_text(), copying and toPlainText(), and a separator of the program's
    // own, or typed into the answer, stays one.
    void packed_lines_read_back_as_written_data()
    {
        QTest::addColumn<QStringList>("appends");
        QTest::addColumn<QString>("written");
        // An upper limit that shows the packing at work: with a block for each line, the first row
        // would need about 3000 blocks.
        QTest::addColumn<int>("most_blocks");
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += QStringLiteral("line %1\n").arg(i, 4, 10, QChar(u'0'));
        QTest::newRow("short lines cut anywhere by the appends")
            << QStringList {lines.left(1000), lines.mid(1000, 7), lines.mid(1007)} << lines << 100;
        QTest::newRow("empty lines")
            << QStringList {QString(2000, u'\n')} << QString(2000, u'\n') << 10;
        QTest::newRow("the program's own line separators")
            << QStringList {"a\u2028b\n", "\u2028", "c\n\u2028"} << "a\u2028b\n\u2028c\n\u2028"
            << 3;
        // "\r\n" and a lone "\r" are each one line break. A "\r" that ends one append is a break
        // already, so the "\n" opening the next adds a second one, and an empty line precedes "d".
        QTest::newRow("carriage returns")
            << QStringList {"a\r\nb\rc\r", "\nd"} << "a\nb\nc\n\nd" << 4;
        // "z" has to continue the unfinished "y" instead of starting a line of its own.
        QTest::newRow("an unfinished line") << QStringList {"x\ny", "z"} << "x\nyz" << 1;
    }
    void packed_lines_read_back_as_written()
    {
        QFETCH(QStringList, appends);
        QFETCH(QString, written);
        QFETCH(int, most_blocks);
        for (const QString &text : appends)
            _view->append_output(text, OutputSource::Program);
        QCOMPARE(_view->output_text(), written);
        QVERIFY(_view->document()->blockCount() <= most_blocks);
        _view->selectAll();
        _view->copy();
        QCOMPARE(QApplication::clipboard()->text(), written);
        // The document's own plain text makes every line separator a line break.
        QCOMPARE(_view->toPlainText(), QString(written).replace(QChar::LineSeparator, u'\n'));
        // Owners that start a line of their own (the terminal's status line) ask whether the end
        // is at a block's start: it is exactly when the text ends with a line break.
        QTextCursor end(_view->document());
        end.movePosition(QTextCursor::End);
        QCOMPARE(end.atBlockStart(), written.endsWith(u'\n'));

        _view->start_input();
        // In the answer too, a typed U+2028 stays a separator and is not turned into a line feed
        // on submission.
        _view->textCursor().insertText("p\u2028q");
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("p\u2028q"));
        // output_text() covers the whole text of the view, the answer included.
        QCOMPARE(_view->output_text(), written + "p\u2028q");
    }

    // The line under a spot of the view, as a click on a traceback's source line needs it.
    void output_line_at_a_position_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("line");
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += QStringLiteral("line %1\n").arg(i, 4, 10, QChar(u'0'));
        // More than two full blocks long, so a lookup near either end has to gather at least three
        // blocks to return the whole line.
        const QString long_line
            = "start " + QString(2 * InlineInputOutput::MAX_BLOCK_LENGTH + 100, u'a') + " end";
        QTest::newRow("a packed line") << lines << "line 1234"
                                       << "line 1234";
        QTest::newRow("the first line") << lines << "line 0000"
                                        << "line 0000";
        QTest::newRow("the last line") << lines + "tail"
                                       << "tail"
                                       << "tail";
        QTest::newRow("a long line, at its start") << "before\n" + long_line + "\nafter"
                                                   << "start" << long_line;
        QTest::newRow("a long line, at its end") << "before\n" + long_line + "\nafter"
                                                 << " end" << long_line;
        QTest::newRow("after a long line") << "before\n" + long_line + "\nafter"
                                           << "after"
                                           << "after";
        QTest::newRow("the program's own line separator") << "x\na\u2028b\nc"
                                                          << "b"
                                                          << "a\u2028b";
    }
    void output_line_at_a_position()
    {
        QFETCH(QString, written);
        QFETCH(QString, needle);
        QFETCH(QString, line);
        // Appending in two halves can cut a line in the middle, so the lookup also works on lines
        // that were joined from two appends.
        _view->append_output(written.left(written.size() / 2), OutputSource::Program);
        _view->append_output(written.mid(written.size() / 2), OutputSource::Program);
        // find() gives the first match, or a null cursor if there is none, so each needle has to
        // appear first in the line it stands for.
        const QTextCursor found = _view->document()->find(needle);
        QVERIFY(!found.isNull());
        QCOMPARE(_view->output_line_at(found.selectionStart()), line);
        // The end of the match may lie right in front of the line's break, a spot that still has
        // to count as part of that line.
        QCOMPARE(_view->output_line_at(found.selectionEnd()), line);
    }

    // A triple click selects one line of output with its line break, not the block of packed
    // lines around it.
    void triple_click_selects_a_line_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a packed line") << "line 2"
                                       << "line 2\n";
        QTest::newRow("the first line") << "line 0"
                                        << "line 0\n";
        QTest::newRow("the unfinished last line") << "tail"
                                                  << "tail";
    }
    void triple_click_selects_a_line()
    {
        QFETCH(QString, needle);
        QFETCH(QString, selected);
        _view->append_output("line 0\nline 1\nline 2\nline 3\ntail", OutputSource::Program);
        QTextCursor found = _view->document()->find(needle);
        // Setting the position without keeping the anchor drops the selection made by find(). One
        // character in, the click lands clearly inside the line.
        found.setPosition(found.selectionStart() + 1);
        const QPoint point = _view->cursorRect(found).center();
        // A press at the same spot shortly after a double click counts as the third click. Other
        // work between these calls could let that time run out.
        QTest::mouseDClick(_view->viewport(), Qt::LeftButton, {}, point);
        QTest::mousePress(_view->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(_view->viewport(), Qt::LeftButton, {}, point);
        // Copying turns the selected line's break back into "\n", so the expected text can be
        // written as plain lines. The unfinished "tail" has none.
        _view->copy();
        QCOMPARE(QApplication::clipboard()->text(), selected);
    }

    // After a flood of short lines, and after the view was made narrower, the scroll bar counts
    // lines and one step of it moves the text by one line.
    void scrolling_back_through_a_flood_goes_line_by_line()
    {
        const int count = 5000;
        QString flood;
        for (int i = 0; i < count; ++i)
            flood += QStringLiteral("line %1\n").arg(i, 4, 10, QChar(u'0'));
        // 997 is not a multiple of the 10 characters per line, so nearly every append ends inside
        // a line, as output from a real program may.
        for (qsizetype at = 0; at < flood.size(); at += 997) {
            _view->append_output(flood.mid(at, 997), OutputSource::Program);
            // Lets the view lay out and paint between the appends, instead of seeing the flood as
            // one change.
            QCoreApplication::processEvents();
        }
        _view->resize(300, 200);
        QCoreApplication::processEvents();
        QScrollBar *bar = _view->verticalScrollBar();
        // If the bar counted blocks, its maximum would be far below this, since many lines share a
        // block. One page is subtracted because the last page needs no scrolling.
        QVERIFY(bar->maximum() >= count - bar->pageStep());
        // Reads the visual line at the viewport's top left corner, selecting from its start to its
        // end.
        const auto top_line = [this] {
            QTextCursor cursor = _view->cursorForPosition(QPoint(1, 1));
            cursor.movePosition(QTextCursor::StartOfLine);
            cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
            return cursor.selectedText();
        };
        bar->setValue(2500);
        QCoreApplication::processEvents();
        QCOMPARE(top_line(), QString("line 2500"));
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCoreApplication::processEvents();
        QCOMPARE(top_line(), QString("line 2499"));
    }

    // The view follows a program that writes long text without line breaks, repainting as it
    // goes, and Stop ends it at once.
    void a_flood_of_long_text_is_shown_and_stopped()
    {
        QTemporaryDir dir;
        QFile program(dir.filePath("flood.py"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        // The program never ends by itself and never writes a line break, so it takes stop() to
        // finish it and the view has to cut the text into blocks.
        program.write("import sys\nwhile True:\n    sys.stdout.write('a' * 1000000)\n");
        program.close();
        // Watches the viewport, since that is where a scroll area's content is painted.
        PaintCounter paints(_view->viewport());
        PythonRunner runner;
        connect(&runner, &PythonRunner::output_ready, _view,
                [this](const QString &text) { _view->append_output(text, OutputSource::Program); });
        QSignalSpy finished(&runner, &PythonRunner::finished);
        runner.run_file(program.fileName(), dir.path());
        // Passes once at least three of the program's writes of a million characters have arrived.
        // The macro keeps events running meanwhile, which delivers the output and allows
        // repainting.
        QTRY_VERIFY_WITH_TIMEOUT(_view->document()->characterCount() > 3'000'000, 30000);
        // More than one paint shows that the view was redrawn while text kept coming, not once at
        // the end.
        QVERIFY(paints.count > 1);
        runner.stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        for (QTextBlock block = _view->document()->begin(); block.isValid(); block = block.next())
            QVERIFY(block.length() - 1 <= InlineInputOutput::MAX_BLOCK_LENGTH);
        const QString text = _view->output_text();
        // Any character other than "a", such as a break added between blocks, would make the two
        // numbers differ.
        QCOMPARE(text.count(u'a'), text.size());
    }

    void output_lines_take_their_own_colours()
    {
        const QString chunk = "about to divide\n"
                              "Traceback (most recent call last):\n"
                              "  File \"a.py\", line 2, in <module>\n"
                              "ZeroDivisionError: division by zero\n"
                              "done";
        // Ordinary lines and a traceback arrive in one append, so the colour has to be chosen line
        // by line and not per append.
        _view->append_output(chunk, OutputSource::Program);
        QCOMPARE(_view->toPlainText(), chunk);
        QCOMPARE(colour_of_character(*_view, 0), QString("#00ff00"));
        // "about to divide" fills 0 to 14 and its line break is 15. Characters 14 and 16 therefore
        // test both sides of the change from green to red.
        QCOMPARE(colour_of_character(*_view, 14), QString("#00ff00"));
        QCOMPARE(colour_of_character(*_view, 16), QString("#ff0000"));
        QCOMPARE(colour_of_character(*_view, int(chunk.indexOf("ZeroDivision"))),
                 QString("#ff0000"));
        // The red ends with the traceback's last line; the output after it is green again.
        QCOMPARE(colour_of_character(*_view, int(chunk.indexOf("done"))), QString("#00ff00"));
    }

    void emptied_text_while_answering_is_harmless()
    {
        prepare(PROMPT, true, "bob");
        // The text vanishes while the area is open, so the former start at 10 now lies beyond the
        // end of the document.
        _view->clear();
        // Qt prints a warning when a cursor is set outside the text. From here on such a warning
        // fails the test, so Home and Ctrl+A, which go to the answer's start, must not use an
        // outdated one.
        QTest::failOnWarning(QRegularExpression(".*"));
        QSignalSpy submits(_view, &InlineInputOutput::input_submitted);
        QTest::keyClick(_view, Qt::Key_Home);
        QTest::keyClick(_view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(_view, "z");
        QTest::keyClick(_view, Qt::Key_Return);
        QCOMPARE(submits.takeFirst().at(0).toString(), QString("z"));
    }
};

// Supplies main() with the application object that widgets and the clipboard need. The moc output
// has to be included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestInlineOutput)
#include "test_inline_output.moc"
