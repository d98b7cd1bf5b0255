#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The tokenizer's engine, shared by `tokenize` (which reproduces the `tokenize` module) and the
// parser (which needs what the interpreter's own tokenizer gives its parser). Both follow the
// interpreter's tokenizer step by step, so the two modes differ only where the interpreter's do:
// the module's mode reports comments and non-logical line breaks and is lenient about a few
// things its parser rejects (unknown identifier characters, stray closing brackets, old octal
// literals).

namespace python::detail {

enum class Tok : unsigned char {
    ENDMARKER,
    NAME,
    NUMBER,
    STRING,
    NEWLINE,
    INDENT,
    DEDENT,
    LPAR,
    RPAR,
    LSQB,
    RSQB,
    COLON,
    COMMA,
    SEMI,
    PLUS,
    MINUS,
    STAR,
    SLASH,
    VBAR,
    AMPER,
    LESS,
    GREATER,
    EQUAL,
    DOT,
    PERCENT,
    LBRACE,
    RBRACE,
    EQEQUAL,
    NOTEQUAL,
    LESSEQUAL,
    GREATEREQUAL,
    TILDE,
    CIRCUMFLEX,
    LEFTSHIFT,
    RIGHTSHIFT,
    DOUBLESTAR,
    PLUSEQUAL,
    MINEQUAL,
    STAREQUAL,
    SLASHEQUAL,
    PERCENTEQUAL,
    AMPEREQUAL,
    VBAREQUAL,
    CIRCUMFLEXEQUAL,
    LEFTSHIFTEQUAL,
    RIGHTSHIFTEQUAL,
    DOUBLESTAREQUAL,
    DOUBLESLASH,
    DOUBLESLASHEQUAL,
    AT,
    ATEQUAL,
    RARROW,
    ELLIPSIS,
    COLONEQUAL,
    EXCLAMATION,
    OP, // any other character
    FSTRING_START,
    FSTRING_MIDDLE,
    FSTRING_END,
    COMMENT,
    NL,
    ERRORTOKEN,
};

// Keywords and soft keywords, recognised on NAME tokens.
enum class Kw : unsigned char {
    None_, // not a keyword
    False,
    None,
    True,
    And,
    As,
    Assert,
    Async,
    Await,
    Break,
    Class,
    Continue,
    Def,
    Del,
    Elif,
    Else,
    Except,
    Finally,
    For,
    From,
    Global,
    If,
    Import,
    In,
    Is,
    Lambda,
    Nonlocal,
    Not,
    Or,
    Pass,
    Raise,
    Return,
    Try,
    While,
    With,
    Yield,
    // soft keywords: names everywhere except where their statement begins
    Match,
    Case,
    Type,
    Underscore,
};
constexpr Kw FIRST_SOFT_KEYWORD = Kw::Match;

struct LexToken
{
    Tok type;
    Kw keyword; // NAME only
    // The bracket depth after the token, as the interpreter's tokenizer counts it.
    unsigned short level;
    int start; // offsets into the text, -1 for tokens without text (parser's INDENT/DEDENT)
    int end;
    int line;
    int col; // -1 when the interpreter has none
    int end_line;
    int end_col;
    // Column the tokenizer had read to when it produced the token; error positions of tokens
    // without a column are taken from there, as the interpreter does.
    int after_col;
};

// How the tokenizer stopped, named as the interpreter's codes.
enum class Done : unsigned char {
    Ok,
    Eof, // the end of the text (with open brackets: an error)
    Error, // a syntax error the tokenizer raised itself, in `error`
    Dedent, // dedent to no outer level
    TabSpace, // inconsistent tabs and spaces
    TooDeep, // too many indentation levels
    LineCont, // a character after a line continuation
};

struct LexError
{
    enum class Kind : unsigned char { Syntax, Indentation, Tab };
    Kind kind = Kind::Syntax;
    QString message;
    int line = 0;
    int offset = 0; // 1-based
    int end_line = 0;
    int end_offset = 0;
};

constexpr int MAX_INDENT = 100;
constexpr int MAX_LEVEL = 200;
constexpr int MAX_FSTRING_LEVEL = 150;
constexpr int MAX_EXPR_NESTING = 3;

class Lexer
{
public:
    // `text` is the whole source; a leading U+FEFF is skipped but keeps its column.
    Lexer(const QString &text, bool extra_tokens);

    // Reads the next token. After ENDMARKER or ERRORTOKEN it keeps returning the same kind.
    Tok next(LexToken &token);

    // The text the tokenizer reads: the source with a line break added when it has none at
    // the end, as the interpreter adds one.
    const char16_t *text() const { return _buf.data(); }
    bool implicit_newline() const { return _implicit_newline; }
    std::u16string take_text() { return std::move(_buf); }

    // State after an ERRORTOKEN or at the end.
    Done done() const { return _done; }
    const std::optional<LexError> &error() const { return _error; }
    int level() const { return _level; }
    char16_t open_bracket(int depth) const { return _paren_stack[depth]; }
    int open_bracket_line(int depth) const { return _paren_line[depth]; }
    int open_bracket_col(int depth) const { return _paren_col[depth]; }
    int lineno() const { return _lineno; }
    int cur_col() const { return _cur - _line_start; }
    // Offset of the tokenizer's read position from the start of its current line buffer.
    int cur_from_buf() const { return _cur - _buf_start; }
    int inp_from_buf() const { return _inp - _buf_start; }
    int line_length_with_newline() const { return _inp - _line_start; }
    int fstring_depth() const { return _mode_index; }
    // In the module's mode: whether the parser's mode would have given the same tokens, less
    // comments and non-logical line breaks, with the parser's positions (see parser_tokens.h).
    // False once the text held something only the parser's mode refuses or places otherwise.
    bool parser_reads_alike() const { return _parser_alike; }

private:
    enum class ModeKind : unsigned char { Regular, FString };
    struct Mode
    {
        ModeKind kind = ModeKind::Regular;
        char16_t quote = 0;
        int quote_size = 0;
        bool raw = false;
        int start = 0; // offset of the f-string's prefix
        int multi_line_start = 0; // line start offset where it began
        int line_start = 0; // line number where it began
        int curly_bracket_depth = 0;
        int curly_bracket_expr_start_depth = 0;
        bool in_format_spec = false;
        bool debug = false;
    };

    int nextc()
    {
        if (_cur != _inp)
            return _buf[size_t(_cur++)];
        return nextc_slow();
    }
    int nextc_slow();
    void backup(int c)
    {
        if (c != -1)
            --_cur;
    }
    bool underflow();
    int continuation_line();
    bool lookahead(const char *test);
    int decimal_tail();
    bool verify_end_of_number(int c, const char *kind);
    bool verify_identifier();

    Tok get_normal(Mode &mode, LexToken &token);
    Tok get_fstring(Mode &mode, LexToken &token);
    Tok make(LexToken &token, Tok type, int p_start, int p_end);
    Tok syntax_error(const QString &message);
    Tok syntax_error_range(const QString &message, int col_offset, int end_col_offset);
    Tok indent_error();

    bool inside_fstring() const { return _mode_index > 0; }
    static bool inside_fstring_expr(const Mode &mode)
    {
        return mode.curly_bracket_expr_start_depth >= 0;
    }

    std::u16string _buf;
    bool _implicit_newline = false;
    int _first_null = -1; // the tokenizer refuses the line that holds it
    bool _extra_tokens;
    bool _parser_alike = true;
    int _length = 0; // of _buf
    int _cur = 0;
    int _inp = 0; // end of the current line (after its line break)
    int _line_start = 0;
    int _buf_start = 0; // start of the line where the token being read began
    int _start = -1; // start of the current token, -1 between tokens
    int _multi_line_start = 0;
    int _first_lineno = 0;
    int _lineno = 0;
    Done _done = Done::Ok;
    std::optional<LexError> _error;

    int _indstack[MAX_INDENT] = {0};
    int _altindstack[MAX_INDENT] = {0};
    int _indent = 0;
    int _pendin = 0;
    bool _atbol = true;
    bool _cont_line = false;
    bool _comment_newline = false;
    int _level = 0;
    char16_t _paren_stack[MAX_LEVEL] = {};
    int _paren_line[MAX_LEVEL] = {};
    int _paren_col[MAX_LEVEL] = {};

    Mode _modes[MAX_FSTRING_LEVEL];
    int _mode_index = 0;
};

// The keyword a NAME spells, Kw::None_ for an ordinary name.
Kw keyword_of(const char16_t *text, int length);

} // namespace python::detail
