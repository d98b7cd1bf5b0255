#pragma once

#include "analysis/issue_span.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The live check of a Python text: syntax errors (what the interpreter refuses when it runs the
// file, its coding declaration included), misspelt keywords at the start of a statement where no
// name could stand, names close to a common built-in that the file binds nowhere and that would
// fail when their line runs, the problem messages, the ranked completion list and the warnings.
// Pure: the result depends on the text, the cursor's line and whether the text is a package's
// __init__.py only.

namespace analysis {

struct CheckResult
{
    // Syntax spans: 1-based start, end one past (or absent, 0, negative as the parser gives it).
    QList<IssueSpan> syntax_errors;
    // Keyword and name spans: 0-based start, 0-based end one past the last character.
    QList<IssueSpan> keyword_errors;
    QList<IssueSpan> name_errors;
    // False when the interpreter would refuse the text (it does not parse, or its coding
    // declaration is refused): there are syntax spans, keyword spans may stand beside them, and
    // no name is judged. The spans, the messages and the total describe the text all the same.
    bool parsed = false;
    // The completion list for the cursor's line; absent when it is not rebuilt (the text did not
    // parse), so the list shown before stays.
    std::optional<QStringList> suggestions;
    // One message per span, as the problem list shows them, whether the text parsed or not.
    QStringList messages;
    // Warnings: code that runs but is probably wrong (a name no scope defines, an import or a
    // variable never used, ...). Spans as name spans; one message each, in the same order. Only a
    // text that parsed has them, and they never count in total().
    QList<IssueSpan> warnings;
    QStringList warning_messages;

    // The issue total, syntax spans included: always the number of messages.
    int total() const
    {
        return int(syntax_errors.size() + keyword_errors.size() + name_errors.size());
    }
};

// Runs the whole check. `cursor_line` (1-based) picks the definition whose names rank first.
// `in_package`: the text is a package's __init__.py (see Checker::set_in_package).
CheckResult check_text(const QString &text, int cursor_line, bool in_package = false);

// How a Checker reads a changed text.
enum class CheckMode {
    // The text is cut into chunks of whole top-level statements; after an edit only the chunks
    // the edit touched are read again. The results are those of Whole.
    Incremental,
    // Every text is read as one piece: the plain algorithm, kept as the measure of Incremental.
    Whole,
};

// Runs the same check, remembering the last text: asked again for an unchanged text it answers
// at once, and for the same text with another cursor line it only ranks the suggestions again.
class Checker
{
public:
    explicit Checker(CheckMode mode = CheckMode::Incremental);
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    // Valid until the next call.
    const CheckResult &check(const QString &text, int cursor_line);
    // The check of the last text again, for `cursor_line`; for callers that know the text did
    // not change and want to skip reading it. Before any text, the check of the empty text.
    const CheckResult &check_again(int cursor_line);
    // The result of the last call (an empty result before the first).
    const CheckResult &last_result() const;
    // Whether the text is a package's __init__.py, which has `__path__` and may name its
    // submodules in `__all__`. False at first.
    void set_in_package(bool in_package);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace analysis
