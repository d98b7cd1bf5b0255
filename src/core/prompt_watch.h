#pragma once

#include <QString>
#include <QStringView>

// Watches a running program's output for a prompt: the unfinished last line, without the white
// space around it, ending in ":", "?" or ">". It asks for the answer area once per prompt: more
// blanks after the same prompt, or output that leaves it unchanged, ask nothing new; after an
// answer the same prompt asks again.
class PromptWatch
{
public:
    // Only the end of the unfinished line is kept: a flood without line breaks would otherwise
    // make it as long as the flood. A prompt is never that long.
    static constexpr qsizetype MAX_TAIL = 4096;

    // Forgets the line and the prompt (a new run, the end of a run).
    void reset();
    // Takes a chunk of output; true when it ends in a new prompt, so the answer area should open.
    bool add_output(QStringView chunk);
    // The answer was sent: the same prompt asked again opens the area again.
    void answered();

    // The unfinished last line (its last MAX_TAIL characters) and the prompt last asked for.
    const QString &tail() const { return _tail; }
    const QString &active_prompt() const { return _active_prompt; }

private:
    QString _tail;
    QString _active_prompt;
};
