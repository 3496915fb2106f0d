// Expressions of the dialect parser.
#include "script/dialect/modereset.h"
#include "script/dialect/parser.h"

#include <string>

namespace dialect {

namespace {

constexpr int UnaryPriority = 12;
constexpr int CoalesceGroup = 2048;

enum class Op : uint8_t { Plain, Bit, Coalesce };

struct BinaryOp
{
    Op op = Op::Plain;
    BitOp bit = BitOp::And;
    uint8_t left = 0;  // 0: not an infix operator
    uint8_t right = 0;
    uint8_t written = 0;  // the host's spelling of a second written form, in Written; 0 for none
};

constexpr std::string_view Written[] = { "", "~=", " and ", " or " };

constexpr BinaryOp binaryOpOf(int token)
{
    switch (token) {
    case '+': case '-': return { Op::Plain, BitOp::And, 10, 10 };
    case '*': case '/': case '%': return { Op::Plain, BitOp::And, 11, 11 };
    case '^': return { Op::Plain, BitOp::And, 14, 13 };
    case '&': return { Op::Bit, BitOp::And, 6, 6 };
    case '|': return { Op::Bit, BitOp::Or, 4, 4 };
    case '~': return { Op::Bit, BitOp::Xor, 5, 5 };
    case TK_shl: return { Op::Bit, BitOp::Shl, 7, 7 };
    case TK_shr: return { Op::Bit, BitOp::Shr, 7, 7 };
    case TK_sar: return { Op::Bit, BitOp::Sar, 7, 7 };
    case TK_concat: return { Op::Plain, BitOp::And, 9, 8 };
    case TK_ne: case TK_eq: case '<': case '>': case TK_ge: case TK_le: return { Op::Plain, BitOp::And, 3, 3 };
    case TK_and: return { Op::Plain, BitOp::And, 2, 2 };
    case TK_or: return { Op::Plain, BitOp::And, 1, 1 };
    case TK_bangeq: return { Op::Plain, BitOp::And, 3, 3, 1 };
    case TK_andand: return { Op::Plain, BitOp::And, 2, 2, 2 };
    case TK_oror: return { Op::Plain, BitOp::And, 1, 1, 3 };
    case TK_coalesce: return { Op::Coalesce, BitOp::And, 1, 1 };
    default: return {};
    }
}

// Looked up once after every operand: a table of every token code.
struct BinaryOps
{
    BinaryOp of[TK_eof + 1] = {};
    constexpr BinaryOps()
    {
        for (int t = 0; t <= TK_eof; ++t)
            of[t] = binaryOpOf(t);
    }
};
constexpr BinaryOps Binary;

constexpr BinaryOp NoBinaryOp{};

const BinaryOp& binaryOp(int token)
{
    return token >= 0 && token <= TK_eof ? Binary.of[token] : NoBinaryOp;
}

}

void Parser::expr(Exp& e)
{
    binaryExpr(e, 0);
    if (tok() == '?')
        conditional(e);
}

// c ? x : y is c and wrap(x) or y: wrap makes nil and false true values,
// unbox turns them back, so each part is evaluated once and nothing is kept
// outside the expression.
void Parser::conditional(Exp& e)
{
    const uint32_t questionBegin = m_lex.tokenBegin();
    const uint32_t questionEnd = m_lex.tokenEnd();
    next();
    Exp middle;
    {
        ModeReset mode(m_noMethod, true);
        expr(middle);
    }
    if (tok() != ':')
        errorExpected(':');
    const uint32_t colonBegin = m_lex.tokenBegin();
    const uint32_t colonEnd = m_lex.tokenEnd();
    next();
    Exp last;
    {
        ModeReset mode(m_noMethod);
        expr(last);
    }
    m_helpers = 1;
    // An "or" at the top of the condition would take the "and" into its right side.
    using namespace std::string_view_literals;
    m_edits.insertOpening(e.begin, e.topOr ? "__qen.unbox(("sv : "__qen.unbox("sv);
    m_edits.replace(questionBegin, questionEnd, e.topOr ? ") and __qen.wrap("sv : " and __qen.wrap("sv);
    m_edits.replace(colonBegin, colonEnd, ") or ");
    m_edits.insertClosing(last.end, ")");
    e.kind = Kind::Other;
    e.end = last.end;
    e.name = {};
    e.safeCall = false;
    e.callRoot = true;
    e.topOr = false;
}

int Parser::exprList(Exp& last)
{
    int n = 1;
    expr(last);
    while (testNext(',')) {
        expr(last);
        ++n;
    }
    return n;
}

// Left-associative chains stay flat: a chain of one bitwise operator is
// collected and called as a balanced tree, "??" as box(a) or box(b) or c,
// so that no operand adds a syntax level to the translation.
inline int Parser::binaryExpr(Exp& e, int limit)
{
    enterLevel();
    const size_t mark = m_edits.mark();
    unaryExpr(e);
    // Most operands stand alone: the operators' loop is read apart.
    if (binaryOp(tok()).left > limit)
        operatorChain(e, limit, mark);
    else
        e.topOr = false;
    leaveLevel();
    return tok();
}

void Parser::operatorChain(Exp& e, int limit, size_t mark)
{
    bool topOr = false;
    // The bitwise chain being collected at this level, from m_chain[chainFirst].
    const size_t chainFirst = m_chainSize;
    bool chaining = false;
    BitOp chainOp = BitOp::And;
    // The "??" chain: its closing edit and its last operand.
    int coalesceClose = -1;
    int coalesceTerms = 0;
    uint32_t lastBegin = 0;
    uint32_t lastEnd = 0;
    // Each operand sets every field read of it here: one serves them all.
    Exp right;
    const BinaryOp* op = &binaryOp(tok());
    while (op->left > limit) {
        const uint32_t opBegin = m_lex.tokenBegin();
        const uint32_t opEnd = m_lex.tokenEnd();
        if (op->written != 0)
            m_edits.replace(opBegin, opEnd, Written[op->written]);
        if (chaining && (op->op != Op::Bit || op->bit != chainOp)) {
            finishBitChain(e, chainOp, chainFirst);
            chaining = false;
        }
        if (op->op == Op::Bit && !chaining) {
            pushOperand(e, 0, 0);
            chaining = true;
            chainOp = op->bit;
        }
        next();
        const int nextToken = binaryExpr(right, op->right);
        if (op->op == Op::Bit) {
            // Constants fold from the left as long as the chain is one number.
            if (m_chainSize == chainFirst + 1 && e.kind == Kind::Num && right.kind == Kind::Num) {
                foldTo(e, e.begin, right.end, foldBits(op->bit, e.number, right.number), mark);
                m_chain[chainFirst] = { e.begin, 0, e.end, 0, {}, {} };
            } else {
                pushOperand(right, opBegin, opEnd);
                e.kind = Kind::Other;
                e.end = right.end;
                e.name = {};
            }
        } else if (op->op == Op::Coalesce) {
            m_helpers = 1;
            if (coalesceClose >= 0) {
                m_edits.setText(static_cast<size_t>(coalesceClose), "");
                m_edits.insertOpening(lastBegin, "__qen.box(");
                m_edits.insertClosing(lastEnd, ")");
                m_edits.replace(opBegin, opEnd, " or ");
            } else {
                m_edits.insertOpening(e.begin, "__qen.unbox(__qen.box(");
                m_edits.replace(opBegin, opEnd, ") or ");
            }
            coalesceClose = static_cast<int>(m_edits.mark());
            m_edits.insertClosing(right.end, ")");
            // Every "or" of a group jumps to its end, and the host's jumps are
            // short: a long chain goes on in a new group around this one.
            if (++coalesceTerms == CoalesceGroup) {
                coalesceClose = -1;
                coalesceTerms = 0;
            }
            lastBegin = right.begin;
            lastEnd = right.end;
            e.kind = Kind::Other;
            e.end = right.end;
            e.name = {};
            e.callRoot = true;
            topOr = false;
        } else {
            if (op->left == 1)
                topOr = true;
            coalesceClose = -1;
            coalesceTerms = 0;
            e.kind = Kind::Other;
            e.end = right.end;
            e.callRoot = false;
        }
        e.safeCall = false;
        op = &binaryOp(nextToken);
    }
    if (chaining)
        finishBitChain(e, chainOp, chainFirst);
    e.topOr = topOr;
}

// A unary operator's expression or a simple one.
inline void Parser::unaryExpr(Exp& e)
{
    e.safeCall = false;
    e.callRoot = false;
    e.topOr = false;
    e.begin = m_lex.tokenBegin();
    e.name = {};
    e.var = -1;
    switch (const int t = tok()) {
    case TK_not:
    case '-':
    case '#':
    case '~':
    case '!':
        unaryOperator(e, t);
        return;
    case TK_number:
        e.kind = m_lex.tokenNumberKind() == NumberKind::Plain ? Kind::Num : Kind::Cdata;
        e.number = m_lex.tokenNumber();
        if (m_lex.tokenHasUnderscore())
            m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), m_lex.cleanNumber(m_lex.tokenBegin(), m_lex.tokenEnd()));
        break;
    case TK_string:
        e.kind = Kind::Str;
        break;
    case TK_nil:
        e.kind = Kind::Nil;
        break;
    case TK_true:
        e.kind = Kind::True;
        break;
    case TK_false:
        e.kind = Kind::False;
        break;
    case TK_dots:
        if (!m_funcs.back().vararg)
            errorSyntax("cannot use '...' outside a vararg function");
        ++m_funcs.back().varargUses;
        e.kind = Kind::Vararg;
        break;
    case '{':
        tableConstructor(e);
        return;
    case TK_function:
        next();
        functionBody(e, false, m_lex.line());
        return;
    case '|':
    case TK_oror:
        shortClosure(e);
        return;
    default:
        if (isNameToken(tok()) && closureAhead()) {
            shortClosure(e);
            return;
        }
        primaryExpr(e);
        return;
    }
    next();
    e.end = m_prevEnd;
}

void Parser::unaryOperator(Exp& e, int t)
{
    const size_t mark = m_edits.mark();
    const uint32_t opBegin = m_lex.tokenBegin();
    const uint32_t opEnd = m_lex.tokenEnd();
    if (t == '!')
        m_edits.replace(opBegin, opEnd, " not ");
    next();
    if (t == '~') {
        // A run of "~" is one or two calls: each call would hold the
        // host's registers for its frame, where a unary operator holds none.
        int count = 1;
        while (tok() == '~') {
            enterLevel();
            ++count;
            m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "");
            next();
        }
        binaryExpr(e, UnaryPriority);
        for (int i = 1; i < count; ++i)
            leaveLevel();
        e.safeCall = false;
        bitwiseNot(e, opBegin, opEnd, mark, count % 2 == 1);
        return;
    }
    binaryExpr(e, UnaryPriority);
    e.safeCall = false;
    // The host folds the negation of a non-zero number constant.
    if (t == '-' && e.kind == Kind::Num && e.number != 0)
        e.number = -e.number;
    else
        e.kind = Kind::Other;
    e.begin = opBegin;
    e.callRoot = false;
    e.topOr = false;
}

inline bool Parser::closureAhead() const
{
    // A name followed by "->", blanks and line ends between.
    const std::string_view source = m_lex.source();
    for (size_t p = m_lex.tokenEnd(); p < source.size(); ++p) {
        const char c = source[p];
        if (c == '-')
            return p + 1 < source.size() && source[p + 1] == '>';
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return false;
}

void Parser::shortClosure(Exp& e)
{
    const int line = m_lex.line();
    e.begin = m_lex.tokenBegin();
    openFunction(false, line);
    if (tok() == TK_oror) {
        m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "function()");
        next();
    } else if (tok() == '|') {
        m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "function(");
        next();
        parameterList('|');
        if (tok() != '|')
            errorExpected('|');
        m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), ")");
        next();
    } else {
        const std::string_view name = m_lex.tokenText();
        declare(name);
        m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "function(", name, ")");
        next();
    }
    if (tok() != TK_arrow)
        errorExpected(TK_arrow);
    const uint32_t arrowBegin = m_lex.tokenBegin();
    const uint32_t arrowEnd = m_lex.tokenEnd();
    next();
    if (tok() == TK_do) {
        m_edits.replace(arrowBegin, arrowEnd, " ");
        m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "");
        next();
        {
            ModeReset mode(m_noMethod);
            statementList();
        }
        checkMatch(TK_end, TK_do, line);
    } else {
        m_edits.replace(arrowBegin, arrowEnd, " return ");
        Exp body;
        expr(body);
        parenthesizeReturn(body);
        m_edits.insertClosing(body.end, " end");
    }
    closeFunction();
    e.kind = Kind::Other;
    e.name = {};
    e.var = -1;
    e.end = m_prevEnd;
    e.callRoot = false;
}

// Names, optionally ending in "...", up to the closing token (not read).
void Parser::parameterList(int closer)
{
    if (tok() == closer)
        return;
    do {
        if (isNameToken(tok())) {
            declare(m_lex.tokenText());
            next();
        } else if (tok() == TK_dots) {
            next();
            m_funcs.back().vararg = true;
            return;
        } else {
            errorSyntax("<name> or '...' expected");
        }
    } while (testNext(','));
}

// `self`: the text of a first argument to add (a checked method's object).
void Parser::callArguments(Exp& e, const char* self, bool recordSelf)
{
    const int line = m_lex.line();
    const uint32_t begin = m_lex.tokenBegin();
    auto selfEdit = [&](const char* shortText, const char* longText) {
        if (recordSelf)
            m_safeEdits.push_back({ m_edits.mark() - 1, SafeEdit::Fixed, false, "", shortText, longText, 0, 0, 0 });
    };
    if (tok() == '(') {
        if (line != m_lex.lastLine())
            errorSyntax("ambiguous syntax (function call x new statement)");
        next();
        if (tok() != ')') {
            if (self) {
                m_edits.replace(begin, begin + 1, "(", self, ",");
                selfEdit("(", "(__qen_v,");
            }
            ModeReset mode(m_noMethod);
            Exp arg;
            exprList(arg);
        } else if (self) {
            m_edits.replace(begin, begin + 1, "(", self);
            selfEdit("(", "(__qen_v");
        }
        checkMatch(')', '(', line);
    } else if (tok() == '{' || tok() == TK_string) {
        // After every opening at the argument, the callee's among them
        // (a guarded method's hidden local): an empty replacement sorts there.
        if (self) {
            m_edits.replace(begin, begin, "(", self, ",");
            selfEdit("", "(__qen_v,");
        }
        if (tok() == '{') {
            Exp table;
            tableConstructor(table);
        } else {
            next();
        }
        if (self) {
            m_edits.insertClosing(m_prevEnd, ")");
            selfEdit("", ")");
        }
    } else {
        errorSyntax("function arguments expected");
    }
    e.kind = Kind::Call;
    e.name = {};
}

void Parser::tableConstructor(Exp& e)
{
    const int line = m_lex.line();
    e.begin = m_lex.tokenBegin();
    check('{');
    ModeReset mode(m_noMethod);
    while (tok() != '}') {
        Exp item;
        if (tok() == '[') {
            next();
            expr(item);
            check(']');
            check('=');
        } else if (isNameToken(tok()) && m_lex.lookahead() == '=') {
            next();
            check('=');
        }
        expr(item);
        if (!testNext(',') && !testNext(';'))
            break;
    }
    checkMatch('}', '{', line);
    e.kind = Kind::Other;
    e.name = {};
    e.end = m_prevEnd;
}

void Parser::functionBody(Exp& e, bool needSelf, int line)
{
    if (tok() == '(' && skipPlain()) {
        e.kind = Kind::Other;
        e.name = {};
        e.end = m_prevEnd;
        return;
    }
    openFunction(false, line);
    check('(');
    if (needSelf)
        declare("self");
    parameterList(')');
    check(')');
    {
        ModeReset mode(m_noMethod);
        statementList();
    }
    if (tok() != TK_end)
        checkMatch(TK_end, TK_function, line);
    closeFunction();
    next();
    e.kind = Kind::Other;
    e.name = {};
    e.end = m_prevEnd;
}

void Parser::parenthesizeReturn(const Exp& e)
{
    if (!e.callRoot)
        return;
    m_edits.insertOpening(e.begin, "(");
    m_edits.insertClosing(e.end, ")");
}

}
