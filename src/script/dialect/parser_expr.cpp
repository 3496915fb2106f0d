// Expressions of the dialect parser.
#include "script/dialect/parser.h"

#include <string>

namespace dialect {

namespace {

constexpr int UnaryPriority = 12;

enum class Op : uint8_t { Plain, Bit, Coalesce };

struct BinaryOp
{
    Op op = Op::Plain;
    BitOp bit = BitOp::And;
    uint8_t left = 0;  // 0: not an infix operator
    uint8_t right = 0;
    const char* written = nullptr;  // the host's spelling of a second written form
};

// Parse modes that parentheses, brackets, arguments and tables reset.
class ModeReset
{
public:
    explicit ModeReset(bool& noMethod, bool value = false) : m_flag(noMethod), m_saved(noMethod) { m_flag = value; }
    ~ModeReset() { m_flag = m_saved; }
    ModeReset(const ModeReset&) = delete;
    ModeReset& operator=(const ModeReset&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

BinaryOp binaryOp(int token)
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
    case TK_bangeq: return { Op::Plain, BitOp::And, 3, 3, "~=" };
    case TK_andand: return { Op::Plain, BitOp::And, 2, 2, " and " };
    case TK_oror: return { Op::Plain, BitOp::And, 1, 1, " or " };
    case TK_coalesce: return { Op::Coalesce, BitOp::And, 1, 1 };
    default: return {};
    }
}

int helperIndex(BitOp op)
{
    return static_cast<int>(op);
}

}

void Parser::expr(Exp& e)
{
    const size_t mark = m_edits.mark();
    binaryExpr(e, 0);
    if (tok() == '?')
        conditional(e, mark);
}

// c ? x : y keeps the chosen value in the state's value slot, so that each
// part is evaluated once and false or nil come through as they are.
void Parser::conditional(Exp& e, size_t)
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
    m_helpers |= HelperPut | HelperTake;
    m_edits.insertOpening(e.begin, "(__qen_take((");
    m_edits.replace(questionBegin, questionEnd, ") and __qen_put(");
    m_edits.replace(colonBegin, colonEnd, ") or __qen_put(");
    m_edits.insertClosing(last.end, ")))");
    e.kind = Kind::Other;
    e.end = last.end;
    e.name = {};
    e.safeCall = false;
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

int Parser::binaryExpr(Exp& e, int limit)
{
    enterLevel();
    const size_t mark = m_edits.mark();
    unaryExpr(e);
    BinaryOp op = binaryOp(tok());
    while (op.left != 0 && op.left > limit) {
        const uint32_t opBegin = m_lex.tokenBegin();
        const uint32_t opEnd = m_lex.tokenEnd();
        if (op.written)
            m_edits.replace(opBegin, opEnd, op.written);
        next();
        Exp right;
        const int nextToken = binaryExpr(right, op.right);
        if (op.op == Op::Bit) {
            bitwise(e, right, op.bit, opBegin, opEnd, mark);
        } else if (op.op == Op::Coalesce) {
            m_helpers |= HelperIsNil | HelperPut | HelperTake;
            m_edits.insertOpening(e.begin, "(__qen_take(__qen_isnil(");
            m_edits.replace(opBegin, opEnd, ") and __qen_put(");
            m_edits.insertClosing(right.end, ")))");
            e.kind = Kind::Other;
            e.end = right.end;
            e.name = {};
        } else {
            e.kind = Kind::Other;
            e.end = right.end;
        }
        e.safeCall = false;
        op = binaryOp(nextToken);
    }
    leaveLevel();
    return tok();
}

void Parser::unaryExpr(Exp& e)
{
    e.safeCall = false;
    const int t = tok();
    if (t == TK_not || t == '-' || t == '#' || t == '~' || t == '!') {
        const size_t mark = m_edits.mark();
        const uint32_t opBegin = m_lex.tokenBegin();
        const uint32_t opEnd = m_lex.tokenEnd();
        if (t == '!')
            m_edits.replace(opBegin, opEnd, " not ");
        next();
        binaryExpr(e, UnaryPriority);
        e.safeCall = false;
        if (t == '~') {
            bitwiseNot(e, opBegin, opEnd, mark);
            return;
        }
        // The host folds the negation of a non-zero number constant.
        if (t == '-' && e.kind == Kind::Num && e.number != 0)
            e.number = -e.number;
        else
            e.kind = Kind::Other;
        e.begin = opBegin;
        return;
    }
    simpleExpr(e);
}

void Parser::simpleExpr(Exp& e)
{
    e.begin = m_lex.tokenBegin();
    e.name = {};
    e.var = -1;
    switch (tok()) {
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

void Parser::primaryExpr(Exp& e)
{
    const bool statement = m_statement;
    m_statement = false;
    e.begin = m_lex.tokenBegin();
    e.name = {};
    e.var = -1;
    if (tok() == '(') {
        const int line = m_lex.line();
        const uint32_t begin = m_lex.tokenBegin();
        next();
        {
            ModeReset mode(m_noMethod);
            expr(e);
        }
        checkMatch(')', '(', line);
        if (e.kind != Kind::Num)
            e.kind = Kind::Other;
        e.begin = begin;
        e.name = {};
        e.var = -1;
    } else if (isNameToken(tok())) {
        e.name = m_lex.tokenText();
        e.kind = lookup(e.name, e.var);
        next();
    } else {
        errorSyntax("unexpected symbol");
    }
    // In an expression, safe navigation keeps the value so far in the value
    // slot: nil ends the whole chain, anything else goes on (a false value
    // fails as it would). A statement instead keeps each guarded value in a
    // hidden local and runs the rest under "if", so nil skips it whole.
    e.safeCall = false;
    e.outerOpen = e.outerResume = e.outerClose = -1;
    e.outerMethod = false;
    e.guards = 0;
    e.segOpen = -1;
    e.safeDirect = false;
    uint32_t segBegin = e.begin;
    bool outerActive = false;
    bool outerInSegment = false;  // the outer guard is a method check of this stretch
    std::string pending;          // closings of method checks inside the outer guard
    int lastGuard = -1;           // a statement's last "if" edit
    // A statement's next guarded value goes to `local`; two hidden locals
    // serve the whole chain.
    auto guardValue = [&](const char* local) {
        if (e.guards == 0)
            m_edits.insertOpening(e.begin, "do local __qen_o,__qen_s ", local, "=");
        else
            m_edits.setText(lastGuard, " if __qen_s~=nil then ", local, "=");
    };
    // ":" name, optionally "?.", arguments.
    auto methodCall = [&](uint32_t colonBegin, uint32_t colonEnd) {
        next();
        const uint32_t nameBegin = m_lex.tokenBegin();
        const uint32_t nameEnd = m_lex.tokenEnd();
        const std::string_view method = checkName();
        if (tok() != TK_safe || m_noSafe) {
            callArguments(e);
            return;
        }
        const uint32_t safeBegin = m_lex.tokenBegin();
        const uint32_t safeEnd = m_lex.tokenEnd();
        next();
        if (statement) {
            guardValue("__qen_o");
            m_edits.replace(colonBegin, colonEnd, " __qen_s=__qen_o.");
            lastGuard = static_cast<int>(m_edits.mark());
            m_edits.replace(safeBegin, safeEnd, " if __qen_s~=nil then ");
            e.segOpen = static_cast<int>(m_edits.mark());
            m_edits.insertOpening(safeEnd, "__qen_s");
            ++e.guards;
            segBegin = safeEnd;
            callArguments(e, "__qen_o");
            return;
        }
        m_helpers |= HelperKept | HelperMethodIsNil | HelperPut | HelperTake;
        if (!pending.empty()) {
            m_edits.insertClosing(colonBegin, pending);
            pending.clear();
        }
        if (outerActive && outerInSegment) {
            m_edits.insertClosing(colonBegin, ")))");
            outerActive = false;
        }
        const int open = static_cast<int>(m_edits.mark());
        m_edits.insertOpening(segBegin, "(__qen_take(__qen_misnil(");
        m_edits.replace(colonBegin, colonEnd, ",");
        m_edits.replace(nameBegin, nameEnd, "\"", method, "\"");
        const int resume = static_cast<int>(m_edits.mark());
        m_edits.replace(safeBegin, safeEnd, ") or __qen_put(__qen_take()");
        callArguments(e, "__qen_kept()");
        if (outerActive) {
            pending = ")))";
        } else {
            outerActive = true;
            outerInSegment = true;
            e.outerOpen = open;
            e.outerResume = resume;
            e.outerMethod = true;
        }
    };
    for (;;) {
        switch (tok()) {
        case TK_safe: {
            if (m_noSafe)
                break;
            const uint32_t safeBegin = m_lex.tokenBegin();
            const uint32_t safeEnd = m_lex.tokenEnd();
            next();
            const int step = tok();
            const bool name = isNameToken(step);
            if (!name && step != '[' && step != ':' && step != '(' && step != TK_string && step != '{')
                errorExpected(TK_name);
            if (step == ':' && m_noMethod)
                errorSyntax("unexpected symbol");
            if (statement) {
                guardValue("__qen_s");
                lastGuard = static_cast<int>(m_edits.mark());
                m_edits.replace(safeBegin, safeEnd, " if __qen_s~=nil then ");
                e.segOpen = static_cast<int>(m_edits.mark());
                m_edits.insertOpening(safeEnd, name ? "__qen_s." : "__qen_s");
                ++e.guards;
            } else {
                m_helpers |= HelperIsNil | HelperPut | HelperTake;
                if (!pending.empty())
                    m_edits.insertClosing(safeBegin, pending);
                pending.clear();
                if (outerActive)
                    m_edits.insertClosing(safeBegin, ")))");
                outerActive = true;
                outerInSegment = false;
                e.outerOpen = static_cast<int>(m_edits.mark());
                m_edits.insertOpening(e.begin, "(__qen_take(__qen_isnil(");
                e.outerResume = static_cast<int>(m_edits.mark());
                m_edits.replace(safeBegin, safeEnd, ") or __qen_put(");
                m_edits.insertOpening(safeEnd, name ? "__qen_take()." : "__qen_take()");
                e.outerMethod = false;
            }
            segBegin = safeEnd;
            e.safeDirect = true;
            e.var = -1;
            if (name) {
                e.keyBegin = e.keyEnd = 0;
                e.name = checkName();
                e.kind = Kind::Indexed;
            } else if (step == '[') {
                bracketIndex(e);
            } else if (step == ':') {
                const uint32_t colonBegin = m_lex.tokenBegin();
                methodCall(colonBegin, m_lex.tokenEnd());
            } else {
                callArguments(e);
            }
            continue;
        }
        case '.':
            e.indexBegin = m_lex.tokenBegin();
            e.keyBegin = e.keyEnd = 0;
            next();
            e.name = checkName();
            e.kind = Kind::Indexed;
            e.var = -1;
            e.safeDirect = false;
            continue;
        case '[': {
            bracketIndex(e);
            e.safeDirect = false;
            continue;
        }
        case ':': {
            if (m_noMethod)
                break;
            const uint32_t colonBegin = m_lex.tokenBegin();
            methodCall(colonBegin, m_lex.tokenEnd());
            e.safeDirect = false;
            continue;
        }
        case '(':
        case TK_string:
        case '{':
            callArguments(e);
            e.safeDirect = false;
            continue;
        default:
            break;
        }
        break;
    }
    e.end = m_prevEnd;
    e.segBegin = segBegin;
    if (statement || !outerActive) {
        if (!statement)
            e.safeDirect = false;
        return;
    }
    if (!pending.empty())
        m_edits.insertClosing(e.end, pending);
    e.outerClose = static_cast<int>(m_edits.mark());
    m_edits.insertClosing(e.end, ")))");
    e.safeCall = e.kind == Kind::Call;
    e.kind = Kind::Other;
    e.name = {};
    e.var = -1;
    e.safeDirect = false;
}

// "[" key "]" after the value so far.
void Parser::bracketIndex(Exp& e)
{
    e.indexBegin = m_lex.tokenBegin();
    next();
    Exp key;
    {
        ModeReset mode(m_noMethod);
        expr(key);
    }
    e.keyBegin = key.begin;
    e.keyEnd = m_lex.tokenBegin();
    check(']');
    e.kind = Kind::Indexed;
    e.name = {};
    e.var = -1;
}

// Where a list is adjusted to more results than it has expressions, a safe
// call as its last one gives all its results (nils when skipped).
void Parser::spreadSafeCall(Exp& e, int wanted, int given)
{
    if (!e.safeCall || wanted <= given || e.outerClose < 0)
        return;
    m_helpers |= HelperPutAll | HelperTakeAll;
    m_edits.setText(e.outerOpen, e.outerMethod ? "__qen_takeall(__qen_misnil(" : "__qen_takeall(__qen_isnil(");
    m_edits.setText(e.outerResume, e.outerMethod ? ") or __qen_putall(__qen_take()" : ") or __qen_putall(");
    m_edits.setText(e.outerClose, "))");
    e.safeCall = false;
}

void Parser::closeGuards(const Exp& e, uint32_t pos)
{
    if (e.guards == 0)
        return;
    std::string ends;
    for (int i = 0; i <= e.guards; ++i)
        ends += " end";
    m_edits.insertClosing(pos, ends);
}

bool Parser::closureAhead() const
{
    // A name followed by "->", blanks and line ends between.
    const std::string_view source = m_lex.source();
    size_t p = m_lex.tokenEnd();
    while (p < source.size() && (source[p] == ' ' || source[p] == '\t' || source[p] == '\n' || source[p] == '\r'))
        ++p;
    return p + 1 < source.size() && source[p] == '-' && source[p + 1] == '>';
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
        m_edits.insertClosing(body.end, " end");
    }
    closeFunction();
    e.kind = Kind::Other;
    e.name = {};
    e.var = -1;
    e.end = m_prevEnd;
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
void Parser::callArguments(Exp& e, const char* self)
{
    const int line = m_lex.line();
    const uint32_t begin = m_lex.tokenBegin();
    if (tok() == '(') {
        if (line != m_lex.lastLine())
            errorSyntax("ambiguous syntax (function call x new statement)");
        next();
        if (tok() != ')') {
            if (self)
                m_edits.replace(begin, begin + 1, "(", self, ",");
            ModeReset mode(m_noMethod);
            Exp arg;
            exprList(arg);
        } else if (self) {
            m_edits.replace(begin, begin + 1, "(", self);
        }
        checkMatch(')', '(', line);
    } else if (tok() == '{' || tok() == TK_string) {
        // After every opening at the argument, the callee's among them
        // (a guarded method's hidden local): an empty replacement sorts there.
        if (self)
            m_edits.replace(begin, begin, "(", self, ",");
        if (tok() == '{') {
            Exp table;
            tableConstructor(table);
        } else {
            next();
        }
        if (self)
            m_edits.insertClosing(m_prevEnd, ")");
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

Parser::OperandName Parser::operandName(const Exp& e) const
{
    switch (e.kind) {
    case Kind::Local: return { "local", e.name };
    case Kind::Upval: return { "upvalue", e.name };
    case Kind::Global: return { "global", e.name };
    case Kind::Indexed:
        if (!e.name.empty())
            return { "field", e.name };
        return {};
    default: return {};
    }
}

void Parser::foldTo(Exp& e, uint32_t begin, uint32_t end, int32_t value, size_t mark)
{
    m_edits.dropFrom(mark);
    m_edits.replace(begin, end, "(", std::to_string(value), ")");
    e.kind = Kind::Num;
    e.number = value;
    e.begin = begin;
    e.end = end;
    e.name = {};
}

void Parser::bitwise(Exp& left, const Exp& right, BitOp op, uint32_t opBegin, uint32_t opEnd, size_t mark)
{
    if (left.kind == Kind::Num && right.kind == Kind::Num) {
        foldTo(left, left.begin, right.end, foldBits(op, left.number, right.number), mark);
        return;
    }
    const int index = helperIndex(op);
    m_helpers |= 1u << index;
    // Parentheses keep the call out of tail position, so an error names the caller's line.
    m_edits.insertOpening(left.begin, "(", helperLocalName(index), "(");
    m_edits.replace(opBegin, opEnd, ",");
    // The operands' names follow as strings for the error message; a
    // nameless left one before a named right one is nil.
    const OperandName l = operandName(left);
    const OperandName r = operandName(right);
    if (!r.kind.empty() && !l.kind.empty())
        m_edits.insertClosing(right.end, ",\"", l.kind, " '", l.name, "'\",\"", r.kind, " '", r.name, "'\"))");
    else if (!r.kind.empty())
        m_edits.insertClosing(right.end, ",nil,\"", r.kind, " '", r.name, "'\"))");
    else if (!l.kind.empty())
        m_edits.insertClosing(right.end, ",\"", l.kind, " '", l.name, "'\"))");
    else
        m_edits.insertClosing(right.end, "))");
    left.kind = Kind::Other;
    left.end = right.end;
    left.name = {};
}

void Parser::bitwiseNot(Exp& e, uint32_t opBegin, uint32_t opEnd, size_t mark)
{
    if (e.kind == Kind::Num) {
        foldTo(e, opBegin, e.end, foldBits(BitOp::Not, e.number, 0), mark);
        return;
    }
    const int index = helperIndex(BitOp::Not);
    m_helpers |= 1u << index;
    m_edits.replace(opBegin, opEnd, "(", helperLocalName(index), "(");
    const OperandName n = operandName(e);
    if (n.kind.empty())
        m_edits.insertClosing(e.end, "))");
    else
        m_edits.insertClosing(e.end, ",\"", n.kind, " '", n.name, "'\"))");
    e.kind = Kind::Other;
    e.begin = opBegin;
    e.name = {};
}

}
