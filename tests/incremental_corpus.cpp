// The incremental live check against the whole-text check over every file of the interpreter's
// library: each file is checked, then edited a few ways (many edits break it), and after each
// edit the checker that read only the changed chunks must give what a fresh whole-text check
// gives. Needs the library of CPython 3.13; skipped without it.

#include "analysis/check.h"
#include "core/file_manager.h"
#include "support/python313.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <random>

namespace {

constexpr int EDITS_PER_FILE = 4;
constexpr int REPORTED_DIFFERENCES = 10;

QString spans(const QList<IssueSpan> &list)
{
    QStringList parts;
    for (const IssueSpan &span : list)
        parts.append(QStringLiteral("%1:%2-%3")
                         .arg(span.line)
                         .arg(span.start)
                         .arg(span.end ? QString::number(*span.end) : QStringLiteral("none")));
    return parts.join(' ');
}

// What differs between two results, empty when nothing does.
QString difference(const analysis::CheckResult &a, const analysis::CheckResult &b)
{
    if (a.syntax_errors != b.syntax_errors)
        return "syntax " + spans(a.syntax_errors) + " / " + spans(b.syntax_errors);
    if (a.keyword_errors != b.keyword_errors)
        return "keyword " + spans(a.keyword_errors) + " / " + spans(b.keyword_errors);
    if (a.name_errors != b.name_errors)
        return "name " + spans(a.name_errors) + " / " + spans(b.name_errors);
    if (a.parsed != b.parsed)
        return QStringLiteral("parsed %1 / %2").arg(a.parsed).arg(b.parsed);
    if (a.messages != b.messages)
        return "messages " + a.messages.join(" | ") + " / " + b.messages.join(" | ");
    if (a.suggestions != b.suggestions)
        return QStringLiteral("suggestions");
    if (a.warnings != b.warnings)
        return "warnings " + spans(a.warnings) + " / " + spans(b.warnings);
    if (a.warning_messages != b.warning_messages)
        return "warning messages " + a.warning_messages.join(" | ") + " / "
            + b.warning_messages.join(" | ");
    return QString();
}

// One edit of the kinds that change how a text cuts into statements.
QString edited(const QString &text, std::mt19937 &random)
{
    if (text.isEmpty())
        return QStringLiteral("x");
    const auto at = [&](qsizetype size) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, size - 1)(random));
    };
    const qsizetype pos = at(text.size());
    const qsizetype line_start = text.lastIndexOf(u'\n', pos - 1) + 1;
    static const QString inserts[]
        = {"(",       ")",         "\"\"\"", "'",  "#", "\\\n",       "@dec\n",
           "else:\n", "except:\n", "    ",   "\n", ":", "match x:\n", "print x\n"};
    switch (at(6)) {
    case 0: // a character deleted
        return QString(text).remove(pos, 1);
    case 1: // a character doubled
        return QString(text).insert(pos, text[pos]);
    case 2: // something typed where the line begins
        return QString(text).insert(line_start, inserts[at(std::size(inserts))]);
    case 3: // something typed anywhere
        return QString(text).insert(pos, inserts[at(std::size(inserts))]);
    case 4: { // a line's indentation taken away
        qsizetype end = line_start;
        while (end < text.size() && text[end] == u' ')
            ++end;
        return QString(text).remove(line_start, end - line_start);
    }
    default: // a stretch of lines deleted
        return QString(text).remove(line_start,
                                    std::min<qsizetype>(at(2000), text.size() - line_start));
    }
}

} // namespace

class TestIncrementalCorpus : public QObject
{
    Q_OBJECT

private slots:
    void incremental_equals_whole_on_the_library()
    {
        const std::optional<Python313> python = find_python313();
        if (!python)
            QSKIP("the library of CPython 3.13 is not on this machine");
        const QString library = python->library;
        QStringList files;
        QDirIterator it(library, {"*.py"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();

        std::mt19937 random(20261221);
        int checked = 0;
        int differences = 0;
        QStringList reported;
        for (const QString &file : files) {
            const std::optional<QString> read = read_file(file);
            if (!read)
                continue;
            const QString text = *read;
            analysis::Checker incremental;
            const int cursor_line = 1 + int(random() % 80);
            incremental.check(text, cursor_line);
            QString current = text;
            for (int edit = 0; edit <= EDITS_PER_FILE; ++edit) {
                // The last step goes back to the file as it was.
                current = edit < EDITS_PER_FILE ? edited(current, random) : text;
                analysis::Checker whole(analysis::CheckMode::Whole);
                const QString found = difference(incremental.check(current, cursor_line),
                                                 whole.check(current, cursor_line));
                ++checked;
                if (!found.isEmpty()) {
                    ++differences;
                    if (reported.size() < REPORTED_DIFFERENCES)
                        reported.append(QStringLiteral("%1, edit %2: %3")
                                            .arg(file)
                                            .arg(edit)
                                            .arg(found.left(400)));
                }
            }
        }
        qInfo("%d files, %d checks after edits; %d differ", int(files.size()), checked,
              differences);
        QVERIFY2(differences == 0, qPrintable(reported.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestIncrementalCorpus)
#include "incremental_corpus.moc"
