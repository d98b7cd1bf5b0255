#pragma once

#include "ui/editor/highlighter.h"

// The rule table walked literally on every line, one regular expression per rule. Slow; it is
// the yardstick that tests and benchmarks hold PythonHighlighter's scanner against.
class ReferencePythonHighlighter : public PythonHighlighter
{
public:
    using PythonHighlighter::PythonHighlighter;

protected:
    void highlightBlock(const QString &text) override { _apply_rules(text); }
};
