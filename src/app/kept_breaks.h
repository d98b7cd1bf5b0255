#pragma once

#include <QList>
#include <QObject>

class QTextDocument;

// A QTextDocument holds U+2029, U+FDD0 and U+FDD1 only as block breaks, so a file holding one of
// them (a paragraph separator inside a string literal, say) would come back from the editor
// with a line break in its place. KeptBreaks remembers which breaks stood for such a character
// and follows them through every later edit; a break that is deleted is forgotten, and breaks
// the user types are plain line breaks.
//
// It lives as a child of the document, created only for texts that need it.
class KeptBreaks : public QObject
{
    Q_OBJECT
public:
    // Call right after `text` became the document's whole content.
    static void remember(QTextDocument *document, const QString &text);
    // Puts the remembered characters back into `text`, the document's text with "\n" for every
    // block break.
    static void restore(const QTextDocument *document, QString &text);

private:
    explicit KeptBreaks(QTextDocument *document);
    void _on_contents_change(int position, int removed, int added);

    struct Break
    {
        int position;
        QChar character;
    };
    QList<Break> _breaks; // ascending positions
};
