// The program as a user runs it, built the way main() builds it, with a user who never stops
// typing: the soak test starts it again and again and kills it at random moments.
//
// Arguments: SEED FILE. HOME is the folder the test prepared; FILE is the project file the
// remembered project opens. Start-up recovery runs as usual, every recovery question is answered
// Yes. The two texts typed into are FILE's tab (doc 0) and an untitled tab (doc 1). The autosave
// timer keeps its own connection; only its interval is shortened.
//
// Everything the test needs to judge the store after a kill goes to standard output as lines,
// each written by one system call, so a line is either there whole or not at all:
//   question TEXT          a question the start asked (TEXT percent-encoded)
//   dialog TEXT            any other dialog (answered with its cancel button)
//   doc D MODIFIED SHA1    a text after the start: doc number, 0/1, SHA-1 of its UTF-8 bytes
//   ready                  typing starts
//   tick SHA1|- SHA1|-     an autosave tick begins; the hash of each modified text, or "-"
//   ticked                 the tick's snapshots are written
//   save SHA1              doc 0 is being saved with this text
//   saved / unsaved        the save ended, written or not

#include "app/dialogs.h"
#include "app/document_session.h"
#include "app/startup_recovery.h"
#include "core/version.h"
#include "ui/editor/editor.h"
#include "ui/window/document_tabs.h"
#include "ui/window/main_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The same names as main(), so the settings land where the program's own do.
const char ORGANIZATION_NAME[] = "Duvo";
const char APPLICATION_NAME[] = "Duvo";

// Ticks come often enough that kills land in snapshot writes, yet leave time to type between
// them.
constexpr int TICK_MS = 40;
// The pause between two of the user's actions, at most.
constexpr int MAX_PAUSE_MS = 6;
// One action in SAVE_ONE_IN saves doc 0; of the rest, one in PASTE_ONE_IN pastes, and one in
// UNTITLED_ONE_IN goes to the untitled text.
constexpr int SAVE_ONE_IN = 40;
constexpr int PASTE_ONE_IN = 12;
constexpr int UNTITLED_ONE_IN = 3;
constexpr int MAX_TYPED = 6;
// What the user types: code, line breaks and tabs (which the editor indents), and letters beyond
// ASCII; pastes add text a keyboard does not make.
const QString TYPED_CHARACTERS = QStringLiteral("abcdefxyz_0123 =()[]:,.'\"#\t\n\u00e9\u00fc\u00df"
                                                "\u20ac\u6f22\u5b57");
const QString PASTES[] = {
    QStringLiteral("\nsmile = '\U0001F600'\n"),
    QStringLiteral("line\u2028separator  \n\n"),
    QStringLiteral("    nbsp\u00a0and tab\there\n"),
    QStringLiteral("def pasted(x):\n    return x * 2\n"),
};

void journal(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    // A pipe takes a line this short in one piece.
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::_Exit(4);
}

QByteArray text_hash(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
}

// Yes to every recovery question, the cancel button to anything else; each one is written down.
class RestoringDialogs : public QtDialogs
{
public:
    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton) override
    {
        const bool recovery
            = text.startsWith(recovery_question(QString(), false).section(':', 0, 0));
        journal((recovery ? "question " : "dialog ") + QUrl::toPercentEncoding(text));
        if (recovery)
            return QMessageBox::Yes;
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
    }
    QMessageBox::StandardButton warning(QWidget *, const QString &, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        return other("warning", text);
    }
    QMessageBox::StandardButton critical(QWidget *, const QString &, const QString &text,
                                         QMessageBox::StandardButtons) override
    {
        return other("critical", text);
    }
    QMessageBox::StandardButton information(QWidget *, const QString &, const QString &text,
                                            QMessageBox::StandardButtons) override
    {
        return other("information", text);
    }
    QString getText(QWidget *, const QString &, const QString &label, const QString &,
                    bool *ok) override
    {
        other("getText", label);
        if (ok)
            *ok = false;
        return QString();
    }
    QString getOpenFileName(QWidget *, const QString &caption, const QString &,
                            const QString &) override
    {
        other("getOpenFileName", caption);
        return QString();
    }
    QString getSaveFileName(QWidget *, const QString &caption, const QString &,
                            const QString &) override
    {
        other("getSaveFileName", caption);
        return QString();
    }
    QString getExistingDirectory(QWidget *, const QString &caption, const QString &) override
    {
        other("getExistingDirectory", caption);
        return QString();
    }

private:
    static QMessageBox::StandardButton other(const char *kind, const QString &text)
    {
        journal(QByteArray("dialog ") + kind + ' ' + QUrl::toPercentEncoding(text));
        return QMessageBox::Cancel;
    }
};

// Sees each tick of the autosave timer before the window's own handler does.
class TickWatch : public QObject
{
public:
    explicit TickWatch(const QList<DocumentSession *> &docs) : _docs(docs) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            QByteArray line = "tick";
            for (const DocumentSession *doc : _docs)
                line += ' ' + (doc->is_modified() ? text_hash(doc->exact_text()) : "-");
            journal(line);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<DocumentSession *> _docs;
};

class User
{
public:
    User(MainWindow &window, const QList<DocumentSession *> &docs, quint32 seed)
        : _window(window), _docs(docs), _random(seed)
    { }

    void act()
    {
        if (_random.bounded(SAVE_ONE_IN) == 0) {
            save();
            return;
        }
        const int doc = _random.bounded(UNTITLED_ONE_IN) == 0 ? 1 : 0;
        CodeEditor *editor = show(doc);
        QTextCursor cursor = editor->textCursor();
        // Somewhere in the text, at the end of a line, as a user would.
        cursor.setPosition(editor->document()
                               ->findBlockByNumber(_random.bounded(editor->blockCount()))
                               .position());
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
        if (_random.bounded(PASTE_ONE_IN) == 0) {
            editor->insertPlainText(PASTES[_random.bounded(int(std::size(PASTES)))]);
            return;
        }
        for (int i = 1 + _random.bounded(MAX_TYPED); i > 0; --i)
            type(editor, TYPED_CHARACTERS[_random.bounded(int(TYPED_CHARACTERS.size()))]);
    }

    int pause_ms() { return _random.bounded(MAX_PAUSE_MS + 1); }

private:
    // A key the editor sees as the keyboard would send it; a letter beyond ASCII arrives as an
    // input method or a dead key delivers it, as text without a key code.
    static void type(CodeEditor *editor, QChar character)
    {
        if (character == u'\n') {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (character == u'\t') {
            QTest::keyClick(editor, Qt::Key_Tab);
        } else if (character.unicode() < 0x80) {
            QTest::keyClick(editor, char(character.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }

    CodeEditor *show(int doc)
    {
        const int index = _window.tabs()->index_of(_docs[doc]);
        _window.tabs()->set_current_index(index);
        return _window.tabs()->editor(index);
    }

    void save()
    {
        show(0);
        journal("save " + text_hash(_docs[0]->exact_text()));
        journal(_window.save_file() ? "saved" : "unsaved");
    }

    MainWindow &_window;
    QList<DocumentSession *> _docs;
    QRandomGenerator _random;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(ORGANIZATION_NAME);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setApplicationVersion(duvo_version());
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: soak_child SEED FILE\n");
        return 2;
    }
    const quint32 seed = QByteArray(argv[1]).toUInt();
    const QString file = QString::fromLocal8Bit(argv[2]);
    app.setStyleSheet(DARK_STYLESHEET);
    Dialogs::install(std::make_unique<RestoringDialogs>());

    MainWindow window;
    window.show();
    if (window.tabs()->index_of_path(file) < 0 && !window.open_file(file))
        return 3;
    DocumentSession *untitled = nullptr;
    for (DocumentSession *session : window.tabs()->sessions()) {
        if (!session->path())
            untitled = session;
    }
    if (!untitled)
        untitled = window.open_text(std::nullopt, QString(), false);
    const QList<DocumentSession *> docs {window.tabs()->session(window.tabs()->index_of_path(file)),
                                         untitled};
    for (int doc = 0; doc < docs.size(); ++doc) {
        journal(QByteArray("doc ") + QByteArray::number(doc) + ' '
                + (docs[doc]->is_modified() ? '1' : '0') + ' '
                + text_hash(docs[doc]->exact_text()));
    }

    TickWatch watch(docs);
    window.autosave_timer()->installEventFilter(&watch);
    // After the window's own connection, so it runs once the tick's snapshots are written.
    QObject::connect(window.autosave_timer(), &QTimer::timeout, &app, [] { journal("ticked"); });
    window.autosave_timer()->setInterval(TICK_MS);

    User user(window, docs, seed);
    QTimer typing;
    typing.setSingleShot(true);
    QObject::connect(&typing, &QTimer::timeout, &app, [&] {
        user.act();
        typing.start(user.pause_ms());
    });
    typing.start(0);
    journal("ready");
    return app.exec();
}
