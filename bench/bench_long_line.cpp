// A one-line data list of about 2.3 MB ("DATA = [0, 1, 2, ...]") in the editor: the time from a
// key event to the painted result for characters typed in the middle of the line and for the
// cursor moved along it with the arrow key, the time of a repaint of the view alone, and the
// processor time the process uses over a few idle seconds with the editor focused (the cursor
// blinking). Beside the editor, in the same run: the toolkit's plain text view with the same text,
// and the live check alone on the same text, the share of a keystroke that is not the editor's.
//
//   bench_long_line [bytes]

#include "analysis/check.h"
#include "ui/editor/editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int DEFAULT_BYTES = 2'300'000;
const int KEYS = 5;
const int REPAINTS = 5;
const int IDLE_MS = 3000;
const double KEY_BUDGET_MS = 100;
const QSize VIEW_SIZE(1200, 800);

QString data_line(int bytes)
{
    QString text = QStringLiteral("DATA = [");
    for (int i = 0; text.size() < bytes; ++i)
        text += QString::number(i) + QStringLiteral(", ");
    text += QStringLiteral("0]\n");
    return text;
}

double cpu_ms()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void run_for(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double open_ms = 0;
    double key_ms = 0;
    double arrow_ms = 0;
    double repaint_ms = 0;
    double idle_cpu_ms = 0;
    bool text_right = false;
};

// `view` shows `text` already; types KEYS characters in the middle of the line.
Figures measure(QPlainTextEdit *view, const QString &text, double open_ms)
{
    Figures figures;
    figures.open_ms = open_ms;
    view->activateWindow();
    view->setFocus();
    QCoreApplication::processEvents();

    const int middle = int(text.size() / 2);
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(middle);
    view->setTextCursor(cursor);
    QCoreApplication::processEvents();
    view->viewport()->repaint();

    std::vector<double> keys;
    for (int i = 0; i < KEYS; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        keys.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.key_ms = median(keys);

    // The cursor moved along the line after the edits, which asks the line's layout for places.
    std::vector<double> arrows;
    for (int i = 0; i < KEYS; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        arrows.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.arrow_ms = median(arrows);
    QString expected = text;
    expected.insert(middle, QString(KEYS, QLatin1Char('x')));
    expected.chop(1);
    figures.text_right = view->document()->firstBlock().text() == expected.section('\n', 0, 0);

    std::vector<double> repaints;
    for (int i = 0; i < REPAINTS; ++i) {
        QElapsedTimer timer;
        timer.start();
        view->viewport()->repaint();
        repaints.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.repaint_ms = median(repaints);

    run_for(200);
    const double before = cpu_ms();
    run_for(IDLE_MS);
    figures.idle_cpu_ms = cpu_ms() - before;
    return figures;
}

void print(const char *label, const Figures &figures)
{
    std::printf("  %-32s open %8.1f ms   key to paint %8.1f ms   arrow to paint %7.1f ms   "
                "repaint %7.1f ms   idle CPU %6.1f ms in %d ms (%4.1f%%)   text %s\n",
                label, figures.open_ms, figures.key_ms, figures.arrow_ms, figures.repaint_ms,
                figures.idle_cpu_ms, IDLE_MS, 100 * figures.idle_cpu_ms / IDLE_MS,
                figures.text_right ? "right" : "WRONG");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int bytes = argc > 1 ? std::atoi(argv[1]) : DEFAULT_BYTES;
    const QString text = data_line(bytes);
    std::printf("a line of %lld characters; median of %d keys in its middle, of %d repaints; "
                "budget %.0f ms from key to paint\n",
                qlonglong(text.size()), KEYS, REPAINTS, KEY_BUDGET_MS);

    {
        QPlainTextEdit plain;
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.setFont(CodeEditor().font());
        plain.resize(VIEW_SIZE);
        plain.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        plain.setPlainText(text);
        QCoreApplication::processEvents();
        plain.viewport()->repaint();
        print("toolkit's plain text view", measure(&plain, text, timer.nsecsElapsed() / 1e6));
    }
    {
        CodeEditor editor;
        editor.resize(VIEW_SIZE);
        editor.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        editor.set_exact_text(text);
        QCoreApplication::processEvents();
        editor.viewport()->repaint();
        print("editor, check included", measure(&editor, text, timer.nsecsElapsed() / 1e6));
    }
    {
        // What each keystroke asks of the check, with no view at all.
        analysis::Checker checker;
        QString edited = text;
        checker.check(edited, 1);
        std::vector<double> checks;
        for (int i = 0; i < KEYS; ++i) {
            edited.insert(int(text.size() / 2), QLatin1Char('x'));
            QElapsedTimer timer;
            timer.start();
            checker.check(edited, 1);
            checks.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  %-32s per key %8.1f ms\n", "the check alone", median(checks));
    }
    return 0;
}
