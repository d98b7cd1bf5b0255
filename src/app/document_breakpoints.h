#pragma once

#include <QList>
#include <QObject>
#include <QTextCursor>

#include <functional>

class QTextDocument;

// The breakpoints of one document. Each is a cursor at the start of its line, so it moves with
// the line as text is inserted or deleted above it; a line break typed at the start of the line
// takes it down with the line's text, and joining the line to the one above takes it along too.
// Two breakpoints that end up on one line become one.
//
// It lives as a child of the document's session.
class DocumentBreakpoints : public QObject
{
    Q_OBJECT
public:
    DocumentBreakpoints(QTextDocument *document, QObject *parent);

    // 1-based, ascending, each once.
    const QList<int> &lines() const { return _lines; }
    bool contains(int line) const { return _lines.contains(line); }
    void toggle(int line);
    // Lines past the end of the text are dropped.
    void set_lines(const QList<int> &lines);
    // Runs `replace`, which puts a whole new text into the document, and keeps the breakpoints on
    // the same line numbers as far as the new text reaches.
    void keep_through_replacement(const std::function<void()> &replace);

signals:
    void changed();

private:
    void _on_contents_change();
    void _place(const QList<int> &lines);
    // Puts every cursor back at the start of its line, merges cursors that share a line and
    // announces the lines when they differ from the ones announced last.
    void _settle();

    QTextDocument *_document;
    QList<QTextCursor> _cursors;
    QList<int> _lines;
    bool _replacing = false;
    bool _settle_pending = false;
};
