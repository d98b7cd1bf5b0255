/*
 * Runs small Python programs under DebugSession with real interpreters and checks pauses, stacks,
 * variables, output and exit codes against what the source or a plain run gives. A test typically
 * writes a program into a temporary folder, sets breakpoints and starts the session, while a
 * Record gathers the session's signals. It then waits in the Record for the next pause, reads
 * stack and variables from the session, and sends a step or a continue. Waiting turns the event
 * loop, which brings the signals in, so results are read after the matching wait.
 */
#include "app/debug_session.h"
#include "core/runner.h"
#include "support/env_override.h"
#include "support/process_gone.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Generous: the machine running the tests may be busy with other builds.
constexpr int TIMEOUT_MS = 30000;

// fixture() resolves this against the source folder. The line numbers in the stepping cases refer
// to this program, so an edit there moves them.
const char STEPS_FIXTURE[] = "tests/fixtures/debug_steps.py";

// The interpreters a test runs under: python3 as the search path has it, then, where pyenv
// has them, the first versions with sys.monitoring. Each is chosen through PYENV_VERSION,
// which the interpreter Run File finds (the pyenv shim) reads.
const char *const EXTRA_VERSIONS[] = {"3.12", "3.13"};

QString python_version(const QByteArray &pyenv_version)
{
    // The child process takes over this process's environment, so the override has to be in place
    // before start(); it lasts until the function returns. A python3 that does not start or takes
    // too long gives an empty string, which equals no wanted version.
    EnvOverride version("PYENV_VERSION", pyenv_version);
    QProcess process;
    process.start("python3", {"-c", "import sys; print('%d.%d' % sys.version_info[:2])"});
    if (!process.waitForFinished(TIMEOUT_MS))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// (pyenv version or null, the interpreter's "major.minor"), for each interpreter present.
const QList<QPair<QByteArray, QString>> &interpreters()
{
    // Filled on the first call and kept, because finding out starts a process per candidate. The
    // first entry is the search path's own python3 and is added whatever it reports.
    static const QList<QPair<QByteArray, QString>> found = [] {
        QList<QPair<QByteArray, QString>> list;
        list.append({QByteArray(), python_version(QByteArray())});
        for (const char *wanted : EXTRA_VERSIONS) {
            const QString reported = python_version(wanted);
            // The interpreter that answered must really be the wanted version, and it must not be
            // the one listed first. If python3 is 3.12, the 3.12 candidate is dropped and 3.13 is
            // added when present, so row names do not repeat.
            if (reported == QLatin1String(wanted) && reported != list.first().second)
                list.append({wanted, reported});
        }
        return list;
    }();
    return found;
}

bool has_monitoring(const QString &version)
{
    // The parts are compared as numbers, since as text "3.9" would sort after "3.12". "3.12" and
    // "4.0" give true, "3.9" gives false, and an empty version splits into one part and gives
    // false.
    const QStringList parts = version.split('.');
    return parts.size() == 2 && (parts[0].toInt() > 3 || parts[1].toInt() >= 12);
}

// Adds the "python" column and a row per interpreter for each name given (or one unnamed case).
void interpreter_rows(bool monitoring_only = false)
{
    // The version goes into the row's name and the pyenv value into its data, which the test hands
    // to EnvOverride before it starts a program. With monitoring_only set, interpreters below 3.12
    // get no row.
    QTest::addColumn<QByteArray>("python");
    for (const auto &[pyenv, version] : interpreters()) {
        if (!monitoring_only || has_monitoring(version))
            QTest::newRow(qPrintable("python " + version)) << pyenv;
    }
}

QString fixture(const char *relative)
{
    // Taking the source folder from the environment keeps the test independent of the folder it is
    // started from. With the variable unset, QDir falls back to the current folder.
    return QDir(qEnvironmentVariable("DUVO_SOURCE_DIR")).filePath(QString::fromLatin1(relative));
}

QString write_file(const QString &path, const QByteArray &content, bool executable = false)
{
    // Missing parent folders are made first, so a path such as .venv/bin/python can be written
    // into an empty folder. A file that cannot be opened ends the whole test program through
    // qFatal().
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

struct PlainRun
{
    QString output;
    // Empty until the program has ended, which keeps "did not end in time" apart from an exit code
    // of 0.
    std::optional<int> exit_code;
};

// The program run as Run File runs it, to say what the debugger should show.
PlainRun run_plainly(const QString &path, const QString &folder)
{
    PythonRunner runner;
    PlainRun run;
    // Both handlers write into the local result by reference and run inside qWaitFor() below,
    // which turns the event loop. When time runs out the exit code stays empty, so a caller that
    // compares it with a real code fails.
    QObject::connect(&runner, &PythonRunner::output_ready,
                     [&](const QString &text) { run.output += text; });
    QObject::connect(&runner, &PythonRunner::finished, [&](int code) { run.exit_code = code; });
    runner.run_file(path, folder);
    if (!QTest::qWaitFor([&] { return run.exit_code.has_value(); }, TIMEOUT_MS))
        qWarning("the plain run did not end");
    return run;
}

// Everything one session reports, in order.
struct Record
{
    explicit Record(DebugSession &session)
    {
        // The handlers hold a pointer to this record, so it must stay where it is and not be
        // copied while the session can still emit. Tests make it before start(), so that no signal
        // is missed.
        QObject::connect(&session, &DebugSession::paused, &session,
                         [this](const QString &file, int line, const QList<DebugFrame> &stack) {
                             pauses.append({file, line});
                             stacks.append(stack);
                             events.append("paused");
                         });
        QObject::connect(&session, &DebugSession::exception, &session,
                         [this](const QString &type, const QString &message) {
                             exceptions.append(type + ": " + message);
                             events.append("exception");
                             output_at_exception = output;
                         });
        QObject::connect(&session, &DebugSession::variables_ready, &session,
                         [this](int frame) { events.append(QString("variables %1").arg(frame)); });
        QObject::connect(&session, &DebugSession::frame_selected, &session,
                         [this](int frame) { events.append(QString("frame %1").arg(frame)); });
        QObject::connect(&session, &DebugSession::children_ready, &session, [this](int reference) {
            events.append(QString("children %1").arg(reference));
        });
        QObject::connect(&session, &DebugSession::resumed, &session,
                         [this] { events.append("resumed"); });
        // Output is gathered as one text and left out of events: the number of pieces it arrives
        // in may vary from run to run, which would upset an exact comparison of events.
        QObject::connect(&session, &DebugSession::output, &session,
                         [this](const QString &text) { output += text; });
        QObject::connect(&session, &DebugSession::finished, &session, [this](int code) {
            exit_code = code;
            events.append("finished");
        });
        QObject::connect(&session, &DebugSession::failed_to_start, &session,
                         [this](const QString &reason) {
                             failure = reason;
                             events.append("failed");
                         });
    }

    // A session ends in one of two ways: finished brings an exit code, failed_to_start a reason.
    // Both count here, so a wait stops early when no further pause can come.
    bool ended() const { return exit_code.has_value() || !failure.isEmpty(); }

    // Waits for one more pause than `seen`, or the end; true when it paused.
    bool wait_for_pause(qsizetype seen) const
    {
        // The wait ends on a new pause or on the end of the program, so the count is checked again
        // to tell the two apart. "seen" is the number of pauses already handled: 0 waits for the
        // first, 1 for the second. If that pause has come already, the call returns at once.
        return QTest::qWaitFor([&] { return pauses.size() > seen || ended(); }, TIMEOUT_MS)
            && pauses.size() > seen;
    }

    bool wait_for_end() const
    {
        return QTest::qWaitFor([&] { return ended(); }, TIMEOUT_MS);
    }

    // File and line of each pause, oldest first. Its size is the counter that wait_for_pause()
    // works with.
    QList<QPair<QString, int>> pauses;
    QList<QList<DebugFrame>> stacks;
    QStringList exceptions;
    // Signal names in the order of arrival, some with their frame or reference number, so one
    // comparison checks both order and number, as in "paused", "variables 0".
    QStringList events;
    QString output;
    QString output_at_exception;
    QString failure;
    std::optional<int> exit_code;
};

const DebugVariable *find(const QList<DebugVariable> &list, const QString &name)
{
    // The result points into the list passed in, so it is good for as long as that list is; tests
    // look a name up again after a continue. A missing name gives null.
    for (const DebugVariable &variable : list) {
        if (variable.name == name)
            return &variable;
    }
    return nullptr;
}

QStringList names(const QList<DebugVariable> &list)
{
    QStringList result;
    for (const DebugVariable &variable : list)
        result.append(variable.name);
    return result;
}

// "name type value" per child, the way a test compares them.
QStringList described(const QList<DebugVariable> &list)
{
    // The three parts are joined with spaces, for example "x int 0", so one comparison covers
    // name, type, value and the order of the children.
    QStringList result;
    for (const DebugVariable &variable : list)
        result.append(variable.name + " " + variable.type + " " + variable.value);
    return result;
}

// The children of a value once they have arrived; none when they do not.
DebugChildren open_value(DebugSession &session, int reference)
{
    // expand() asks for the children, which arrive later through the event loop; children() stays
    // null until then. They are returned as a copy, so the caller's result does not depend on what
    // the session keeps.
    session.expand(reference);
    if (!QTest::qWaitFor([&] { return session.children(reference) != nullptr; }, TIMEOUT_MS))
        return {};
    return *session.children(reference);
}

} // namespace

class TestDebugSession : public QObject
{
    Q_OBJECT

    QTemporaryDir *_dir = nullptr;

    QString program(const QByteArray &source, const QString &name = "program.py")
    {
        // Writes into the folder of the running test. A second file, such as json.py, lands beside
        // the program, where Python looks first for imports.
        return write_file(QDir(_dir->path()).filePath(name), source);
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_UNIX
        // A skip in initTestCase() skips the whole class, not just one function.
        QSKIP("the debugger's channel is built for Unix only so far");
#endif
    }
    void init()
    {
        // A new folder per data row keeps the programs, modules and .venv of one row away from the
        // next. Deleting the object in cleanup() removes the folder with its contents.
        _dir = new QTemporaryDir;
    }
    void cleanup()
    {
        delete _dir;
        _dir = nullptr;
    }

    void steps_land_on_exact_lines_data()
    {
        QTest::addColumn<QByteArray>("python");
        QTest::addColumn<QList<int>>("breakpoints");
        // One action after each pause; the last one runs the program to its end.
        QTest::addColumn<QStringList>("actions");
        // The lists of a row are read side by side: lines[i] is where pause i must be, and
        // actions[i] is sent from there. Both therefore need the same length.
        QTest::addColumn<QList<int>>("lines");
        struct Case
        {
            const char *name;
            QList<int> breakpoints;
            // Stepping into goes 15, 7, 9, 10, 2, 3 and then 9: returning from the inner function
            // lands on the caller's next line, not on the call at 10 again.
            QStringList actions;
            QList<int> lines;
        };
        // Breakpoints still count during a step. Stepping out from 2 gives 9, and the next step
        // out gives 2 again because the second pass meets the breakpoint. Stepping over the call
        // at 15 stops at 3 inside it when 3 has a breakpoint.
        const QList<Case> cases = {
            {"continue stops at each pass of the loop", {10}, {"continue", "continue"}, {10, 10}},
            {"a comment line stops at the next line", {13}, {"continue"}, {14}},
            {"a blank line stops at the loop header each time",
             {8},
             {"continue", "continue", "continue"},
             {9, 9, 9}},
            {"step over walks the module", {14}, {"over", "over", "over"}, {14, 15, 16}},
            {"step into enters both functions",
             {15},
             {"into", "into", "into", "into", "into", "into", "into", "into", "into", "into",
              "into", "into", "into"},
             {15, 7, 9, 10, 2, 3, 9, 10, 2, 3, 9, 11, 16}},
            {"step out returns to the caller's next line",
             {2},
             {"out", "out", "out", "out", "continue"},
             {2, 9, 2, 9, 16}},
            {"step over a call stops at a breakpoint inside it",
             {14, 3},
             {"over", "over", "continue", "continue"},
             {14, 15, 3, 3}},
            {"step over the return lands after the call", {11}, {"over", "over"}, {11, 16}},
            {"step out of the module runs to the end", {16}, {"out"}, {16}},
        };
        // The cases are repeated for each interpreter found, because the two backends, monitoring
        // and bdb, must stop at the same lines.
        for (const auto &[pyenv, version] : interpreters()) {
            for (const Case &row : cases) {
                QTest::newRow(qPrintable(QString("python %1: %2").arg(version, row.name)))
                    << pyenv << row.breakpoints << row.actions << row.lines;
            }
        }
    }

    void steps_land_on_exact_lines()
    {
        QFETCH(QByteArray, python);
        QFETCH(QList<int>, breakpoints);
        QFETCH(QStringList, actions);
        QFETCH(QList<int>, lines);
        // Set before start() and kept to the end of the test, since the interpreter of the session
        // and the python_version() call in the last check both depend on it.
        EnvOverride version("PYENV_VERSION", python);
        const QString path = fixture(STEPS_FIXTURE);

        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, breakpoints);
        session.start(path, _dir->path());
        for (qsizetype step = 0; step < actions.size(); ++step) {
            // "step" equals the number of pauses handled so far, so this waits for the one after
            // them. The message adds the program's output and the start failure, which help to
            // tell why no pause came.
            QVERIFY2(record.wait_for_pause(step),
                     qPrintable(QString("no pause %1; output: %2 %3")
                                    .arg(step)
                                    .arg(record.output, record.failure)));
            QCOMPARE(record.pauses.at(step).second, lines.at(step));
            QCOMPARE(record.pauses.at(step).first, path);
            QVERIFY(session.is_paused());
            const QString action = actions.at(step);
            if (action == "continue")
                session.continue_();
            else if (action == "over")
                session.step_over();
            else if (action == "into")
                session.step_into();
            else
                session.step_out();
            // The session leaves the paused state within the call itself, before the interpreter
            // has answered, so a caller sees at once that the command was taken.
            QVERIFY(!session.is_paused());
        }
        QVERIFY(record.wait_for_end());
        // There must be no pause beyond the listed ones, and the output is the same for all cases:
        // stepping must not change what the program prints.
        QCOMPARE(record.pauses.size(), actions.size());
        QCOMPARE(record.exit_code, std::optional<int>(0));
        QCOMPARE(record.output, QString("start\nvalue 1\n"));
        QCOMPARE(session.backend(),
                 has_monitoring(python_version(python)) ? QString("monitoring") : QString("bdb"));
    }

    void variables_open_one_level_at_a_time_data()
    {
        interpreter_rows();
    }
    void variables_open_one_level_at_a_time()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("class Point:\n"
                                     "    def __init__(self, x, y):\n"
                                     "        self.x = x\n"
                                     "        self.y = y\n"
                                     "\n"
                                     "\n"
                                     "def show(count):\n"
                                     "    label = 'x' * 500\n"
                                     "    nested = [1, [2, [3, 4]], 'three']\n"
                                     "    point = Point(count, -count)\n"
                                     "    return count\n"
                                     "\n"
                                     "\n"
                                     "for count in range(2):\n"
                                     "    show(count)\n");
        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, {11});
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        // The innermost frame's variables arrive without being asked for, after the pause is
        // reported. Frame 1 has to be selected first, further down.
        QCOMPARE(record.events, QStringList({"paused", "variables 0"}));
        QCOMPARE(session.stack().size(), 2);
        QCOMPARE(session.stack().at(0).function, QString("show"));
        QCOMPARE(session.stack().at(1).function, QString("<module>"));
        QCOMPARE(session.stack().at(1).line, 15);

        const DebugVariables *shown = session.variables(0);
        QVERIFY(shown);
        QCOMPARE(names(shown->locals), QStringList({"count", "label", "nested", "point"}));
        const DebugVariable *count = find(shown->locals, "count");
        QCOMPARE(count->type, QString("int"));
        QCOMPARE(count->value, QString("0"));
        // A reference of 0 means there is nothing to open, as for an int. Values with something
        // inside get a positive number, which expand() takes.
        QCOMPARE(count->reference, 0);
        QVERIFY(!count->changed);
        const DebugVariable *label = find(shown->locals, "label");
        QCOMPARE(label->type, QString("str"));
        // Values are cut at 200 characters. The text of label has 502 with its quotes, so the
        // opening quote and 199 letters are left, and "cut" says that there was more.
        QCOMPARE(label->value, "'" + QString(199, 'x'));
        QVERIFY(label->cut);
        const DebugVariable *nested = find(shown->locals, "nested");
        QCOMPARE(nested->value, QString("[1, [2, [3, 4]], 'three']"));
        QVERIFY(!nested->cut);
        QVERIFY(nested->reference > 0);
        // The reference is known, but the children are not fetched until they are asked for.
        QVERIFY(!session.children(nested->reference));
        const DebugVariable *point = find(shown->locals, "point");
        QCOMPARE(point->type, QString("Point"));
        QVERIFY(point->value.startsWith("<__main__.Point object at "));

        // Globals: the program's data, with the module's machinery folded away.
        const DebugVariable *global_count = find(shown->globals, "count");
        // "count" appears twice at this pause: as the parameter among the locals and, here, as the
        // module's loop variable.
        QVERIFY(global_count);
        QCOMPARE(global_count->group, DebugVariable::Group::Data);
        QCOMPARE(find(shown->globals, "Point")->group, DebugVariable::Group::Class);
        QCOMPARE(find(shown->globals, "show")->group, DebugVariable::Group::Function);
        QCOMPARE(find(shown->globals, "__name__")->group, DebugVariable::Group::Special);
        QCOMPARE(find(shown->globals, "__name__")->value, QString("'__main__'"));

        const int nested_reference = nested->reference;
        const DebugChildren items = open_value(session, nested_reference);
        // Items of a list are named by their index. The inner list comes as text with a reference
        // of its own, and opening it takes a further request.
        QCOMPARE(described(items.items),
                 QStringList({"0 int 1", "1 list [2, [3, 4]]", "2 str 'three'"}));
        QCOMPARE(items.omitted, 0);
        const int inner = items.items.at(1).reference;
        QVERIFY(inner > 0);
        QVERIFY(!session.children(inner));
        QCOMPARE(described(open_value(session, inner).items),
                 QStringList({"0 int 2", "1 list [3, 4]"}));
        // count is 0 in the first pass, so y is -0, which for a Python int is 0.
        QCOMPARE(described(open_value(session, point->reference).items),
                 QStringList({"x int 0", "y int 0"}));

        // Another frame: the module, whose names are all globals.
        record.events.clear();
        session.select_frame(1);
        QVERIFY(QTest::qWaitFor([&] { return session.variables(1) != nullptr; }, TIMEOUT_MS));
        // The selection is reported first and the frame's variables after it. The events were
        // cleared before the call, so the comparison covers this step alone.
        QCOMPARE(record.events, QStringList({"frame 1", "variables 1"}));
        QVERIFY(session.variables(1)->locals.isEmpty());
        QVERIFY(find(session.variables(1)->globals, "show"));
        QCOMPARE(session.selected_frame(), 1);

        // The next pass: what changed since the last pause is marked, also one level down.
        session.continue_();
        QVERIFY(record.wait_for_pause(1));
        // Fetched anew, because the pointer from before belongs to the first pause.
        shown = session.variables(0);
        QCOMPARE(find(shown->locals, "count")->value, QString("1"));
        QVERIFY(find(shown->locals, "count")->changed);
        // show() builds label and nested again on its second call, yet they count as unchanged
        // because their values are the same. The comparison thus spans two calls of a function,
        // not just two stops within one.
        QVERIFY(!find(shown->locals, "label")->changed);
        QVERIFY(!find(shown->locals, "nested")->changed);
        QVERIFY(find(shown->globals, "count")->changed);
        QVERIFY(!find(shown->globals, "show")->changed);
        const QList<DebugVariable> coordinates
            = open_value(session, find(shown->locals, "point")->reference).items;
        QCOMPARE(described(coordinates), QStringList({"x int 1", "y int -1"}));
        // The size is checked before at() is used, since at() needs an index inside the list. x
        // went from 0 to 1 and y from 0 to -1, so both are marked; point was opened at the first
        // pause, which gives the values to compare with.
        QCOMPARE(coordinates.size(), 2);
        QVERIFY(coordinates.at(0).changed && coordinates.at(1).changed);
        const QList<DebugVariable> same
            = open_value(session, find(shown->locals, "nested")->reference).items;
        QCOMPARE(same.size(), 3);
        QVERIFY(!same.at(0).changed && !same.at(1).changed && !same.at(2).changed);

        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.exit_code, std::optional<int>(0));
    }

    void large_containers_open_with_their_head_data()
    {
        interpreter_rows();
    }
    void large_containers_open_with_their_head()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("numbers = list(range(100000))\n"
                                     "table = {i: str(i) for i in range(5)}\n"
                                     "loop = [1]\n"
                                     "loop.append(loop)\n"
                                     "pair = (1, 'two')\n"
                                     "seen = {3}\n"
                                     "empty = ()\n"
                                     "print(len(numbers))\n");
        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, {8});
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        const QList<DebugVariable> &globals = session.variables(0)->globals;
        const DebugVariable *numbers = find(globals, "numbers");
        // The text of a hundred thousand numbers is cut to 200 characters, as a long string is.
        QCOMPARE(numbers->value.size(), 200);
        QVERIFY(numbers->value.startsWith("[0, 1, 2, 3, "));
        QVERIFY(numbers->cut);
        // The list contains itself. Python writes the inner occurrence as [...], so the value
        // comes to an end.
        QCOMPARE(find(globals, "loop")->value, QString("[1, [...]]"));
        const DebugChildren opened = open_value(session, numbers->reference);
        QVERIFY(!opened.items.isEmpty());
        // Items sent and items left out add up to the full length. The size of the head is not
        // fixed by this test, just that something was left out.
        QCOMPARE(opened.items.size() + opened.omitted, 100000);
        QVERIFY(opened.omitted > 0);
        // The numbers equal their positions in the list, so a last value of size - 1 shows that
        // the head runs from 0 without gaps.
        QCOMPARE(opened.items.last().value, QString::number(opened.items.size() - 1));
        const DebugChildren table = open_value(session, find(globals, "table")->reference);
        // A dictionary's children are named by their keys, here the key 0 with the value '0'.
        // value(0) gives an empty string when nothing came, so the comparison reports it.
        QCOMPARE(described(table.items).value(0), QString("0 str '0'"));
        const DebugVariable *pair = find(globals, "pair");
        QCOMPARE(pair->type + " " + pair->value, QString("tuple (1, 'two')"));
        QCOMPARE(described(open_value(session, pair->reference).items),
                 QStringList({"0 int 1", "1 str 'two'"}));
        // A set has no keys, so its items are numbered by position.
        QCOMPARE(described(open_value(session, find(globals, "seen")->reference).items),
                 QStringList({"0 int 3"}));
        // An empty container has nothing to open, so its reference is 0 like that of an int.
        QCOMPARE(find(globals, "empty")->reference, 0);
        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.output, QString("100000\n"));
    }

    void input_is_answered_while_debugging_data()
    {
        interpreter_rows();
    }
    void input_is_answered_while_debugging()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("name = input('Name: ')\n"
                                     "greeting = 'Hello ' + name\n"
                                     "print(greeting)\n");
        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, {3});
        session.start(path, _dir->path());
        // The program waits in input() here: it is running, not paused. Looking at ended() as well
        // cuts the wait short when the program dies, and the comparison below then shows what it
        // printed.
        QVERIFY(QTest::qWaitFor([&] { return record.output == "Name: " || record.ended(); },
                                TIMEOUT_MS));
        QCOMPARE(record.output, QString("Name: "));
        QVERIFY(record.pauses.isEmpty());
        // The newline is what completes input(). The typed text is not echoed: the final output
        // goes from the prompt straight on to "Hello Ada".
        session.write_input("Ada\n");
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.pauses.at(0).second, 3);
        QCOMPARE(find(session.variables(0)->globals, "greeting")->value, QString("'Hello Ada'"));
        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.output, QString("Name: Hello Ada\n"));
        QCOMPARE(record.exit_code, std::optional<int>(0));
    }

    void uncaught_exception_pauses_at_its_line_data()
    {
        interpreter_rows();
    }
    void uncaught_exception_pauses_at_its_line()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("def divide(a, b):\n"
                                     "    return a / b\n"
                                     "\n"
                                     "\n"
                                     "print('before', flush=True)\n"
                                     "divide(1, 0)\n");
        DebugSession session;
        Record record(session);
        // No breakpoint is set, so the pause can come from the exception alone.
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        // The exception is reported before the pause, so a listener already knows the reason when
        // it hears of the pause.
        QCOMPARE(record.events, QStringList({"exception", "paused", "variables 0"}));
        QCOMPARE(record.exceptions, QStringList({"ZeroDivisionError: division by zero"}));
        QCOMPARE(session.current_exception()->type, QString("ZeroDivisionError"));
        QCOMPARE(session.pause_reason(), QString("exception"));
        QCOMPARE(record.pauses.at(0), qMakePair(path, 2));
        QCOMPARE(session.stack().size(), 2);
        QCOMPARE(session.stack().at(1).line, 6);
        QCOMPARE(described(session.variables(0)->locals), QStringList({"a int 1", "b int 0"}));
        // Paused before the traceback is printed.
        QTest::qWait(200);
        // An absence cannot be waited for, so late output has been given 200 ms to arrive before
        // this check.
        QVERIFY(!record.output.contains("Traceback"));
        QVERIFY(record.output.contains("before"));

        session.step_over(); // past an uncaught exception every step ends the program
        QVERIFY(record.wait_for_end());
        // The end is that of an ordinary run: exit code 1 and a traceback naming the program's own
        // file and line, with no trace of duvo_debug in it.
        QCOMPARE(record.exit_code, std::optional<int>(1));
        QVERIFY(record.output.contains("Traceback (most recent call last):\n"));
        QVERIFY(record.output.contains(QString("File \"%1\", line 2, in divide").arg(path)));
        QVERIFY(record.output.endsWith("ZeroDivisionError: division by zero\n"));
        QVERIFY(!record.output.contains("duvo_debug"));
        QCOMPARE(record.pauses.size(), 1);
    }

    void breakpoints_set_while_running_take_effect_data()
    {
        interpreter_rows();
    }
    void breakpoints_set_while_running_take_effect()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("def wait():\n"
                                     "    input('Go? ')\n"
                                     "    total = 0\n"
                                     "    for i in range(3):\n"
                                     "        total += i\n"
                                     "    return total\n"
                                     "\n"
                                     "\n"
                                     "print(wait())\n");
        DebugSession session;
        Record record(session);
        // Started without breakpoints, the program enters wait() and blocks in input(). The
        // breakpoints below are therefore set in a function that is already being executed.
        session.start(path, _dir->path());
        QVERIFY(
            QTest::qWaitFor([&] { return record.output == "Go? " || record.ended(); }, TIMEOUT_MS));
        // The last answer for this file: the lines the debugger really uses, which may differ from
        // those asked for. Empty means that no answer has come yet.
        QList<int> applied;
        connect(&session, &DebugSession::breakpoints_applied, this,
                [&](const QString &file, const QList<int> &lines) {
                    if (file == path)
                        applied = lines;
                });
        // Line 4 is the loop's header, line 7 runs nothing: the next line that does is 9.
        session.set_breakpoints(path, {5, 7});
        QVERIFY(QTest::qWaitFor([&] { return !applied.isEmpty(); }, TIMEOUT_MS));
        QCOMPARE(applied, QList<int>({5, 9}));
        session.set_breakpoints(path, {5});
        QVERIFY(QTest::qWaitFor([&] { return applied == QList<int>({5}); }, TIMEOUT_MS));
        session.write_input("\n");
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(record.wait_for_pause(pass));
            QCOMPARE(record.pauses.at(pass).second, 5);
            // i is 0 at the first stop and 1 at the second. With the breakpoint cleared, the pass
            // with i = 2 runs through, and the printed sum is 0 + 1 + 2 = 3.
            QCOMPARE(find(session.variables(0)->locals, "i")->value, QString::number(pass));
            // Cleared while paused: the third pass runs through.
            if (pass == 1)
                session.set_breakpoints(path, {});
            session.continue_();
        }
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.pauses.size(), 2);
        QCOMPARE(record.output, QString("Go? 3\n"));
    }

#ifdef Q_OS_UNIX
    void stop_while_paused_ends_the_process_group_data()
    {
        interpreter_rows();
    }
    void stop_while_paused_ends_the_process_group()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("import os, time\n"
                                     "pid = os.fork()\n"
                                     "if pid == 0:\n"
                                     "    time.sleep(60)\n"
                                     "    os._exit(0)\n"
                                     "print(pid, flush=True)\n"
                                     "time.sleep(0.1)\n"
                                     "print('after')\n");
        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, {4, 7});
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.pauses.at(0).second, 7);
        // Output and pause are reported by separate signals, so the line with the child's process
        // number is waited for even though the pause has come.
        QVERIFY(QTest::qWaitFor([&] { return record.output.endsWith("\n"); }, TIMEOUT_MS));
        const qint64 child = record.output.trimmed().toLongLong();
        // toLongLong() gives 0 for text that is not a number, so unexpected output is caught
        // before the number is used as a process.
        QVERIFY(child > 0);
        QVERIFY(!process_is_gone(child));

        session.stop();
        QVERIFY(record.wait_for_end());
        // A stop by the user is reported through finished and not as a failure to start.
        QVERIFY(record.failure.isEmpty());
        QVERIFY(!record.output.contains("after"));
        QVERIFY(!session.is_running());
        // The child sleeps for 60 seconds and this wait lasts 30 at the longest, so the child
        // cannot pass the check by simply running to its own end.
        QVERIFY(QTest::qWaitFor([&] { return process_is_gone(child); }, TIMEOUT_MS));
        QCOMPARE(record.pauses.size(), 1);
    }
#endif

    void programs_run_as_they_do_without_the_debugger_data()
    {
        QTest::addColumn<QByteArray>("python");
        QTest::addColumn<QByteArray>("source");
        // A json.py of the program's own beside it, when not empty.
        QTest::addColumn<QByteArray>("json_module");
        QTest::addColumn<QList<int>>("breakpoints");
        QTest::addColumn<QList<int>>("lines");
        // One number serves both the plain run and the session: 3 for sys.exit(3), 1 for
        // sys.exit() with a message and for a syntax error.
        QTest::addColumn<int>("exit_code");
        struct Case
        {
            const char *name;
            const char *source;
            // Python takes a module that is already loaded before it searches folders. If the
            // debugger left the library's json loaded under that name, the program's import would
            // get that one and json.OWN would fail.
            const char *json_module;
            QList<int> breakpoints;
            QList<int> lines;
            int exit_code;
        };
        // The daemon thread sleeps for 60 seconds, twice the timeout, so a run that waited for it
        // would fail. In the fork case the parent waits for the child before it prints, which
        // fixes the order of the two lines.
        const QList<Case> cases = {
            {"sys.exit with a code",
             "import sys\n"
             "print('bye')\n"
             "sys.exit(3)\n",
             "",
             {3},
             {3},
             3},
            {"sys.exit with a message",
             "import sys\n"
             "sys.exit('stopped here')\n",
             "",
             {},
             {},
             1},
            {"a thread runs to its end",
             "import threading\n"
             "results = []\n"
             "def work():\n"
             "    results.append(sum(range(10)))\n"
             "t = threading.Thread(target=work)\n"
             "t.start()\n"
             "t.join()\n"
             "print(results)\n",
             "",
             {8},
             {8},
             0},
            {"a forked child runs on without stopping",
             "import os\n"
             "pid = os.fork()\n"
             "if pid == 0:\n"
             "    print('child', flush=True)\n"
             "    os._exit(0)\n"
             "os.waitpid(pid, 0)\n"
             "print('parent')\n",
             "",
             {4, 7},
             {7},
             0},
            {"a daemon thread is left behind",
             "import threading, time\n"
             "threading.Thread(target=time.sleep, args=(60,), daemon=True).start()\n"
             "print('main done')\n",
             "",
             {},
             {},
             0},
            {"a syntax error is reported as the interpreter does", "print('a'\n", "", {1}, {}, 1},
            {"the program sees itself run as a script",
             "import os, sys\n"
             "print(__name__, sys.argv, __spec__, __package__, __doc__)\n"
             "print(sys.path[0] == os.path.dirname(os.path.realpath(__file__)))\n"
             "print(sorted(globals()), type(__loader__).__name__, __loader__.name)\n",
             "",
             {},
             {},
             0},
            {"the program's own module wins over the library's of that name",
             "import json\n"
             "print(json.OWN)\n",
             "OWN = 'mine'\n",
             {2},
             {2},
             0},
        };
        for (const auto &[pyenv, version] : interpreters()) {
            for (const Case &row : cases) {
#ifndef Q_OS_UNIX
                if (QByteArray(row.source).contains("fork"))
                    continue;
#endif
                // The char pointers are turned into QByteArray because Qt Test checks the values
                // of a row against the column types.
                QTest::newRow(qPrintable(QString("python %1: %2").arg(version, row.name)))
                    << pyenv << QByteArray(row.source) << QByteArray(row.json_module)
                    << row.breakpoints << row.lines << row.exit_code;
            }
        }
    }

    void programs_run_as_they_do_without_the_debugger()
    {
        QFETCH(QByteArray, python);
        QFETCH(QByteArray, source);
        QFETCH(QByteArray, json_module);
        QFETCH(QList<int>, breakpoints);
        QFETCH(QList<int>, lines);
        QFETCH(int, exit_code);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program(source);
        if (!json_module.isEmpty())
            program(json_module, "json.py");

        // The plain run comes first and is held against the expected code, so a case with a wrong
        // assumption about Python shows up before the debugger is involved.
        const PlainRun plain = run_plainly(path, _dir->path());
        QCOMPARE(plain.exit_code, std::optional<int>(exit_code));

        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, breakpoints);
        session.start(path, _dir->path());
        // With no lines listed the loop is skipped, and the program must run straight to its end;
        // the count of pauses is checked after that.
        for (qsizetype pause = 0; pause < lines.size(); ++pause) {
            QVERIFY(record.wait_for_pause(pause));
            QCOMPARE(record.pauses.at(pause).second, lines.at(pause));
            session.continue_();
        }
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.pauses.size(), lines.size());
        QCOMPARE(record.exit_code, std::optional<int>(exit_code));
        // Both runs use the same path and folder, so output that names them, such as sys.argv or
        // the file in an error, must be equal too.
        QCOMPARE(record.output, plain.output);
    }

    void an_uncaught_exception_in_a_thread_pauses_too_data()
    {
        interpreter_rows();
    }
    void an_uncaught_exception_in_a_thread_pauses_too()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("import threading\n"
                                     "def fail(word):\n"
                                     "    raise RuntimeError(word)\n"
                                     "t = threading.Thread(target=fail, args=('in a thread',))\n"
                                     "t.start()\n"
                                     "t.join()\n"
                                     "print('main goes on')\n");
        // The plain run supplies the expected exit code and output, since the text of a thread's
        // traceback depends on the interpreter.
        const PlainRun plain = run_plainly(path, _dir->path());
        DebugSession session;
        Record record(session);
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.exceptions, QStringList({"RuntimeError: in a thread"}));
        QCOMPARE(record.pauses.at(0).second, 3);
        // The frame is taken from selected_frame() and not assumed to be 0, so the check follows
        // the frame the session itself picked for the exception.
        QCOMPARE(session.stack().at(session.selected_frame()).function, QString("fail"));
        QCOMPARE(described(session.variables(session.selected_frame())->locals),
                 QStringList({"word str 'in a thread'"}));
        // After this the thread dies with its traceback and the main thread goes on to its last
        // line, as in the plain run.
        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.exit_code, plain.exit_code);
        QCOMPARE(record.output, plain.output);
    }

    void builtin_breakpoint_stops_at_the_next_line_data()
    {
        interpreter_rows();
    }
    void builtin_breakpoint_stops_at_the_next_line()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("def add(a, b):\n"
                                     "    breakpoint()\n"
                                     "    total = a + b\n"
                                     "    return total\n"
                                     "print(add(1, 2))\n");
        DebugSession session;
        Record record(session);
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.pauses.at(0).second, 3);
        QCOMPARE(session.pause_reason(), QString("step"));
        session.step_over();
        QVERIFY(record.wait_for_pause(1));
        QCOMPARE(record.pauses.at(1).second, 4);
        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.output, QString("3\n"));
    }

#ifdef Q_OS_UNIX
    // Modules are imported through the program's real folder; the stack still names them the
    // way Duvo named them.
    void frames_name_files_as_they_were_given()
    {
        const QString real = QDir(_dir->path()).filePath("real");
        write_file(QDir(real).filePath("main.py"),
                   "import helper\n"
                   "print(helper.double(4))\n");
        write_file(QDir(real).filePath("helper.py"),
                   "def double(n):\n"
                   "    return n * 2\n");
        const QString link = QDir(_dir->path()).filePath("link");
        QVERIFY(QFile::link(real, link));
        const QString main_path = QDir(link).filePath("main.py");
        const QString helper_path = QDir(link).filePath("helper.py");
        DebugSession session;
        Record record(session);
        // Python resolves the link when it sets the import folder, so the helper's code carries
        // its path under "real". The breakpoint, given under "link", has to be matched to that
        // code, and the pause has to name the file under "link" again.
        session.set_breakpoints(helper_path, {2});
        session.start(main_path, link);
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.pauses.at(0), qMakePair(helper_path, 2));
        QCOMPARE(session.stack().at(1).file, main_path);
        session.continue_();
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.output, QString("8\n"));
    }
#endif

    void a_breakpoint_in_a_thread_stops_there_data()
    {
        // Passing true keeps the rows to interpreters that has_monitoring() accepts.
        interpreter_rows(true);
    }
    void a_breakpoint_in_a_thread_stops_there()
    {
        QFETCH(QByteArray, python);
        EnvOverride version("PYENV_VERSION", python);
        const QString path = program("import threading\n"
                                     "def work(n):\n"
                                     "    doubled = n * 2\n"
                                     "    return doubled\n"
                                     "t = threading.Thread(target=work, args=(21,))\n"
                                     "t.start()\n"
                                     "t.join()\n"
                                     "print('joined')\n");
        DebugSession session;
        Record record(session);
        session.set_breakpoints(path, {3});
        session.start(path, _dir->path());
        QVERIFY(record.wait_for_pause(0));
        QCOMPARE(record.pauses.at(0).second, 3);
        QCOMPARE(session.stack().first().function, QString("work"));
        QVERIFY(!session.stack().last().user_code); // the thread starts in the library
        QCOMPARE(described(session.variables(0)->locals), QStringList({"n int 21"}));
        session.step_over();
        QVERIFY(record.wait_for_pause(1));
        QCOMPARE(record.pauses.at(1).second, 4);
        QCOMPARE(described(session.variables(0)->locals),
                 QStringList({"n int 21", "doubled int 42"}));
        // Off the end of the thread's function there is no more code of the program to stop in.
        session.step_over();
        // The step ends with the thread and does not move over to the main thread, which would
        // otherwise pause on its way to the last line.
        QVERIFY(record.wait_for_end());
        QCOMPARE(record.output, QString("joined\n"));
    }

    void a_driver_that_cannot_start_says_why_data()
    {
        // "pyenv" picks a version, while "interpreter" is the body of a shell script put where the
        // project's own Python would be. Left empty, no such script is written.
        QTest::addColumn<QByteArray>("pyenv");
        QTest::addColumn<QByteArray>("interpreter");
        QTest::addColumn<bool>("folder_missing");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("output");
        // Both results of the script have to come through: its exit code 3 inside the reason and
        // its text as ordinary output.
        QTest::newRow("not a Python") << QByteArray() << QByteArray("echo not a python; exit 3\n")
                                      << false << "exit code 3 before the debugger was ready"
                                      << "not a python\n";
        QTest::newRow("a working folder that is gone")
            << QByteArray() << QByteArray() << true << "does not exist"
            << "";
        // The row is added where asking for 3.6 really yields 3.6, because the message names the
        // version of the interpreter that ran.
        if (python_version("3.6") == "3.6")
            QTest::newRow("a Python too old")
                << QByteArray("3.6") << QByteArray() << false
                << "debugging needs Python 3.8 or later; this is Python 3.6"
                << "";
    }

    void a_driver_that_cannot_start_says_why()
    {
        QFETCH(QByteArray, pyenv);
        QFETCH(QByteArray, interpreter);
        QFETCH(bool, folder_missing);
        QFETCH(QString, reason);
        QFETCH(QString, output);
        EnvOverride version("PYENV_VERSION", pyenv);
        const QString path = program("print('never')\n");
        // The "gone" folder is a name inside the temporary folder that is not created. Its row has
        // to leave "interpreter" empty, because write_file() would make the folder on the way to
        // .venv/bin.
        QString folder = _dir->path();
        if (folder_missing)
            folder = QDir(folder).filePath("gone");
        // Run File's choice of interpreter: the project's own virtual environment first.
        if (!interpreter.isEmpty())
            write_file(QDir(folder).filePath(".venv/bin/python"), "#!/bin/sh\n" + interpreter,
                       true);
        DebugSession session;
        Record record(session);
        session.start(path, folder);
        QVERIFY(record.wait_for_end());
        QVERIFY2(record.failure.contains(reason), qPrintable(record.failure));
        QVERIFY(record.failure.startsWith("Could not start"));
        // One event in total: a failed start must not be followed by finished, and no pause may
        // come before it.
        QCOMPARE(record.events, QStringList({"failed"}));
        if (!output.isEmpty())
            QCOMPARE(record.output, output);
        QVERIFY(!record.output.contains("never"));
        QCOMPARE(session.state(), DebugSession::State::Idle);
    }

    void breakpoints_are_kept_per_file()
    {
        DebugSession session;
        // Lines are sorted, duplicates dropped and numbers below 1 left out: 7, 3, 7, 0, -2, 5
        // becomes 3, 5, 7. This happens in the session itself, with no program started.
        session.set_breakpoints("/b.py", {7, 3, 7, 0, -2, 5});
        session.set_breakpoints("/a.py", {1});
        QCOMPARE(session.breakpoints("/b.py"), QList<int>({3, 5, 7}));
        // The files come back sorted by name, although /b.py was set first.
        QCOMPARE(session.breakpoint_files(), QStringList({"/a.py", "/b.py"}));
        session.set_breakpoints("/a.py", {});
        // An empty list removes the file altogether, so breakpoint_files() does not name a file
        // without breakpoints.
        QCOMPARE(session.breakpoint_files(), QStringList({"/b.py"}));
        QVERIFY(session.breakpoints("/a.py").isEmpty());
    }

    void operations_while_idle_do_nothing()
    {
        DebugSession session;
        Record record(session);
        // There is neither a program nor a pause, so frame 0 and reference 1 stand for nothing.
        // The calls must be ignored without a signal and without a change of state.
        session.continue_();
        session.step_over();
        session.step_into();
        session.step_out();
        session.select_frame(0);
        session.expand(1);
        session.stop();
        session.write_input("x\n");
        // A signal could come with a delay, so the event loop gets a moment before the record is
        // checked.
        QTest::qWait(50);
        QVERIFY(record.events.isEmpty());
        QCOMPARE(session.state(), DebugSession::State::Idle);
    }
};

// QTEST_GUILESS_MAIN creates an application object without a display. That is enough here, as
// signals, waits and child processes need just the event loop.
QTEST_GUILESS_MAIN(TestDebugSession)
#include "test_debug_session.moc"
