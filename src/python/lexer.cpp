/*
 * Turns Python source text into tokens, one per call of next, by the rules of CPython's tokenizer.
 * The text is copied into one UTF-16 buffer that underflow opens line by line; the readers take
 * units from it and give back what they read too far. A stack of modes decides who reads:
 * get_normal handles code, get_fstring the literal parts of an f-string, and each switches the
 * mode's kind at a brace so that the other continues. A failure stays in _done and turns later
 * calls into error tokens. _extra_tokens selects the variant that also yields comments and NL
 * tokens.
 */
#include "python/lexer.h"

#include "python/unicode_tables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace python::detail {

namespace {

constexpr int END = -1; // what nextc returns at the end of the text or after a failure
// Indentation is measured twice, with tabs reaching to multiples of 8 and with tabs counting as 1.
// Two lines whose order depends on the tab width then disagree in one of the measures: a tab gives
// 8 and 1, eight spaces give 8 and 8.
constexpr int TAB_SIZE = 8;
constexpr int ALT_TAB_SIZE = 1;
constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

// Takes an int rather than a character so that END (-1) can be passed and simply fails the test.
bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_xdigit(int c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// ASCII letters, digits and '_' (bit 1: may continue a name, bit 2: may also start one).
constexpr auto NAME_CHARS = [] {
    std::array<unsigned char, 128> table {};
    for (int c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = 3;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[size_t(c)] = 3;
    // Digits get bit 1 alone, so they may continue a name but not start one; the letters and '_'
    // carry both bits.
    for (int c = '0'; c <= '9'; ++c)
        table[size_t(c)] = 1;
    table['_'] = 3;
    return table;
}();

// Units from 128 up are accepted here without a look at the Unicode tables; verify_identifier
// checks them once the whole name has been read. The c >= 0 test keeps END from indexing the
// table.
bool is_potential_identifier_start(int c)
{
    return c >= 128 || (c >= 0 && (NAME_CHARS[size_t(c)] & 2));
}

bool is_potential_identifier_char(int c)
{
    return c >= 128 || (c >= 0 && (NAME_CHARS[size_t(c)] & 1));
}

int to_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Maps a single unit to its operator. Anything not listed comes back as plain OP, so a printable
// character such as '?' or '$' still yields a token.
Tok one_char(int c)
{
    switch (c) {
    case '!':
        return Tok::EXCLAMATION;
    case '%':
        return Tok::PERCENT;
    case '&':
        return Tok::AMPER;
    case '(':
        return Tok::LPAR;
    case ')':
        return Tok::RPAR;
    case '*':
        return Tok::STAR;
    case '+':
        return Tok::PLUS;
    case ',':
        return Tok::COMMA;
    case '-':
        return Tok::MINUS;
    case '.':
        return Tok::DOT;
    case '/':
        return Tok::SLASH;
    case ':':
        return Tok::COLON;
    case ';':
        return Tok::SEMI;
    case '<':
        return Tok::LESS;
    case '=':
        return Tok::EQUAL;
    case '>':
        return Tok::GREATER;
    case '@':
        return Tok::AT;
    case '[':
        return Tok::LSQB;
    case ']':
        return Tok::RSQB;
    case '^':
        return Tok::CIRCUMFLEX;
    case '{':
        return Tok::LBRACE;
    case '|':
        return Tok::VBAR;
    case '}':
        return Tok::RBRACE;
    case '~':
        return Tok::TILDE;
    }
    return Tok::OP;
}

// OP means that the two units form no operator, and get_normal then gives the second one back.
// Both "!=" and "<>" map to NOTEQUAL, so a caller that must tell them apart has to look at the
// token's text.
Tok two_chars(int c1, int c2)
{
    switch (c1) {
    case '!':
        return c2 == '=' ? Tok::NOTEQUAL : Tok::OP;
    case '%':
        return c2 == '=' ? Tok::PERCENTEQUAL : Tok::OP;
    case '&':
        return c2 == '=' ? Tok::AMPEREQUAL : Tok::OP;
    case '*':
        if (c2 == '*')
            return Tok::DOUBLESTAR;
        return c2 == '=' ? Tok::STAREQUAL : Tok::OP;
    case '+':
        return c2 == '=' ? Tok::PLUSEQUAL : Tok::OP;
    case '-':
        if (c2 == '=')
            return Tok::MINEQUAL;
        return c2 == '>' ? Tok::RARROW : Tok::OP;
    case '/':
        if (c2 == '/')
            return Tok::DOUBLESLASH;
        return c2 == '=' ? Tok::SLASHEQUAL : Tok::OP;
    case ':':
        return c2 == '=' ? Tok::COLONEQUAL : Tok::OP;
    case '<':
        if (c2 == '<')
            return Tok::LEFTSHIFT;
        if (c2 == '=')
            return Tok::LESSEQUAL;
        return c2 == '>' ? Tok::NOTEQUAL : Tok::OP;
    case '=':
        return c2 == '=' ? Tok::EQEQUAL : Tok::OP;
    case '>':
        if (c2 == '=')
            return Tok::GREATEREQUAL;
        return c2 == '>' ? Tok::RIGHTSHIFT : Tok::OP;
    case '@':
        return c2 == '=' ? Tok::ATEQUAL : Tok::OP;
    case '^':
        return c2 == '=' ? Tok::CIRCUMFLEXEQUAL : Tok::OP;
    case '|':
        return c2 == '=' ? Tok::VBAREQUAL : Tok::OP;
    }
    return Tok::OP;
}

// Asked after two_chars has found an operator, to see whether a third unit extends it: "**"
// followed by '=' becomes DOUBLESTAREQUAL, while "**" followed by 'a' gives OP and leaves the
// shorter operator standing.
Tok three_chars(int c1, int c2, int c3)
{
    if (c3 != '=') {
        if (c1 == '.' && c2 == '.' && c3 == '.')
            return Tok::ELLIPSIS;
        return Tok::OP;
    }
    if (c1 == '*' && c2 == '*')
        return Tok::DOUBLESTAREQUAL;
    if (c1 == '/' && c2 == '/')
        return Tok::DOUBLESLASHEQUAL;
    if (c1 == '<' && c2 == '<')
        return Tok::LEFTSHIFTEQUAL;
    if (c1 == '>' && c2 == '>')
        return Tok::RIGHTSHIFTEQUAL;
    return Tok::OP;
}

// These tokens can span several lines, so make takes their starting line and column from the
// values saved when the literal began, not from the current line.
bool is_string_literal(Tok type)
{
    return type == Tok::STRING || type == Tok::FSTRING_MIDDLE;
}

// Pads to at least four digits and lets longer values grow: 0xA0 gives "00A0", 0x1F600 gives
// "1F600".
QString hex_code(char32_t c)
{
    return QString::asprintf("%04X", unsigned(c));
}

} // namespace

// Finds the keyword by its first letter and then by full comparison. The context-dependent words
// "match", "case", "type" and "_" are reported too, so whoever uses the result has to decide
// whether they act as keywords at that place.
Kw keyword_of(const char16_t *s, int n)
{
    // The name is not zero-terminated, so n bounds the loop. A shorter word fails at its own
    // terminating zero ("as" against the name "assert"), a longer one at the final check ("assert"
    // against the name "as").
    auto is = [&](const char *word) {
        for (int i = 0; i < n; ++i) {
            if (s[i] != char16_t(word[i]))
                return false;
        }
        return word[n] == 0;
    };
    // The longest words below, "continue" and "nonlocal", have eight letters, and all of them
    // start with an ASCII character, so other names leave before any comparison.
    if (n < 1 || n > 8 || s[0] >= 128)
        return Kw::None_;
    switch (s[0]) {
    case 'F':
        return is("False") ? Kw::False : Kw::None_;
    case 'N':
        return is("None") ? Kw::None : Kw::None_;
    case 'T':
        return is("True") ? Kw::True : Kw::None_;
    case '_':
        return n == 1 ? Kw::Underscore : Kw::None_;
    case 'a':
        if (is("and"))
            return Kw::And;
        if (is("as"))
            return Kw::As;
        if (is("assert"))
            return Kw::Assert;
        if (is("async"))
            return Kw::Async;
        return is("await") ? Kw::Await : Kw::None_;
    case 'b':
        return is("break") ? Kw::Break : Kw::None_;
    case 'c':
        if (is("class"))
            return Kw::Class;
        if (is("continue"))
            return Kw::Continue;
        return is("case") ? Kw::Case : Kw::None_;
    case 'd':
        if (is("def"))
            return Kw::Def;
        return is("del") ? Kw::Del : Kw::None_;
    case 'e':
        if (is("elif"))
            return Kw::Elif;
        if (is("else"))
            return Kw::Else;
        return is("except") ? Kw::Except : Kw::None_;
    case 'f':
        if (is("finally"))
            return Kw::Finally;
        if (is("for"))
            return Kw::For;
        return is("from") ? Kw::From : Kw::None_;
    case 'g':
        return is("global") ? Kw::Global : Kw::None_;
    case 'i':
        if (is("if"))
            return Kw::If;
        if (is("import"))
            return Kw::Import;
        if (is("in"))
            return Kw::In;
        return is("is") ? Kw::Is : Kw::None_;
    case 'l':
        return is("lambda") ? Kw::Lambda : Kw::None_;
    case 'm':
        return is("match") ? Kw::Match : Kw::None_;
    case 'n':
        if (is("nonlocal"))
            return Kw::Nonlocal;
        return is("not") ? Kw::Not : Kw::None_;
    case 'o':
        return is("or") ? Kw::Or : Kw::None_;
    case 'p':
        return is("pass") ? Kw::Pass : Kw::None_;
    case 'r':
        if (is("raise"))
            return Kw::Raise;
        return is("return") ? Kw::Return : Kw::None_;
    case 't':
        if (is("try"))
            return Kw::Try;
        return is("type") ? Kw::Type : Kw::None_;
    case 'w':
        if (is("while"))
            return Kw::While;
        return is("with") ? Kw::With : Kw::None_;
    case 'y':
        return is("yield") ? Kw::Yield : Kw::None_;
    }
    return Kw::None_;
}

// Copies the text and makes sure that a non-empty buffer ends in a line break, so the last line
// ends like the others; _implicit_newline records that the break was added. An empty text stays
// empty and gets no break.
Lexer::Lexer(const QString &text, bool extra_tokens) : _extra_tokens(extra_tokens)
{
    _buf.reserve(size_t(text.size()) + 1);
    _buf.append(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    if (!_buf.empty() && _buf.back() != u'\n') {
        _buf.push_back(u'\n');
        _implicit_newline = true;
    }
    _length = int(_buf.size());
    _modes[0].curly_bracket_expr_start_depth = 0;
    // Qt's search for one character runs over many units at once.
    _first_null = int(QStringView(_buf.data(), _length).indexOf(QChar(0)));
}

// Opens the next line: afterwards _cur stands at its first unit to read and _inp just past its
// line break. Returns false at the end of the text or when the line holds a null, with _done
// saying which.
bool Lexer::underflow()
{
    // The module's tokenizer reads line by line into a buffer it resets only between tokens;
    // the parser's reads from the whole string and starts its buffer at every line.
    if (!_extra_tokens || (_start < 0 && !inside_fstring()))
        _buf_start = _inp;
    if (_inp >= _length) {
        _done = Done::Eof;
        return false;
    }
    // Columns are counted from _line_start, so it has to move together with _lineno.
    _line_start = _inp;
    _cur = _inp;
    const qsizetype line_break = QStringView(_buf.data() + _inp, _length - _inp).indexOf(u'\n');
    _inp = line_break < 0 ? _length : _inp + int(line_break) + 1;
    ++_lineno;
    // The line with the first null is refused as a whole, after the tokens of earlier lines have
    // been handed out. _cur still stands at the line's start when the error is recorded, so the
    // offset is 0; moving it to _inp afterwards leaves nothing of the line to read.
    if (_first_null >= 0 && _first_null < _inp) {
        syntax_error(QStringLiteral("source code cannot contain null bytes"));
        _cur = _inp;
        return false;
    }
    if (_lineno == 1 && _buf[0] == BYTE_ORDER_MARK) {
        // The interpreter drops the mark when it reads source bytes; the editor's line keeps it,
        // so columns still count it.
        ++_cur;
    }
    return true;
}

// Returns the next unit, opening a new line when the current one is used up. The loop comes round
// after a successful underflow to read from the new line.
int Lexer::nextc_slow()
{
    for (;;) {
        if (_cur != _inp)
            return _buf[size_t(_cur++)];
        // The end state is sticky: once _done is anything but Ok no further line is opened, so
        // asking again after the end keeps returning END.
        if (_done != Done::Ok)
            return END;
        if (!underflow()) {
            _cur = _inp;
            return END;
        }
    }
}

// Called after a backslash has been read. Accepts "\n" or "\r\n" and returns the first unit of the
// next line, which is given back and so still unread. Otherwise returns -1 with _done set:
// LineCont when something else follows the backslash, Eof when there is no next line.
int Lexer::continuation_line()
{
    int c = nextc();
    if (c == '\r')
        c = nextc();
    if (c != '\n') {
        _done = Done::LineCont;
        return -1;
    }
    c = nextc();
    if (c == END) {
        _done = Done::Eof;
        _cur = _inp;
        return -1;
    }
    backup(c);
    return c;
}

// Tells whether the coming text is exactly the rest of a word, and consumes nothing in either
// case. For "1and x" the caller holds 'a' and passes "nd"; after 'n' and 'd' the blank ends the
// word, so the result is true. For "1andy" the 'y' makes it false.
bool Lexer::lookahead(const char *test)
{
    const char *s = test;
    int result = 0;
    for (;;) {
        int c = nextc();
        if (*s == 0) {
            result = !is_potential_identifier_char(c);
        } else if (c == *s) {
            s++;
            continue;
        }
        backup(c);
        // Units must go back in the reverse of the order in which they were read, hence the walk
        // from s down to the beginning of test.
        while (s != test)
            backup(*--s);
        return result;
    }
}

// Reads the rest of a run of digits whose first digit is already consumed, allowing a single '_'
// between digits. Returns the unit after the run, which is consumed too, so the caller must use it
// or give it back. Returns 0 after recording an error; 0 cannot be a real unit, because underflow
// refuses lines with nulls. "1_000j" returns 'j', and "1__0" fails at the second '_'.
int Lexer::decimal_tail()
{
    int c;
    for (;;) {
        do {
            c = nextc();
        } while (is_digit(c));
        if (c != '_')
            break;
        c = nextc();
        if (!is_digit(c)) {
            backup(c);
            syntax_error(QStringLiteral("invalid decimal literal"));
            return 0;
        }
    }
    return c;
}

// Checks c, the unit already read after a number, and returns false once an error is recorded. On
// success c is still consumed and the caller gives it back.
bool Lexer::verify_end_of_number(int c, const char *kind)
{
    if (_extra_tokens) {
        // A letter right after a number may be refused by the parser's mode.
        if (c >= 0 && c < 128 && is_potential_identifier_char(c))
            _parser_alike = false;
        return true;
    }
    // A keyword right after a number is only warned about by the interpreter (for now); any
    // other letter is an error.
    bool r = false;
    // Each branch tries a keyword that may follow an operand, so "1if x else 2" splits into the
    // number 1 and the name "if". After 'i' the second letter alone decides, without the check for
    // the word's end that lookahead makes.
    if (c == 'a') {
        r = lookahead("nd");
    } else if (c == 'e') {
        r = lookahead("lse");
    } else if (c == 'f') {
        r = lookahead("or");
    } else if (c == 'i') {
        int c2 = nextc();
        if (c2 == 'f' || c2 == 'n' || c2 == 's')
            r = true;
        backup(c2);
    } else if (c == 'o') {
        r = lookahead("r");
    } else if (c == 'n') {
        r = lookahead("ot");
    }
    if (r)
        return true;
    // A unit from 128 up is not refused here; it begins the next token, where verify_identifier
    // judges it.
    if (c >= 0 && c < 128 && is_potential_identifier_char(c)) {
        // Giving the letter back first makes the error offset end at the number: for "1x" at the
        // start of a line it is 1.
        backup(c);
        syntax_error(QStringLiteral("invalid %1 literal").arg(QLatin1String(kind)));
        return false;
    }
    return true;
}

// Checks the text from _start to _cur against the Unicode identifier tables; called for names with
// at least one unit from 128 up. The variant with extra tokens accepts such a name unchecked and
// notes that the parser may not agree.
bool Lexer::verify_identifier()
{
    if (_extra_tokens) {
        _parser_alike = false;
        return true;
    }
    const char16_t *s = _buf.data();
    int i = _start;
    bool first = true;
    while (i < _cur) {
        char32_t c = s[i];
        int width = 1;
        // The buffer holds UTF-16, so a character above U+FFFF takes two units and must be joined
        // before the table lookup. A lone surrogate stays as it is and is reported below as
        // non-printable.
        if (QChar::isHighSurrogate(c) && i + 1 < _cur && QChar::isLowSurrogate(s[i + 1])) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            width = 2;
        }
        // The first character has to satisfy the stricter start table, the later ones the continue
        // table.
        bool ok = first ? unicode::is_identifier_start(c) : unicode::is_identifier_continue(c);
        if (!ok) {
            // The error points just past the offending character.
            if (i + width < _cur)
                _cur = i + width;
            if (c >= 0xD800 && c <= 0xDFFF) {
                syntax_error(
                    QStringLiteral("invalid non-printable character U+%1").arg(hex_code(c)));
            } else if (unicode::is_printable(c)) {
                syntax_error(QStringLiteral("invalid character '%1' (U+%2)")
                                 .arg(QString::fromUcs4(&c, 1), hex_code(c)));
            } else {
                syntax_error(
                    QStringLiteral("invalid non-printable character U+%1").arg(hex_code(c)));
            }
            return false;
        }
        first = false;
        i += width;
    }
    return true;
}

// Records an error at the reading position, so callers move _cur to the wanted column before
// calling. The returned ERRORTOKEN can be passed straight to make.
Tok Lexer::syntax_error(const QString &message)
{
    return syntax_error_range(message, -1, -1);
}

// An offset of -1 stands for the reading position, and an end of -1 for the start, which makes the
// range a point. Both offsets are taken to lie on the current line.
Tok Lexer::syntax_error_range(const QString &message, int col_offset, int end_col_offset)
{
    // The first error wins: a second report while unwinding leaves the original message and
    // position alone. Other failures, such as TabSpace or Dedent, set _done alone and put nothing
    // into _error.
    if (_done == Done::Error)
        return Tok::ERRORTOKEN;
    if (col_offset == -1)
        col_offset = _cur - _line_start;
    if (end_col_offset == -1)
        end_col_offset = col_offset;
    LexError error;
    error.message = message;
    error.line = _lineno;
    error.offset = col_offset;
    error.end_line = _lineno;
    error.end_offset = end_col_offset;
    _error = error;
    _done = Done::Error;
    return Tok::ERRORTOKEN;
}

// Reports indentation whose depth depends on the tab width. The rest of the line is skipped.
Tok Lexer::indent_error()
{
    _done = Done::TabSpace;
    _cur = _inp;
    return Tok::ERRORTOKEN;
}

// Fills the token from the lexer's current state, so _level, _lineno and _cur must already be
// final for it. A p_start of -1 marks a token without text, whose columns stay -1.
Tok Lexer::make(LexToken &token, Tok type, int p_start, int p_end)
{
    token.type = type;
    token.keyword = Kw::None_;
    // The level is taken after a bracket has been counted: an opening bracket carries the level
    // inside it, a closing one the level outside.
    token.level = (unsigned short)(_level);
    token.start = p_start;
    token.end = p_end;
    bool literal = is_string_literal(type);
    token.line = literal ? _first_lineno : _lineno;
    token.end_line = _lineno;
    token.col = -1;
    token.end_col = -1;
    if (p_start >= 0) {
        // A literal's column counts from the line where it began, its end from the current one. A
        // triple-quoted string at column 4 whose last line is b""" gets col 4 and end_col 4,
        // although the two lie on different lines.
        int line_start = literal ? _multi_line_start : _line_start;
        if (p_start >= line_start)
            token.col = p_start - line_start;
        // The parser's tokens end where the tokenizer has read to (after a NEWLINE's line
        // break, after both braces of a doubled one); the module's where the token's text ends.
        if (!_extra_tokens)
            token.end_col = _cur - _line_start;
        else if (p_end >= _line_start)
            token.end_col = p_end - _line_start;
        // An INDENT whose buffer began on an earlier line (inside an f-string left open) has no
        // start column of its own; it is put where it ends.
        if (token.col < 0) {
            token.col = std::max(token.end_col, 0);
            // That end differs between the modes.
            if (_extra_tokens && type != Tok::INDENT && type != Tok::DEDENT)
                _parser_alike = false;
        }
    }
    // Independent of the token's own end: it is where reading goes on, on the current line.
    token.after_col = _cur - _line_start;
    if (type == Tok::NAME)
        token.keyword = keyword_of(_buf.data() + p_start, p_end - p_start);
    return type;
}

// Yields one token per call; after a failure each further call returns an ERRORTOKEN without text.
Tok Lexer::next(LexToken &token)
{
    // Eof does not stop the calls, because pending DEDENTs and the ENDMARKER are still to be
    // delivered. For "if x:" with an indented body, the text's end first gives a DEDENT and the
    // next call the ENDMARKER.
    if (_done == Done::Error || (_done != Done::Ok && _done != Done::Eof)) {
        make(token, Tok::ERRORTOKEN, -1, -1);
        return Tok::ERRORTOKEN;
    }
    Mode &mode = _modes[_mode_index];
    if (mode.kind == ModeKind::Regular)
        return get_normal(mode, token);
    return get_fstring(mode, token);
}

// Reads one token of code. It measures indentation at a line's start, delivers pending INDENT or
// DEDENT tokens, skips blanks and then branches on the first unit. The label nextline restarts
// after a line that yields no token, again after a backslash continuation. current must be the
// mode on top of the stack, since brackets and colons inside an f-string change it.
Tok Lexer::get_normal(Mode &current, LexToken &token)
{
    int c;
    bool blankline;
    bool nonascii;
    int p_start = -1;
    int p_end = -1;

nextline:
    _start = -1;
    blankline = false;

    if (_atbol) {
        int col = 0;
        int altcol = 0;
        _atbol = false;
        // Zero means that no backslash has fixed the indentation yet. With four blanks and a
        // backslash on one line and two blanks before the code on the next, col runs on to 6, but
        // the stored 4 is used.
        int cont_line_col = 0;
        for (;;) {
            c = nextc();
            if (c == ' ') {
                col++, altcol++;
            } else if (c == '\t') {
                // From column 3 a tab moves col to 8 and altcol to 4.
                col = (col / TAB_SIZE + 1) * TAB_SIZE;
                altcol = (altcol / ALT_TAB_SIZE + 1) * ALT_TAB_SIZE;
            } else if (c == '\014') {
                // A form feed restarts the measurement, so blanks before it do not count as
                // indentation.
                col = altcol = 0;
            } else if (c == '\\') {
                // The first backslash preceded by whitespace decides the indentation of what
                // follows on the next line.
                cont_line_col = cont_line_col ? cont_line_col : col;
                if ((c = continuation_line()) == -1)
                    return make(token, Tok::ERRORTOKEN, -1, -1);
            } else {
                break;
            }
        }
        // The unit that ended the indentation belongs to the line's first token or line break.
        backup(c);
        if (c == '#' || c == '\n' || c == '\r')
            blankline = true;
        // Lines that are empty or hold just a comment, and lines inside brackets, leave the block
        // structure alone. The end of the text does not count as blank: it arrives with col 0 and
        // so closes the blocks still open.
        if (!blankline && _level == 0) {
            col = cont_line_col ? cont_line_col : col;
            altcol = cont_line_col ? cont_line_col : altcol;
            // Equal in one measure must mean equal in the other: after a block indented with eight
            // spaces, a line indented with one tab has the same col 8 but altcol 1, and is
            // refused.
            if (col == _indstack[_indent]) {
                if (altcol != _altindstack[_indent])
                    return make(token, indent_error(), -1, -1);
            } else if (col > _indstack[_indent]) {
                // The new level is stored at _indent + 1, which has to stay inside the two stacks.
                if (_indent + 1 >= MAX_INDENT) {
                    _done = Done::TooDeep;
                    _cur = _inp;
                    return make(token, Tok::ERRORTOKEN, -1, -1);
                }
                // A deeper line must be deeper in both measures. After four spaces (4 and 4), a
                // single tab (8 and 1) fails here.
                if (altcol <= _altindstack[_indent])
                    return make(token, indent_error(), -1, -1);
                // _pendin counts the tokens owed, positive for an INDENT and negative for DEDENTs;
                // they are handed out one per call further down.
                _pendin++;
                _indstack[++_indent] = col;
                _altindstack[_indent] = altcol;
            } else {
                // One line can close several blocks: with levels 0, 4 and 8 open, a line at column
                // 0 leaves _pendin at -2.
                while (_indent > 0 && col < _indstack[_indent]) {
                    _pendin--;
                    _indent--;
                }
                // The line must land on a level that is still open. With levels 0 and 4, a line at
                // column 2 closes the 4 and then differs from 0.
                if (col != _indstack[_indent]) {
                    _done = Done::Dedent;
                    _cur = _inp;
                    return make(token, Tok::ERRORTOKEN, -1, -1);
                }
                if (altcol != _altindstack[_indent])
                    return make(token, indent_error(), -1, -1);
            }
        }
    }

    _start = _cur;

    // _atbol is already cleared, so following calls skip the measurement and come straight here
    // until _pendin is back at 0. Positions are given in the variant with extra tokens; the
    // parser's tokens carry -1.
    if (_pendin != 0) {
        if (_pendin < 0) {
            if (_extra_tokens) {
                p_start = _cur;
                p_end = _cur;
            }
            _pendin++;
            return make(token, Tok::DEDENT, p_start, p_end);
        }
        if (_extra_tokens) {
            // The INDENT covers the white space itself, from the buffer's start to the first unit
            // of code, whereas a DEDENT is empty.
            p_start = _buf_start;
            p_end = _cur;
        }
        _pendin--;
        return make(token, Tok::INDENT, p_start, p_end);
    }

    c = nextc();
    backup(c);

again:
    _start = -1;
    do {
        c = nextc();
    } while (c == ' ' || c == '\t' || c == '\014');

    // c is already consumed, so the token begins one unit back; at the end of the text nothing was
    // consumed and the step back must not happen.
    _start = _cur - 1;
    if (c == END)
        _start = _cur;

    // Without extra tokens the comment is dropped and c, by then the line break, falls through to
    // the code below. _start still marks the '#', so a NEWLINE after a comment begins there.
    if (c == '#') {
        while (c != END && c != '\n' && c != '\r')
            c = nextc();
        if (_done == Done::Error)
            return make(token, Tok::ERRORTOKEN, -1, -1);
        if (_extra_tokens) {
            backup(c);
            p_start = _start;
            p_end = _cur;
            // Remembers that the comment stood alone on its line. The line break comes in the next
            // call, where blankline is false again, and without this flag it would become a
            // NEWLINE instead of an NL.
            _comment_newline = blankline;
            return make(token, Tok::COMMENT, p_start, p_end);
        }
    }

    if (c == END) {
        // The text may not end inside open brackets; _done stays Eof, which tells this case from a
        // recorded error.
        if (_level)
            return make(token, Tok::ERRORTOKEN, -1, -1);
        return make(token, _done == Done::Eof ? Tok::ENDMARKER : Tok::ERRORTOKEN, -1, -1);
    }

    nonascii = false;
    if (is_potential_identifier_start(c)) {
        // The string prefixes: any order of b, r, u, f, without ur, ru, or f with b or u.
        bool saw_b = false, saw_r = false, saw_u = false, saw_f = false;
        for (;;) {
            if (!saw_b && (c == 'b' || c == 'B'))
                saw_b = true;
            else if (!saw_u && (c == 'u' || c == 'U'))
                saw_u = true;
            else if (!(saw_r || saw_u) && (c == 'r' || c == 'R'))
                saw_r = true;
            else if (!(saw_f || saw_b || saw_u) && (c == 'f' || c == 'F'))
                saw_f = true;
            else
                break;
            c = nextc();
            // A quote directly after the prefix letters makes a string, with _start on the first
            // prefix letter and c on the quote. Without a quote the letters read so far are the
            // beginning of a name, as in "bar", and reading goes on below.
            if (c == '"' || c == '\'') {
                if (saw_f)
                    goto f_string_quote;
                goto letter_quote;
            }
        }
        // Most names are plain ASCII on one line: read them straight from the buffer.
        {
            // c is already consumed, so the scan starts at the unit after it and stops at the
            // line's end, which no name crosses.
            const char16_t *p = _buf.data() + _cur;
            const char16_t *line_end = _buf.data() + _inp;
            if (is_potential_identifier_char(c)) {
                if (c >= 128)
                    nonascii = true;
                while (p < line_end && *p < 128 && (NAME_CHARS[*p] & 1))
                    ++p;
                // _cur has to catch up with the scan before nextc is used again. If a unit from
                // 128 up stopped the scan, the loop below continues the name from there.
                _cur = int(p - _buf.data());
                c = nextc();
            }
        }
        while (is_potential_identifier_char(c)) {
            if (c >= 128)
                nonascii = true;
            c = nextc();
        }
        backup(c);
        // Plain ASCII names need no table lookup, since NAME_CHARS has already decided them.
        if (nonascii && !verify_identifier())
            return make(token, Tok::ERRORTOKEN, -1, -1);
        p_start = _start;
        p_end = _cur;
        return make(token, Tok::NAME, p_start, p_end);
    }

    if (c == '\r')
        c = nextc();

    if (c == '\n') {
        // Makes the next pass measure indentation again.
        _atbol = true;
        // Neither a blank line nor a break inside brackets ends a statement, so the parser gets no
        // token for it and the search goes on with the next line.
        if (blankline || _level > 0) {
            if (_extra_tokens) {
                if (_comment_newline)
                    _comment_newline = false;
                p_start = _start;
                p_end = _cur;
                return make(token, Tok::NL, p_start, p_end);
            }
            goto nextline;
        }
        // The line break after a comment that stood alone on its line, delivered by the previous
        // call.
        if (_comment_newline && _extra_tokens) {
            _comment_newline = false;
            p_start = _start;
            p_end = _cur;
            return make(token, Tok::NL, p_start, p_end);
        }
        p_start = _start;
        // Leaves the '\n' out of the token's text.
        p_end = _cur - 1;
        _cont_line = false;
        return make(token, Tok::NEWLINE, p_start, p_end);
    }

    if (c == '.') {
        c = nextc();
        // c holds the first digit after the point, as the label fraction expects, so ".5" is read
        // like the tail of "0.5".
        if (is_digit(c))
            goto fraction;
        if (c == '.') {
            c = nextc();
            if (c == '.') {
                p_start = _start;
                p_end = _cur;
                return make(token, Tok::ELLIPSIS, p_start, p_end);
            }
            // Two points without a third are two DOT tokens: the unit after them and then the
            // second point go back, last read first.
            backup(c);
            backup('.');
        } else {
            backup(c);
        }
        p_start = _start;
        p_end = _cur;
        return make(token, Tok::DOT, p_start, p_end);
    }

    if (is_digit(c)) {
        if (c == '0') {
            c = nextc();
            if (c == 'x' || c == 'X') {
                c = nextc();
                // Each round takes an optional '_' and then at least one digit. "0x_f" therefore
                // passes, while "0xf_" and "0x__f" fail.
                do {
                    if (c == '_')
                        c = nextc();
                    if (!is_xdigit(c)) {
                        backup(c);
                        return make(token,
                                    syntax_error(QStringLiteral("invalid hexadecimal literal")), -1,
                                    -1);
                    }
                    do {
                        c = nextc();
                    } while (is_xdigit(c));
                } while (c == '_');
                if (!verify_end_of_number(c, "hexadecimal"))
                    return make(token, Tok::ERRORTOKEN, -1, -1);
            } else if (c == 'o' || c == 'O') {
                c = nextc();
                do {
                    if (c == '_')
                        c = nextc();
                    if (c < '0' || c >= '8') {
                        // An 8 or 9 gets a message that names it, and it is not given back, so the
                        // error offset includes it.
                        if (is_digit(c)) {
                            return make(
                                token,
                                syntax_error(QStringLiteral("invalid digit '%1' in octal literal")
                                                 .arg(QChar(c))),
                                -1, -1);
                        }
                        backup(c);
                        return make(token, syntax_error(QStringLiteral("invalid octal literal")),
                                    -1, -1);
                    }
                    do {
                        c = nextc();
                    } while ('0' <= c && c < '8');
                } while (c == '_');
                // Reached when valid octal digits run into an 8 or 9, as in "0o18"; the loop above
                // stops there without an error.
                if (is_digit(c)) {
                    return make(
                        token,
                        syntax_error(
                            QStringLiteral("invalid digit '%1' in octal literal").arg(QChar(c))),
                        -1, -1);
                }
                if (!verify_end_of_number(c, "octal"))
                    return make(token, Tok::ERRORTOKEN, -1, -1);
            } else if (c == 'b' || c == 'B') {
                c = nextc();
                do {
                    if (c == '_')
                        c = nextc();
                    if (c != '0' && c != '1') {
                        if (is_digit(c)) {
                            return make(
                                token,
                                syntax_error(QStringLiteral("invalid digit '%1' in binary literal")
                                                 .arg(QChar(c))),
                                -1, -1);
                        }
                        backup(c);
                        return make(token, syntax_error(QStringLiteral("invalid binary literal")),
                                    -1, -1);
                    }
                    do {
                        c = nextc();
                    } while (c == '0' || c == '1');
                } while (c == '_');
                if (is_digit(c)) {
                    return make(
                        token,
                        syntax_error(
                            QStringLiteral("invalid digit '%1' in binary literal").arg(QChar(c))),
                        -1, -1);
                }
                if (!verify_end_of_number(c, "binary"))
                    return make(token, Tok::ERRORTOKEN, -1, -1);
            } else {
                // Set when other digits follow the leading zeros. "00" and "0_0" are valid
                // integers, "012" is not, but "012.5", "012e3" and "012j" are, so the verdict
                // waits until the rest has been seen.
                bool nonzero = false;
                // "0" itself, or an old-style octal the interpreter no longer accepts
                for (;;) {
                    if (c == '_') {
                        c = nextc();
                        if (!is_digit(c)) {
                            backup(c);
                            return make(token,
                                        syntax_error(QStringLiteral("invalid decimal literal")), -1,
                                        -1);
                        }
                    }
                    if (c != '0')
                        break;
                    c = nextc();
                }
                // Taken after the first unit beyond the zeros was read. For "0012" at the start of
                // a line it is 3, and the error range below runs from 1 to 3.
                int zeros_end = _cur;
                if (is_digit(c)) {
                    nonzero = true;
                    c = decimal_tail();
                    if (c == 0)
                        return make(token, Tok::ERRORTOKEN, -1, -1);
                }
                if (c == '.') {
                    c = nextc();
                    goto fraction;
                } else if (c == 'e' || c == 'E') {
                    goto exponent;
                } else if (c == 'j' || c == 'J') {
                    goto imaginary;
                } else if (nonzero && _extra_tokens) {
                    _parser_alike = false;
                } else if (nonzero) {
                    backup(c);
                    return make(
                        token,
                        syntax_error_range(
                            QStringLiteral("leading zeros in decimal integer literals are not "
                                           "permitted; use an 0o prefix for octal integers"),
                            _start + 1 - _line_start, zeros_end - _line_start),
                        -1, -1);
                }
                if (!verify_end_of_number(c, "decimal"))
                    return make(token, Tok::ERRORTOKEN, -1, -1);
            }
        } else {
            c = decimal_tail();
            // Zero is decimal_tail's sign that it has recorded an error.
            if (c == 0)
                return make(token, Tok::ERRORTOKEN, -1, -1);
            {
                if (c == '.') {
                    // Digits after the point are optional: "1." is complete, and "1.e5" goes on to
                    // the exponent.
                    c = nextc();
                fraction:
                    if (is_digit(c)) {
                        c = decimal_tail();
                        if (c == 0)
                            return make(token, Tok::ERRORTOKEN, -1, -1);
                    }
                }
                if (c == 'e' || c == 'E') {
                    int e;
                exponent:
                    // Kept so that the letter can be given back if it turns out not to begin an
                    // exponent.
                    e = c;
                    c = nextc();
                    if (c == '+' || c == '-') {
                        // A sign commits to an exponent, so a digit must follow it; "1e+" is an
                        // error.
                        c = nextc();
                        if (!is_digit(c)) {
                            backup(c);
                            return make(token,
                                        syntax_error(QStringLiteral("invalid decimal literal")), -1,
                                        -1);
                        }
                    } else if (!is_digit(c)) {
                        // Without a digit the 'e' may begin a keyword. In "1else" the unit after
                        // 'e' goes back, the lookahead finds "else", the 'e' goes back as well and
                        // the number is "1". "1ex" fails the check.
                        backup(c);
                        if (!verify_end_of_number(e, "decimal"))
                            return make(token, Tok::ERRORTOKEN, -1, -1);
                        backup(e);
                        p_start = _start;
                        p_end = _cur;
                        return make(token, Tok::NUMBER, p_start, p_end);
                    }
                    c = decimal_tail();
                    if (c == 0)
                        return make(token, Tok::ERRORTOKEN, -1, -1);
                }
                if (c == 'j' || c == 'J') {
                imaginary:
                    c = nextc();
                    if (!verify_end_of_number(c, "imaginary"))
                        return make(token, Tok::ERRORTOKEN, -1, -1);
                } else if (!verify_end_of_number(c, "decimal")) {
                    return make(token, Tok::ERRORTOKEN, -1, -1);
                }
            }
        }
        // All forms of number arrive here with the unit after the number consumed; it belongs to
        // the next token.
        backup(c);
        p_start = _start;
        p_end = _cur;
        return make(token, Tok::NUMBER, p_start, p_end);
    }

f_string_quote:
    // Also reached without a prefix by falling through. _start then points at the quote or
    // operator itself, so the test on the first letter fails and the code below takes over.
    if ((to_lower(_buf[size_t(_start)]) == 'f' || to_lower(_buf[size_t(_start)]) == 'r')
        && (c == '\'' || c == '"')) {
        int quote = c;
        int quote_size = 1;
        _first_lineno = _lineno;
        _multi_line_start = _line_start;

        // Two more quotes open a triple-quoted f-string. For an empty one like f"" the second
        // quote is followed by something else, so both units go back and the next call finds the
        // closing quote at once.
        int after_quote = nextc();
        if (after_quote == quote) {
            int after_after_quote = nextc();
            if (after_after_quote == quote) {
                quote_size = 3;
            } else {
                backup(after_after_quote);
                backup(after_quote);
            }
        }
        if (after_quote != quote)
            backup(after_quote);

        p_start = _start;
        p_end = _cur;
        // The new mode needs a free slot on the stack.
        if (_mode_index + 1 >= MAX_FSTRING_LEVEL)
            return make(token, syntax_error(QStringLiteral("too many nested f-strings")), -1, -1);
        Mode &mode = _modes[++_mode_index];
        // The slot may hold the state of an earlier f-string that has been closed.
        mode = Mode();
        mode.kind = ModeKind::FString;
        mode.quote = char16_t(quote);
        mode.quote_size = quote_size;
        // Saved for the error about a missing end, which is reported at the start of the f-string
        // after many tokens may have come between.
        mode.start = _start;
        mode.multi_line_start = _line_start;
        mode.line_start = _lineno;
        // The raw flag follows from the prefix letters: "f" needs an 'r' as second letter, and if
        // 'f' is not first, the prefix is "rf" and raw. For a plain f" the second unit is the
        // quote.
        int prefix = _buf[size_t(_start)];
        if (prefix == 'f' || prefix == 'F')
            mode.raw = to_lower(_buf[size_t(_start) + 1]) == 'r';
        else
            mode.raw = true;
        mode.curly_bracket_depth = 0;
        // -1 means that no replacement field is open. Each field raises it by one, so a field in
        // the literal gets 0 and one nested in its format specifier gets 1.
        mode.curly_bracket_expr_start_depth = -1;
        return make(token, Tok::FSTRING_START, p_start, p_end);
    }

letter_quote:
    if (c == '\'' || c == '"') {
        int quote = c;
        int quote_size = 1;
        int end_quote_size = 0;
        _first_lineno = _lineno;
        _multi_line_start = _line_start;

        // Settles the quote size. A third quote means a triple-quoted string; two quotes followed
        // by something else are an empty string, whose end_quote_size of 1 already equals
        // quote_size, so the loop below does not run.
        c = nextc();
        if (c == quote) {
            c = nextc();
            if (c == quote)
                quote_size = 3;
            else
                end_quote_size = 1; // an empty string
        }
        if (c != quote)
            backup(c);

        while (end_quote_size != quote_size) {
            c = nextc();
            if (_done == Done::Error)
                return make(token, Tok::ERRORTOKEN, -1, -1);
            if (c == END || (quote_size == 1 && c == '\n')) {
                // Report the error at the opening quote.
                _cur = _start + 1;
                _line_start = _multi_line_start;
                // Here start is the line where reading stopped and goes into the message; the
                // error itself is placed on the line where the string began, so _lineno is set
                // back.
                int start = _lineno;
                _lineno = _first_lineno;
                if (inside_fstring()) {
                    // A quote matching the f-string's own means a '}' is missing.
                    const Mode &mode = _modes[_mode_index];
                    if (mode.quote == quote && mode.quote_size == quote_size) {
                        return make(token, syntax_error(QStringLiteral("f-string: expecting '}'")),
                                    -1, -1);
                    }
                }
                if (quote_size == 3) {
                    syntax_error(
                        QStringLiteral("unterminated triple-quoted string literal (detected "
                                       "at line %1)")
                            .arg(start));
                } else {
                    syntax_error(QStringLiteral("unterminated string literal (detected at line %1)")
                                     .arg(start));
                }
                return make(token, Tok::ERRORTOKEN, -1, -1);
            }
            // The closing quotes must be consecutive. In """a"b""" the quote after 'a' raises the
            // count to 1 and the 'b' clears it again.
            if (c == quote) {
                end_quote_size += 1;
            } else {
                end_quote_size = 0;
                // The unit after a backslash is taken blindly, so an escaped quote does not count
                // as closing and an escaped line break does not end a single-quoted string. For
                // "\r\n" both units are taken. Raw strings follow the same path.
                if (c == '\\') {
                    c = nextc();
                    if (c == '\r')
                        c = nextc();
                }
            }
        }
        p_start = _start;
        p_end = _cur;
        return make(token, Tok::STRING, p_start, p_end);
    }

    if (c == '\\') {
        if ((c = continuation_line()) == -1)
            return make(token, Tok::ERRORTOKEN, -1, -1);
        // The indentation of the continued line is not measured, because _atbol is not set here.
        _cont_line = true;
        goto again;
    }

    {
        bool is_punctuation = (c == ':' || c == '}' || c == '!' || c == '{');
        if (is_punctuation && inside_fstring() && inside_fstring_expr(current)) {
            // The '{' is not counted yet, so the outermost level of the replacement field is 0.
            int cursor = current.curly_bracket_depth - (c != '{');
            // This has to come before the two-character operators, so that f"{x:=5}" gives a colon
            // and the specifier "=5" rather than ":=". After "{x" the depth is 1 and the cursor 0,
            // which matches the field's level. In f"{d[a:b]}" the '[' lifts the cursor to 1, and
            // the colon is an ordinary one.
            if (c == ':' && cursor == current.curly_bracket_expr_start_depth) {
                current.kind = ModeKind::FString;
                current.in_format_spec = true;
                p_start = _start;
                p_end = _cur;
                return make(token, one_char(c), p_start, p_end);
            }
        }
    }

    {
        // The longest operator wins: two units are tried first, then a third, and whatever does
        // not fit is given back.
        int c2 = nextc();
        Tok current_token = two_chars(c, c2);
        if (current_token != Tok::OP) {
            int c3 = nextc();
            Tok current_token3 = three_chars(c, c2, c3);
            if (current_token3 != Tok::OP)
                current_token = current_token3;
            else
                backup(c3);
            p_start = _start;
            p_end = _cur;
            return make(token, current_token, p_start, p_end);
        }
        backup(c2);
    }

    switch (c) {
    case '(':
    case '[':
    case '{':
        // The three bracket arrays are indexed by _level and must not overflow.
        if (_level >= MAX_LEVEL)
            return make(token, syntax_error(QStringLiteral("too many nested parentheses")), -1, -1);
        // The bracket and its line are what the mismatch messages below need when the closing one
        // arrives.
        _paren_stack[_level] = char16_t(c);
        _paren_line[_level] = _lineno;
        _paren_col[_level] = _start - _line_start;
        _level++;
        // Despite its name the depth counts round and square brackets too; the test for a field's
        // own colon and closing brace relies on that.
        if (inside_fstring())
            current.curly_bracket_depth++;
        break;
    case ')':
    case ']':
    case '}':
        // With no bracket open in this f-string, the brace comes from the literal part, where a
        // '}' must be doubled.
        if (inside_fstring() && !current.curly_bracket_depth && c == '}')
            return make(token, syntax_error(QStringLiteral("f-string: single '}' is not allowed")),
                        -1, -1);
        // The parser's variant stops here. The other one emits the bracket anyway and leaves
        // _level at 0.
        if (!_level) {
            if (!_extra_tokens)
                return make(token, syntax_error(QStringLiteral("unmatched '%1'").arg(QChar(c))), -1,
                            -1);
            _parser_alike = false;
        }
        if (_level > 0) {
            _level--;
            int opening = _paren_stack[_level];
            const bool matches = (opening == '(' && c == ')') || (opening == '[' && c == ']')
                || (opening == '{' && c == '}');
            if (_extra_tokens && !matches)
                _parser_alike = false;
            if (!_extra_tokens && !matches) {
                // A closing bracket that ends an f-string's replacement field too early.
                if (inside_fstring() && opening == '{') {
                    // True when the '{' being closed is the one that opened the field. In f"{a)}"
                    // the depth is 1 and the field's level 0, so the message names the f-string
                    // instead of a mismatched pair.
                    int previous_bracket = current.curly_bracket_depth - 1;
                    if (previous_bracket == current.curly_bracket_expr_start_depth) {
                        return make(
                            token,
                            syntax_error(QStringLiteral("f-string: unmatched '%1'").arg(QChar(c))),
                            -1, -1);
                    }
                }
                if (_paren_line[_level] != _lineno) {
                    return make(
                        token,
                        syntax_error(QStringLiteral("closing parenthesis '%1' does not match "
                                                    "opening parenthesis '%2' on line %3")
                                         .arg(QChar(c), QChar(opening))
                                         .arg(_paren_line[_level])),
                        -1, -1);
                }
                return make(token,
                            syntax_error(QStringLiteral("closing parenthesis '%1' does not match "
                                                        "opening parenthesis '%2'")
                                             .arg(QChar(c), QChar(opening))),
                            -1, -1);
            }
        }
        if (inside_fstring()) {
            current.curly_bracket_depth--;
            if (current.curly_bracket_depth < 0)
                return make(token,
                            syntax_error(QStringLiteral("f-string: unmatched '%1'").arg(QChar(c))),
                            -1, -1);
            // The depth is back at the level the field started from, so this brace ends it. For
            // f"{x}" the depth falls from 1 to 0 and equals the level 0, which then drops to -1,
            // and get_fstring reads on. A '}' that closes a dict inside the field leaves the depth
            // higher and does not match.
            if (c == '}' && current.curly_bracket_depth == current.curly_bracket_expr_start_depth) {
                current.curly_bracket_expr_start_depth--;
                current.kind = ModeKind::FString;
                current.in_format_spec = false;
                current.debug = false;
            }
        }
        break;
    default:
        break;
    }

    // Units from 128 up have left through the name branch, so what is refused here are ASCII
    // control characters.
    if (!unicode::is_printable(char32_t(c))) {
        return make(
            token,
            syntax_error(QStringLiteral("invalid non-printable character U+%1").arg(hex_code(c))),
            -1, -1);
    }

    // Comparisons such as "==" and "<=" have already returned as longer operators, so this is a
    // single '=', as in f"{x=}".
    if (c == '=' && inside_fstring_expr(current))
        current.debug = true;

    p_start = _start;
    p_end = _cur;
    return make(token, one_char(c), p_start, p_end);
}

// Reads one literal part of an f-string up to a brace or the closing quotes, returns FSTRING_END
// when the quotes come first, or hands over to get_normal when a replacement field comes first. A
// brace that opens or closes a field is left unread, since get_normal has to count it.
Tok Lexer::get_fstring(Mode &current, LexToken &token)
{
    int p_start = -1;
    int p_end = -1;
    int end_quote_size = 0;
    bool unicode_escape = false;

    _start = _cur;
    _first_lineno = _lineno;

    // A replacement field right away: nothing to read in this mode.
    int start_char = nextc();
    if (start_char == '{') {
        int peek1 = nextc();
        // Both units go back whatever they are: get_normal reads the '{' of a field itself, and a
        // doubled "{{" is literal text for the loop below.
        backup(peek1);
        backup(start_char);
        if (peek1 != '{') {
            current.curly_bracket_expr_start_depth++;
            if (current.curly_bracket_expr_start_depth >= MAX_EXPR_NESTING)
                return make(token,
                            syntax_error(QStringLiteral("f-string: expressions nested too deeply")),
                            -1, -1);
            current.kind = ModeKind::Regular;
            return get_normal(current, token);
        }
    } else {
        backup(start_char);
    }

    // A partial match needs no undoing. With """ as the end and two quotes followed by 'a', the
    // two quotes stay consumed, and since _start lies before them they become part of the literal.
    for (int i = 0; i < current.quote_size; i++) {
        int quote = nextc();
        if (quote != current.quote) {
            backup(quote);
            goto f_string_middle;
        }
    }
    p_start = _start;
    p_end = _cur;
    // Returns to the mode around the f-string: plain code, or the replacement field of an outer
    // f-string.
    _mode_index--;
    return make(token, Tok::FSTRING_END, p_start, p_end);

f_string_middle:
    _multi_line_start = _line_start;
    while (end_quote_size != current.quote_size) {
        int c = nextc();
        if (_done == Done::Error)
            return make(token, Tok::ERRORTOKEN, -1, -1);
        bool in_format_spec = current.in_format_spec && inside_fstring_expr(current);

        if (c == END || (current.quote_size == 1 && c == '\n')) {
            // A line break ends a format specifier and returns to the replacement field.
            if (in_format_spec && c == '\n') {
                if (current.quote_size == 1) {
                    return make(token,
                                syntax_error(QStringLiteral(
                                    "f-string: newlines are not allowed in format specifiers for "
                                    "single quoted f-strings")),
                                -1, -1);
                }
                backup(c);
                current.kind = ModeKind::Regular;
                current.in_format_spec = false;
                p_start = _start;
                p_end = _cur;
                return make(token, Tok::FSTRING_MIDDLE, p_start, p_end);
            }
            // Report the error at the f-string's start.
            _cur = current.start + 1;
            // The position comes from the mode because _start marks just the current part, which
            // may lie lines below the opening quote.
            _line_start = current.multi_line_start;
            int start = _lineno;
            _lineno = current.line_start;
            if (current.quote_size == 3) {
                syntax_error(
                    QStringLiteral(
                        "unterminated triple-quoted f-string literal (detected at line %1)")
                        .arg(start));
                return make(token, Tok::ERRORTOKEN, -1, -1);
            }
            return make(
                token,
                syntax_error(QStringLiteral("unterminated f-string literal (detected at line %1)")
                                 .arg(start)),
                -1, -1);
        }

        // As with plain strings, other units in between reset the count, so a lone quote inside a
        // triple-quoted f-string is text.
        if (c == current.quote) {
            end_quote_size += 1;
            continue;
        }
        end_quote_size = 0;

        if (c == '{') {
            int peek = nextc();
            // Inside a format specifier a doubled brace has no special meaning, and the first '{'
            // opens a nested field.
            if (peek != '{' || in_format_spec) {
                backup(peek);
                backup(c);
                current.curly_bracket_expr_start_depth++;
                if (current.curly_bracket_expr_start_depth >= MAX_EXPR_NESTING)
                    return make(
                        token,
                        syntax_error(QStringLiteral("f-string: expressions nested too deeply")), -1,
                        -1);
                current.kind = ModeKind::Regular;
                current.in_format_spec = false;
                p_start = _start;
                p_end = _cur;
            } else {
                p_start = _start;
                // Both braces are consumed but the text ends after the first, which undoes the
                // doubling: "a{{b" comes out as the parts "a{" and "b".
                p_end = _cur - 1;
            }
            return make(token, Tok::FSTRING_MIDDLE, p_start, p_end);
        }
        if (c == '}') {
            // This brace closes the name in \N{...} and belongs to the text: f"\N{DASH}x" gives
            // the part "\N{DASH}" and then "x".
            if (unicode_escape) {
                p_start = _start;
                p_end = _cur;
                return make(token, Tok::FSTRING_MIDDLE, p_start, p_end);
            }
            int peek = nextc();
            // Only a literal part outside any format specifier can hold a doubled '}}'.
            int cursor = current.curly_bracket_depth;
            // The depth is needed besides the flag, because the flag is cleared once a field
            // nested in the specifier has been read. In f"{x:{w}}}}" the brace after "{w}" is
            // followed by another one, but the depth is still 1, so it closes the outer field and
            // the last two are the doubled pair.
            if (peek == '}' && !in_format_spec && cursor == 0) {
                p_start = _start;
                p_end = _cur - 1;
            } else {
                // get_normal reads the brace next and either closes the field with it or, at depth
                // 0, reports a single '}'.
                backup(peek);
                backup(c);
                current.kind = ModeKind::Regular;
                current.in_format_spec = false;
                p_start = _start;
                p_end = _cur;
            }
            return make(token, Tok::FSTRING_MIDDLE, p_start, p_end);
        }
        if (c == '\\') {
            // Consuming the escaped unit keeps an escaped quote from ending the literal and lets
            // an escaped line break pass in a single-quoted f-string.
            int peek = nextc();
            if (peek == '\r')
                peek = nextc();
            // A backslash before a brace leaves the brace to the next round of the loop.
            if (peek == '{' || peek == '}') {
                backup(peek);
                continue;
            }
            // In a raw f-string \N is no escape, so the brace after it opens a replacement field
            // as usual.
            if (!current.raw && peek == 'N') {
                peek = nextc();
                if (peek == '{')
                    unicode_escape = true;
                else
                    backup(peek);
            }
        }
    }

    // Leave the closing quotes for the FSTRING_END of the next round.
    for (int i = 0; i < current.quote_size; i++)
        backup(current.quote);
    p_start = _start;
    p_end = _cur;
    return make(token, Tok::FSTRING_MIDDLE, p_start, p_end);
}

} // namespace python::detail
