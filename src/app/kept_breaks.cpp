#include "app/kept_breaks.h"

#include <QTextDocument>

namespace {

// The characters that QTextCursor::insertText turns into block breaks, besides "\n" and "\r".
constexpr char16_t TEXT_BEGINNING_OF_FRAME = 0xfdd0;
constexpr char16_t TEXT_END_OF_FRAME = 0xfdd1;

bool becomes_block_break(QChar c)
{
    return c == QChar::ParagraphSeparator || c == TEXT_BEGINNING_OF_FRAME || c == TEXT_END_OF_FRAME;
}

} // namespace

KeptBreaks::KeptBreaks(QTextDocument *document) : QObject(document)
{
    connect(document, &QTextDocument::contentsChange, this, &KeptBreaks::_on_contents_change);
}

void KeptBreaks::remember(QTextDocument *document, const QString &text)
{
    auto *kept = document->findChild<KeptBreaks *>(QString(), Qt::FindDirectChildrenOnly);
    if (kept)
        kept->_breaks.clear();
    // Every character of a plain text is one document position, a break included.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!becomes_block_break(text[i]))
            continue;
        if (!kept)
            kept = new KeptBreaks(document);
        kept->_breaks.append({int(i), text[i]});
    }
}

void KeptBreaks::restore(const QTextDocument *document, QString &text)
{
    const auto *kept = document->findChild<KeptBreaks *>(QString(), Qt::FindDirectChildrenOnly);
    if (!kept)
        return;
    for (const Break &kept_break : kept->_breaks) {
        if (kept_break.position < text.size() && text[kept_break.position] == QLatin1Char('\n'))
            text[kept_break.position] = kept_break.character;
    }
}

void KeptBreaks::_on_contents_change(int position, int removed, int added)
{
    // A break inside the replaced range was deleted (or replaced, also by an undo); a format
    // change would count too, which only turns the character into a line break.
    const int end = position + removed;
    QList<Break> kept;
    kept.reserve(_breaks.size());
    for (Break kept_break : std::as_const(_breaks)) {
        if (kept_break.position >= position && kept_break.position < end)
            continue;
        if (kept_break.position >= end)
            kept_break.position += added - removed;
        kept.append(kept_break);
    }
    _breaks = kept;
}
