// A user at work in Duvo whose machine then dies: builds the window in the home folder it is
// given, types a line, pastes the rest of the text, waits for an autosave tick to store it,
// reports "stored" on standard output and then waits to be killed.
//
// Arguments: a UTF-8 file with the whole text the editor must hold afterwards, and the part of
// it (from its end) that this program enters; everything before that part is what start-up
// restored. Each further pair of files is the next tab (restored, or opened untitled when start-up
// restored fewer), typed into the same way; "stored" waits until every tab has its snapshot.

#include "core/file_manager.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Short through the timer's own setting, so the test need not wait ten seconds for a tick.
constexpr int TICK_MS = 50;
const char STORED_MARK[] = "stored\n";

QString read_utf8(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Types `entered` into the current tab: keys for the first line, the rest the way a paste or an
// input method delivers it. False when the tab then holds other text than `expected`.
bool enter_text(MainWindow &window, const QString &expected, const QString &entered)
{
    window.current_editor()->setFocus();
    window.current_editor()->moveCursor(QTextCursor::End);
    const qsizetype line_end = entered.indexOf('\n');
    const QString typed = line_end < 0 ? entered : entered.left(line_end);
    QTest::keyClicks(window.current_editor(), typed);
    window.current_editor()->insertPlainText(entered.mid(typed.size()));
    return window.current_editor()->exact_text() == expected;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr,
                     "usage: recovery_crash_child EXPECTED_TEXT_FILE ENTERED_TEXT_FILE "
                     "[EXPECTED_TEXT_FILE ENTERED_TEXT_FILE]...\n");
        return 2;
    }

    MainWindow window;
    window.show();
    const qsizetype tabs = (argc - 1) / 2;
    for (qsizetype tab = 0; tab < tabs; ++tab) {
        // Without a restored file the user types into a new untitled tab.
        if (tab < window.tabs()->count())
            window.tabs()->set_current_index(int(tab));
        else
            window.open_text(std::nullopt, QString(), false);
        if (!enter_text(window, read_utf8(argv[1 + 2 * tab]), read_utf8(argv[2 + 2 * tab]))) {
            std::fprintf(stderr, "the editor holds other text than expected\n");
            return 3;
        }
    }

    QObject::connect(window.autosave_timer(), &QTimer::timeout, &app, [tabs] {
        const std::optional<QList<RecoveryMeta>> records = list_recoveries();
        if (records && records->size() >= tabs) {
            std::fputs(STORED_MARK, stdout);
            std::fflush(stdout);
        }
    });
    window.autosave_timer()->setInterval(TICK_MS);
    return app.exec();
}
