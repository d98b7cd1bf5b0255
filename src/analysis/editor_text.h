#pragma once

#include <QString>

namespace analysis {

// The text an editor holds once `plain` was put into it, as its exact text reads back: every
// line break the document knows (CR LF, a lone CR, U+2029 and the frame marks U+FDD0 and U+FDD1)
// ends a block and reads back as LF; no-break spaces and U+2028 stay. Tools that check a file
// outside the window start from this text, so their lines are the editor's lines.
QString editor_text(const QString &plain);

} // namespace analysis
