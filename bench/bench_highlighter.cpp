// Colours a large Python file with PythonHighlighter and with the literal rule table, both in the
// same run, and checks that opening the file in an editor colours every line exactly once.
//
//   bench_highlighter [file.py]

#include "ui/editor/highlighter.h"
#include "ui/editor/highlighter_reference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Used when no argument is given; where it does not exist, main says so and measures nothing.
const char *const DEFAULT_FILE = "/root/.pyenv/versions/3.13.0/lib/python3.13/test/test_typing.py";
const int ROUNDS = 7;

// Adds up the time spent inside highlightBlock and records which lines Qt colours, from what text.
template<typename Base> class MeasuredHighlighter : public Base
{
public:
    using Base::Base;
    // Grows over the life of the object and is not reset, so colour_document makes a new
    // highlighter for each figure.
    qint64 nanoseconds = 0;
    std::vector<QPair<int, QString>> calls;

protected:
    // Only the base class call lies between the clock readings; the recording below stays out of
    // `nanoseconds`, though it does count in the whole-document time.
    void highlightBlock(const QString &text) override
    {
        QElapsedTimer timer;
        timer.start();
        Base::highlightBlock(text);
        nanoseconds += timer.nsecsElapsed();
        // `this->` is needed because the base is a template parameter, so its members are not
        // looked up by bare name.
        calls.emplace_back(this->currentBlock().blockNumber(), text);
    }
};

// The second time is contained in the first: document_ms also holds the construction of the
// highlighter and Qt's own work around each block.
struct Timing
{
    double document_ms;
    double rules_ms;
};

// The text is in place before the highlighter is attached, and rehighlight colours it within the
// call, so no event loop is needed. Document and highlighter are new each time, so no formats
// carry over from an earlier round.
template<typename Highlighter> Timing colour_document(const QString &text)
{
    QTextDocument document;
    document.setPlainText(text);
    QElapsedTimer timer;
    timer.start();
    Highlighter highlighter(&document);
    highlighter.rehighlight();
    const double document_ms = timer.nsecsElapsed() / 1e6;
    return {document_ms, highlighter.nanoseconds / 1e6};
}

template<typename Highlighter> double open_in_editor(const QString &text, const char *name)
{
    QPlainTextEdit editor;
    Highlighter highlighter(editor.document());
    editor.resize(800, 600);
    editor.show();
    QCoreApplication::processEvents();
    // Drops calls made while the empty editor was being shown, so the count below starts with the
    // new text.
    highlighter.calls.clear();

    QElapsedTimer timer;
    timer.start();
    editor.setPlainText(text);
    // Work that Qt has queued, such as painting the shown editor, is done here and belongs to the
    // time.
    QCoreApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;

    // Qt colours the emptied document once before the new text arrives; that call colours no
    // line of the file.
    const QStringList lines = text.split('\n');
    std::vector<int> coloured(lines.size());
    long other_calls = 0;
    for (const auto &[line, line_text] : highlighter.calls) {
        // Number and text must both match. The call on the emptied document has number 0 too, but
        // an empty text, so it differs from a first line that holds something.
        if (line < lines.size() && line_text == lines[line])
            ++coloured[line];
        else
            ++other_calls;
    }
    // Lines missed (0) and lines coloured again (2 or more) both count; the wanted result is 0.
    const long not_once
        = std::count_if(coloured.begin(), coloured.end(), [](int count) { return count != 1; });
    std::printf("opened with the %-10s %lld lines, %zu highlightBlock calls (%ld on the emptied "
                "document), %ld lines not coloured exactly once\n",
                name, qlonglong(lines.size()), highlighter.calls.size(), other_calls, not_once);
    return ms;
}

// Needs at least one value. The seven rounds give index 3, the true middle; an even number would
// give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is built, which picks its platform then. A platform already
    // chosen is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(DEFAULT_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("bench_highlighter: cannot read %s, nothing measured\n", qPrintable(path));
        return 0;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // One more than the newlines, as in open_in_editor's split: "a\nb\n" counts as 3 lines, the
    // last one empty.
    std::printf("colouring %s (%lld lines), median of %d rounds\n", qPrintable(path),
                qlonglong(text.count('\n') + 1), ROUNDS);

    using Ours = MeasuredHighlighter<PythonHighlighter>;
    using Reference = MeasuredHighlighter<ReferencePythonHighlighter>;
    std::vector<double> ours_document, ours_rules, reference_document, reference_rules;
    for (int round = 0; round < ROUNDS; ++round) {
        // Alternating the order keeps caches and allocator state from favouring one side.
        const bool ours_first = round % 2 == 0;
        Timing ours {}, reference {};
        if (ours_first)
            ours = colour_document<Ours>(text);
        // Stands between the two conditional calls, so rounds 0, 2, 4 and 6 run the scanner first
        // and rounds 1, 3 and 5 the rule table.
        reference = colour_document<Reference>(text);
        if (!ours_first)
            ours = colour_document<Ours>(text);
        ours_document.push_back(ours.document_ms);
        ours_rules.push_back(ours.rules_ms);
        reference_document.push_back(reference.document_ms);
        reference_rules.push_back(reference.rules_ms);
    }

    // Each median is taken by itself, so the document and rule figures may come from different
    // rounds.
    const double ours_doc = median(ours_document), ref_doc = median(reference_document);
    const double ours_rule = median(ours_rules), ref_rule = median(reference_rules);
    std::printf("whole document     scanner %9.1f ms   rule table %9.1f ms   %6.1fx faster\n",
                ours_doc, ref_doc, ref_doc / ours_doc);
    std::printf("in highlightBlock  scanner %9.1f ms   rule table %9.1f ms   %6.1fx faster\n",
                ours_rule, ref_rule, ref_rule / ours_rule);

    // Opened once each, not as a median of rounds, so this figure is more open to noise than the
    // two above.
    const double ours_open = open_in_editor<Ours>(text, "scanner:");
    const double ref_open = open_in_editor<Reference>(text, "table:");
    std::printf("open in editor     scanner %9.1f ms   rule table %9.1f ms   %6.1fx faster\n",
                ours_open, ref_open, ref_open / ours_open);
    return 0;
}
