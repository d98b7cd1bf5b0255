// Resident memory and time to a painted window with a file of 1,000,000 short lines (about 6 MB)
// open. Each figure comes from a fresh process, so nothing one case allocated is counted in the
// next: the toolkit's own plain text view holding the text (the floor), the editor with its own
// session (text, colouring, gutter, check), and the whole program with the file opened through
// the File menu's way. The program puts a file of so many lines in slice by slice: it is shown
// with its first lines at once, and the benchmark also prints when all of it is in and the
// longest the event loop was held meanwhile.
//
//   bench_big_file [lines]
//   bench_big_file --case NAME FILE     (one case; the benchmark runs itself this way)

#include "app/document_session.h"
#include "bench_support.h"
#include "ui/editor/editor.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

const int DEFAULT_LINES = 1'000'000;
const double MEMORY_BUDGET_MB = 400;
const double SHOWN_BUDGET_MS = 3000;
const int CASE_TIMEOUT_MS = 600'000;
const QSize WINDOW_SIZE(1200, 800);
const int SETTLE_MS = 300;

// Short lines of a few kinds without issues, 6 bytes on average with their line breaks.
QByteArray big_file_text(int lines)
{
    static const char *const KINDS[] = {"a = 1", "b = a", "c = b", "d = c", "if d:", "    a"};
    QByteArray text;
    text.reserve(lines * 7);
    for (int i = 0; i < lines; ++i) {
        text += KINDS[i % std::size(KINDS)];
        text += '\n';
    }
    return text;
}

// Paints `widget` once the text has arrived.
void wait_painted(QWidget *widget)
{
    QCoreApplication::processEvents();
    widget->repaint();
}

// Lets timers and deferred work that follow the first paint run.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(SETTLE_MS, &loop, &QEventLoop::quit);
    loop.exec();
}

// Memory is read once the check of the whole text is in: a check on its way holds more.
void wait_checked(DocumentSession *session)
{
    QEventLoop loop;
    QObject::connect(session, &DocumentSession::check_changed, &loop, [&loop, session] {
        if (session->is_checked())
            loop.quit();
    });
    if (!session->is_checked())
        loop.exec();
}

int run_case(const QString &name, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    const double before = resident_mb();
    QElapsedTimer timer;
    timer.start();
    double shown_ms = 0;
    double whole_ms = 0;
    double longest_hold_ms = 0;
    double after = 0;
    if (name == "plain") {
        QPlainTextEdit view;
        view.setLineWrapMode(QPlainTextEdit::NoWrap);
        view.resize(WINDOW_SIZE);
        view.setPlainText(text);
        view.show();
        wait_painted(view.viewport());
        shown_ms = whole_ms = timer.nsecsElapsed() / 1e6;
        settle();
        after = resident_mb();
    } else if (name == "editor") {
        CodeEditor editor;
        editor.resize(WINDOW_SIZE);
        editor.set_exact_text(text);
        editor.show();
        wait_painted(editor.viewport());
        shown_ms = whole_ms = timer.nsecsElapsed() / 1e6;
        wait_checked(editor.session());
        settle();
        after = resident_mb();
    } else {
        MainWindow window;
        window.resize(WINDOW_SIZE);
        window.show();
        if (!window.open_file(path))
            return 1;
        wait_painted(window.current_editor()->viewport());
        shown_ms = timer.nsecsElapsed() / 1e6;
        DocumentSession *session = window.current_session();
        StallMeter stalls(1);
        stalls.start();
        QEventLoop loop;
        QObject::connect(session, &DocumentSession::loading_changed, &loop, &QEventLoop::quit);
        if (session->is_loading())
            loop.exec();
        longest_hold_ms = stalls.stop_ms(StallMeter::WithLastGap);
        whole_ms = timer.nsecsElapsed() / 1e6;
        if (session->exact_text() != text)
            return 1;
        wait_checked(session);
        settle();
        after = resident_mb();
    }
    // The text read above is counted too: the program holds its own copy of it as well.
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", before, after, shown_ms, whole_ms, longest_hold_ms);
    return 0;
}

struct Figures
{
    bool ok = false;
    double before_mb = 0;
    double after_mb = 0;
    double shown_ms = 0;
    double whole_ms = 0;
    double longest_hold_ms = 0;
};

Figures measure(const QString &self, const QString &name, const QString &path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {"--case", name, path});
    Figures figures;
    if (!child.waitForFinished(CASE_TIMEOUT_MS) || child.exitCode() != 0)
        return figures;
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 5)
        return figures;
    figures = {true,
               fields[0].toDouble(),
               fields[1].toDouble(),
               fields[2].toDouble(),
               fields[3].toDouble(),
               fields[4].toDouble()};
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (argc == 4 && QByteArray(argv[1]) == "--case") {
        // The window reads and writes its side files in the home folder.
        qputenv("HOME", home.path().toLocal8Bit());
        QApplication app(argc, argv);
        return run_case(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : DEFAULT_LINES;
    const QString path = home.filePath("big.py");
    QFile file(path);
    const QByteArray text = big_file_text(lines);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();
    std::printf("a file of %d lines, %.1f MB; resident memory of a fresh process with it open\n",
                lines, text.size() / (1024.0 * 1024.0));
    std::printf("  budget for the whole program: %.0f MB, shown within %.0f ms\n", MEMORY_BUDGET_MB,
                SHOWN_BUDGET_MS);
    const QString self = QCoreApplication::applicationFilePath();
    const struct
    {
        const char *name;
        const char *label;
    } cases[] = {
        {"plain", "toolkit's plain text view (floor)"},
        {"editor", "editor with its own session"},
        {"window", "whole program, file opened"},
    };
    for (const auto &entry : cases) {
        const Figures figures = measure(self, entry.name, path);
        if (!figures.ok) {
            std::printf("  %-36s failed\n", entry.label);
            continue;
        }
        std::printf("  %-36s %7.1f MB (%.1f MB before the text)   shown after %7.1f ms",
                    entry.label, figures.after_mb, figures.before_mb, figures.shown_ms);
        if (figures.whole_ms > figures.shown_ms)
            std::printf(", all of it in after %.1f ms (event loop held at most %.1f ms)",
                        figures.whole_ms, figures.longest_hold_ms);
        std::printf("\n");
    }
    return 0;
}
