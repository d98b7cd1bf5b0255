#include "app/background_check.h"
#include "core/ending_signals.h"
#include "core/version.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace {

const char ICON_RESOURCE[] = ":/assets/logo.png";
const char ICON_BESIDE_PROGRAM[] = "assets/logo.png";

// These two also name the settings file, ~/.config/Duvo/Duvo.conf on Linux.
const char ORGANIZATION_NAME[] = "Duvo";
const char APPLICATION_NAME[] = "Duvo";
// The desktop entry's file name without ".desktop"; Wayland finds the window's icon through it.
const char DESKTOP_FILE_NAME[] = "org.duvo.Duvo";

const char DESCRIPTION[] = "A small, fast desktop environment for writing and running Python "
                           "programs.";
const char PATHS_ARGUMENT[] = "PATH";
const char PATHS_DESCRIPTION[] = "Files or folders to open.";
const char PATHS_SYNTAX[] = "[PATH...]";

// Groups Duvo's windows under its own taskbar button and icon instead of its host process's.
void set_windows_app_id()
{
#ifdef Q_OS_WIN
    SetCurrentProcessExplicitAppUserModelID(L"org.duvo.Duvo");
#endif
}

QIcon application_icon()
{
    if (QFile::exists(ICON_RESOURCE))
        return QIcon(ICON_RESOURCE);
    return QIcon(QDir(QCoreApplication::applicationDirPath()).filePath(ICON_BESIDE_PROGRAM));
}

void describe_command_line(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QString::fromUtf8(DESCRIPTION));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(PATHS_ARGUMENT, PATHS_DESCRIPTION, PATHS_SYNTAX);
}

// --help and --version answer before the toolkit looks for a display, so they work on a console
// and over ssh. The toolkit's own options (-platform, -style...) are not known here yet, so other
// mistakes are left to the full check once the application has taken its options out.
void answer_help_and_version(int argc, char *argv[])
{
    // The console application may take arguments of its own out of the list it is given; the
    // window's application gets them all the same.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QCoreApplication console(count, arguments.data());
    QCommandLineParser parser;
    describe_command_line(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

// The window's whole life: returns the event loop's exit status once the window and the
// application object are gone.
int run_window(int &argc, char *argv[])
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(DESKTOP_FILE_NAME);
    QCommandLineParser parser;
    describe_command_line(parser);
    parser.process(app);

    app.setWindowIcon(application_icon());
    app.setStyleSheet(DARK_STYLESHEET);
    // Asked to end by the system, the program keeps what was typed since the last snapshot.
    // Watched from before the window exists: a signal that comes while it is built waits.
    EndingSignals ending;
    MainWindow window;
    QObject::connect(&ending, &EndingSignals::arrived, &window, [&window](int signal) {
        window.end_without_questions();
        QCoreApplication::exit(EndingSignals::exit_status_for(signal));
    });
    window.show();
    // `duvo [PATH]...`: a folder opens as the project (the last one), files as tabs.
    window.open_paths(parser.positionalArguments());
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    set_windows_app_id();
    QCoreApplication::setOrganizationName(ORGANIZATION_NAME);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setApplicationVersion(duvo_version());
    answer_help_and_version(argc, argv);

    BackgroundCheck::set_exit_waits(false);
    const int status = run_window(argc, argv);
    // A check of a huge text may still run on its own thread after its tab is gone. Quitting
    // does not wait for it, and the static data it reads must not be destroyed under it: the
    // process ends here, everything of the window already written.
    if (BackgroundCheck::live_threads() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
