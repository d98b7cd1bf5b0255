// The terminal view in a window, fed with bytes directly: what it repaints, how it scrolls back
// and what it selects.

#include "core/terminal_screen.h"
#include "ui/output/terminal_view.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

namespace {

// Collects the areas a widget paints.
class PaintRecorder : public QObject
{
public:
    // The union of the painted regions since a test last cleared it, so its bounding rectangle
    // spans whatever was repainted.
    QRegion painted;
    int paints = 0;

    // Returning false lets the paint event go on to the viewport, which still draws itself as
    // usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

QByteArray numbered_lines(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

class TestTerminalView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TerminalView> _view;
    // Lives as long as the test object while the view is made anew for each test, so its counts
    // carry over until a test clears them.
    PaintRecorder _recorder;

    int row_height() const { return int(_view->cell_size().height()); }

    // The number of the line at the top of the view.
    qint64 top_line() const { return _view->screen()->screen_top() - _view->scrolled_back(); }

private slots:
    void init()
    {
        _view = std::make_unique<TerminalView>();
        _view->resize(600, 300);
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view.get()));
        _view->viewport()->installEventFilter(&_recorder);
    }

    void cleanup() { _view.reset(); }

    void only_changed_rows_are_repainted()
    {
        _view->show_output("a\r\nb\r\nc");
        QTRY_VERIFY(_recorder.paints > 0);
        // Gives late paints from the first output time to arrive before the recorder is cleared;
        // otherwise they would be counted as repaints caused by "x".
        QTest::qWait(50);
        _recorder.painted = QRegion();
        _recorder.paints = 0;
        _view->show_output("x");
        QTRY_VERIFY(_recorder.paints > 0);
        const QRect painted = _recorder.painted.boundingRect();
        // "c" has no line break after it, so "x" lands on the third row, whose top is two row
        // heights down. The one extra pixel below allows for a cell height that is not whole.
        QCOMPARE(painted.top(), 2 * row_height());
        QVERIFY(painted.height() <= row_height() + 1);
        QCOMPARE(_view->screen()->line_text(2), QString("cx"));
    }

    void a_flood_is_painted_a_frame_at_a_time()
    {
        QTest::qWait(50);
        _recorder.paints = 0;
        // The loop never returns to the event loop, so the 1000 calls pile up and their repaints
        // have to be merged.
        for (int i = 0; i < 1000; ++i)
            _view->show_output(numbered_lines(i * 10, i * 10 + 10));
        QTRY_VERIFY(_recorder.paints > 0);
        QTest::qWait(100);
        QVERIFY(_recorder.paints <= 3);
        QCOMPARE(_view->screen()->line_text(_view->screen()->screen_top()),
                 QString("line %1").arg(10000 - _view->screen()->rows() + 1));
    }

    void scrolled_back_the_view_keeps_its_place()
    {
        _view->show_output(numbered_lines(0, 100));
        // The scroll bar's range may follow the output late, so the test waits for it before
        // counting 20 lines up from its maximum.
        QTRY_COMPARE(_view->verticalScrollBar()->maximum(), _view->screen()->scrollback_size());
        _view->verticalScrollBar()->setValue(_view->verticalScrollBar()->maximum() - 20);
        QCOMPARE(_view->scrolled_back(), 20);
        const qint64 top = top_line();
        _view->show_output(numbered_lines(100, 150));
        QTRY_COMPARE(_view->verticalScrollBar()->maximum(), _view->screen()->scrollback_size());
        QCOMPARE(top_line(), top);
        // The 50 new lines push the bottom away from the line being read: 20 + 50 = 70.
        QCOMPARE(_view->scrolled_back(), 70);
        // Scrolled to the bottom it follows the output again.
        _view->scroll_to_bottom();
        _view->show_output(numbered_lines(150, 160));
        QTRY_COMPARE(_view->scrolled_back(), 0);
    }

    void double_click_selects_a_word()
    {
        _view->show_output("print(total_sum + 1)");
        // Column 8 counted from zero, at the middle of its cell. "print(" takes columns 0 to 5 and
        // "total_sum" 6 to 14, so the click falls inside the word.
        const QPoint inside(int(8.5 * _view->cell_size().width()), row_height() / 2);
        QTest::mouseDClick(_view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(_view->selected_text(), QString("total_sum"));
        _view->clear_selection();
        QCOMPARE(_view->selected_text(), QString());
    }
};

QTEST_MAIN(TestTerminalView)
#include "test_terminal_view.moc"
