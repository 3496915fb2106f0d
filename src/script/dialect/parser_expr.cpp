// Expressions of the dialect parser.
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

// How a chain of one shift operator is called once it has three operands.
const char* shiftChainHelper(BitOp op)
{
    switch (op) {
    case BitOp::Shl: return "__qen.shlChain(";
    case BitOp::Shr: return "__qen.shrChain(";
    default: return "__qen.sarChain(";
    }
}

bool isShift(BitOp op)
{
    return op == BitOp::Shl || op == BitOp::Shr || op == BitOp::Sar;
}

}

void Parser::expr(Exp& e)
{
    const size_t mark = m_edits.mark();
    binaryExpr(e, 0);
    if (tok() == '?')
        conditional(e, mark);
}

// c ? x : y is c and wrap(x) or y: wrap makes nil and false true values,
// unbox turns them back, so each part is evaluated once and nothing is kept
// outside the expression.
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
    m_helpers = 1;
    // An "or" at the top of the condition would take the "and" into its right side.
    m_edits.insertOpening(e.begin, e.topOr ? "__qen.unbox((" : "__qen.unbox(");
    m_edits.replace(questionBegin, questionEnd, e.topOr ? ") and __qen.wrap(" : " and __qen.wrap(");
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
int Parser::binaryExpr(Exp& e, int limit)
{
    enterLevel();
    const size_t mark = m_edits.mark();
    unaryExpr(e);
    bool topOr = false;
    // The bitwise chain being collected at this level, from m_chain[chainFirst].
    const size_t chainFirst = m_chain.size();
    bool chaining = false;
    BitOp chainOp = BitOp::And;
    // The "??" chain: its closing edit and its last operand.
    int coalesceClose = -1;
    int coalesceTerms = 0;
    uint32_t lastBegin = 0;
    uint32_t lastEnd = 0;
    BinaryOp op = binaryOp(tok());
    while (op.left != 0 && op.left > limit) {
        const uint32_t opBegin = m_lex.tokenBegin();
        const uint32_t opEnd = m_lex.tokenEnd();
        if (op.written)
            m_edits.replace(opBegin, opEnd, op.written);
        if (chaining && (op.op != Op::Bit || op.bit != chainOp)) {
            finishBitChain(e, chainOp, chainFirst);
            chaining = false;
        }
        if (op.op == Op::Bit && !chaining) {
            const OperandName n = operandName(e);
            m_chain.push_back({ e.begin, e.end, 0, 0, n.kind, n.name });
            chaining = true;
            chainOp = op.bit;
        }
        next();
        Exp right;
        const int nextToken = binaryExpr(right, op.right);
        if (op.op == Op::Bit) {
            // Constants fold from the left as long as the chain is one number.
            if (m_chain.size() == chainFirst + 1 && e.kind == Kind::Num && right.kind == Kind::Num) {
                foldTo(e, e.begin, right.end, foldBits(op.bit, e.number, right.number), mark);
                m_chain.back() = { e.begin, e.end, 0, 0, {}, {} };
            } else {
                const OperandName n = operandName(right);
                m_chain.push_back({ right.begin, right.end, opBegin, opEnd, n.kind, n.name });
                e.kind = Kind::Other;
                e.end = right.end;
                e.name = {};
            }
        } else if (op.op == Op::Coalesce) {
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
            if (op.left == 1)
                topOr = true;
            coalesceClose = -1;
            coalesceTerms = 0;
            e.kind = Kind::Other;
            e.end = right.end;
            e.callRoot = false;
        }
        e.safeCall = false;
        op = binaryOp(nextToken);
    }
    if (chaining)
        finishBitChain(e, chainOp, chainFirst);
    e.topOr = topOr;
    leaveLevel();
    return tok();
}

void Parser::unaryExpr(Exp& e)
{
    e.safeCall = false;
    e.callRoot = false;
    e.topOr = false;
    const int t = tok();
    if (t == TK_not || t == '-' || t == '#' || t == '~' || t == '!') {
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

namespace {

// The text of a guard in an expression's applied function; once another
// guard follows, its value is kept instead of returned.
void guardText(std::string& text, bool method, bool keep, const char* step)
{
    text.assign(method ? " if __qen_f==nil then return nil end " : " if __qen_v==nil then return nil end ");
    if (method)
        text.append(keep ? "__qen_v=__qen_f" : "return __qen_f");
    else
        text.append(keep ? "__qen_v=__qen_v" : "return __qen_v").append(step);
}

// A chain is written without a function when it checks few values and each
// one is a path that reads again as it read first.
constexpr int ShortChecks = 4;

}

void Parser::primaryExpr(Exp& e)
{
    const bool statement = m_statement;
    m_statement = false;
    e.begin = m_lex.tokenBegin();
    e.name = {};
    e.var = -1;
    e.callRoot = false;
    e.topOr = false;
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
        e.callRoot = false;
        e.topOr = false;
    } else if (isNameToken(tok())) {
        e.name = m_lex.tokenText();
        e.kind = lookup(e.name, e.var);
        next();
    } else {
        errorSyntax("unexpected symbol");
    }
    // In an expression, the steps after the first "?." run in a function
    // applied to the value so far: each guard returns nil for a nil value,
    // and nothing is kept outside the evaluation. A single guard on a local
    // needs no function: (x ~= nil or nil) and x.step. A statement instead
    // keeps each guarded value in a hidden local and runs the rest under
    // "if"s one after the other, so nil skips it whole.
    e.safeCall = false;
    e.safeOpen = e.safeHeader = e.safeClose = -1;
    e.safeShort = false;
    e.safeVararg = false;
    e.guards = 0;
    e.segOpen = -1;
    e.safeDirect = false;
    uint32_t segBegin = e.begin;
    int lastGuard = -1;  // a statement's last "if" edit
    bool lastGuardFirst = true;
    // An expression's applied function: its edits from safeFirst, the one
    // whose value it returns, and whether the short form can stand for it.
    const size_t safeFirst = m_safeEdits.size();
    int returned = -1;
    int checks = 0;
    bool shortForm = true;
    bool pure = !e.name.empty() && (e.kind == Kind::Local || e.kind == Kind::Upval || e.kind == Kind::Global);
    const int varargsBefore = m_funcs.back().varargUses;
    std::string& text = m_chainText;
    auto openApplied = [&](uint32_t pos) {
        m_helpers = 1;
        e.safeOpen = static_cast<int>(m_edits.mark());
        m_edits.insertOpening(e.begin, "(__qen.apply(");
        e.safeHeader = static_cast<int>(m_edits.mark());
        m_edits.insertOpening(pos, ",function(__qen_v) local __qen_f");
    };
    auto keepReturned = [&]() {
        if (returned < 0)
            return;
        SafeEdit& r = m_safeEdits[static_cast<size_t>(returned)];
        r.keep = true;
        guardText(text, r.kind == SafeEdit::MethodGuard, true, r.step);
        m_edits.setText(r.edit, text);
    };
    auto check = [&]() {
        if (!pure || ++checks > ShortChecks)
            shortForm = false;
    };
    // A statement's next guarded value goes to `local`; two hidden locals
    // serve the whole chain.
    auto guardValue = [&](const char* local) {
        if (e.guards == 0)
            m_edits.insertOpening(e.begin, "do local __qen_o,__qen_s ", local, "=");
        else
            m_edits.setText(static_cast<size_t>(lastGuard), lastGuardFirst ? " if __qen_s~=nil then " : " end if __qen_s~=nil then ",
                            local, "=");
        lastGuardFirst = e.guards == 0;
    };
    auto guardIf = [&]() { return e.guards == 0 ? " if __qen_s~=nil then " : " end if __qen_s~=nil then "; };
    // ":" name, optionally "?.", arguments.
    auto methodCall = [&](uint32_t colonBegin, uint32_t colonEnd) {
        next();
        const uint32_t nameBegin = m_lex.tokenBegin();
        const uint32_t nameEnd = m_lex.tokenEnd();
        checkName();
        if (tok() != TK_safe || m_noSafe) {
            callArguments(e);
            pure = false;
            return;
        }
        const uint32_t safeBegin = m_lex.tokenBegin();
        const uint32_t safeEnd = m_lex.tokenEnd();
        next();
        if (statement) {
            guardValue("__qen_o");
            m_edits.replace(colonBegin, colonEnd, " __qen_s=__qen_o.");
            lastGuard = static_cast<int>(m_edits.mark());
            m_edits.replace(safeBegin, safeEnd, guardIf());
            e.segOpen = static_cast<int>(m_edits.mark());
            m_edits.insertOpening(safeEnd, "__qen_s");
            ++e.guards;
            segBegin = safeEnd;
            callArguments(e, "__qen_o");
            return;
        }
        if (e.safeOpen < 0)
            openApplied(colonBegin);
        check();
        keepReturned();
        m_edits.replace(colonBegin, colonEnd, " __qen_f=__qen_v.");
        m_safeEdits.push_back({ m_edits.mark() - 1, SafeEdit::Fixed, false, "", ":", " __qen_f=__qen_v.", 0, 0, 0 });
        guardText(text, true, false, "");
        m_edits.replace(safeBegin, safeEnd, text);
        returned = static_cast<int>(m_safeEdits.size());
        m_safeEdits.push_back({ m_edits.mark() - 1, SafeEdit::MethodGuard, false, "", "", "", colonBegin, nameEnd, nameBegin });
        callArguments(e, "__qen_v", true);
        pure = false;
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
                m_edits.replace(safeBegin, safeEnd, guardIf());
                e.segOpen = static_cast<int>(m_edits.mark());
                m_edits.insertOpening(safeEnd, name ? "__qen_s." : "__qen_s");
                ++e.guards;
            } else {
                if (e.safeOpen < 0)
                    openApplied(safeBegin);
                check();
                keepReturned();
                const char* step = name ? "." : "";
                guardText(text, false, false, step);
                m_edits.replace(safeBegin, safeEnd, text);
                returned = static_cast<int>(m_safeEdits.size());
                m_safeEdits.push_back({ m_edits.mark() - 1, SafeEdit::Guard, false, step, "", "", safeBegin, safeEnd, 0 });
            }
            segBegin = safeEnd;
            e.safeDirect = true;
            e.var = -1;
            if (name) {
                e.keyBegin = e.keyEnd = 0;
                e.name = checkName();
                e.kind = Kind::Indexed;
            } else if (step == '[') {
                pure = bracketIndex(e) && pure;
            } else if (step == ':') {
                const uint32_t colonBegin = m_lex.tokenBegin();
                methodCall(colonBegin, m_lex.tokenEnd());
                pure = false;
            } else {
                callArguments(e);
                pure = false;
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
            pure = bracketIndex(e) && pure;
            e.safeDirect = false;
            continue;
        }
        case ':': {
            if (m_noMethod)
                break;
            const uint32_t colonBegin = m_lex.tokenBegin();
            methodCall(colonBegin, m_lex.tokenEnd());
            e.safeDirect = false;
            pure = false;
            continue;
        }
        case '(':
        case TK_string:
        case '{':
            callArguments(e);
            e.safeDirect = false;
            pure = false;
            continue;
        default:
            break;
        }
        break;
    }
    e.end = m_prevEnd;
    e.segBegin = segBegin;
    if (statement || e.safeOpen < 0) {
        if (!statement)
            e.safeDirect = false;
        return;
    }
    e.safeVararg = m_funcs.back().varargUses != varargsBefore;
    if (e.safeVararg)
        m_edits.setText(static_cast<size_t>(e.safeHeader), ",function(__qen_v,...) local __qen_f");
    e.safeClose = static_cast<int>(m_edits.mark());
    m_edits.insertClosing(e.end, e.safeVararg ? " end,...))" : " end))");
    m_lastSafeEdits.assign(m_safeEdits.begin() + static_cast<std::ptrdiff_t>(safeFirst), m_safeEdits.end());
    m_safeEdits.resize(safeFirst);
    m_lastSafeClose = e.safeClose;
    // The checks repeat the paths at the chain's start: they must hold no
    // line end and no comment.
    uint32_t pathsEnd = e.begin;
    for (const SafeEdit& c : m_lastSafeEdits)
        if (c.kind != SafeEdit::Fixed)
            pathsEnd = c.end;
    shortForm = shortForm && m_lex.source().substr(e.begin, pathsEnd - e.begin).find_first_of("\r\n-") == std::string_view::npos;
    e.safeShort = shortForm && checks > 0;
    if (e.safeShort)
        setSafeForm(e, true, false);
    e.safeCall = e.kind == Kind::Call;
    e.kind = Kind::Other;
    e.name = {};
    e.var = -1;
    e.safeDirect = false;
}

// "[" key "]" after the value so far. Whether the key reads again as it
// read first: a constant or a variable, written as the host reads it.
bool Parser::bracketIndex(Exp& e)
{
    e.indexBegin = m_lex.tokenBegin();
    next();
    Exp key;
    const size_t mark = m_edits.mark();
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
    switch (key.kind) {
    case Kind::Nil: case Kind::False: case Kind::True: case Kind::Str: case Kind::Num: case Kind::Local: case Kind::Upval:
        return m_edits.mark() == mark;
    default:
        return false;
    }
}

// Where a list is adjusted to more results than it has expressions, a safe
// call as its last one gives all its results (nils when skipped): its
// applied function is called outside parentheses.
void Parser::spreadSafeCall(Exp& e, int wanted, int given)
{
    if (!e.safeCall || wanted <= given || e.safeClose < 0 || e.safeClose != m_lastSafeClose)
        return;
    setSafeForm(e, false, true);
    e.safeCall = false;
}

void Parser::setSafeForm(const Exp& e, bool shortForm, bool spread)
{
    const std::string_view source = m_lex.source();
    if (shortForm) {
        // (p~=nil or nil) and ... for each checked path p, then the chain as written.
        std::string& checks = m_safeChecks;
        checks.assign("(");
        for (const SafeEdit& c : m_lastSafeEdits) {
            if (c.kind == SafeEdit::Fixed)
                continue;
            checks.append("(");
            uint32_t pos = e.begin;
            for (const SafeEdit& g : m_lastSafeEdits) {
                if (&g == &c)
                    break;
                if (g.kind != SafeEdit::Guard)
                    continue;
                checks.append(source.substr(pos, g.begin - pos)).append(g.step);
                pos = g.end;
            }
            checks.append(source.substr(pos, c.begin - pos));
            if (c.kind == SafeEdit::MethodGuard)
                checks.append(".").append(source.substr(c.nameBegin, c.end - c.nameBegin));
            checks.append("~=nil or nil) and ");
        }
        m_edits.setText(static_cast<size_t>(e.safeOpen), checks);
        m_edits.setText(static_cast<size_t>(e.safeHeader), "");
        for (const SafeEdit& c : m_lastSafeEdits)
            m_edits.setText(c.edit, c.kind == SafeEdit::Guard ? c.step : c.shortText);
        m_edits.setText(static_cast<size_t>(e.safeClose), ")");
        return;
    }
    m_edits.setText(static_cast<size_t>(e.safeOpen), spread ? "__qen.apply(" : "(__qen.apply(");
    m_edits.setText(static_cast<size_t>(e.safeHeader), e.safeVararg ? ",function(__qen_v,...) local __qen_f" : ",function(__qen_v) local __qen_f");
    for (const SafeEdit& c : m_lastSafeEdits) {
        if (c.kind == SafeEdit::Fixed) {
            m_edits.setText(c.edit, c.longText);
        } else {
            guardText(m_chainText, c.kind == SafeEdit::MethodGuard, c.keep, c.step);
            m_edits.setText(c.edit, m_chainText);
        }
    }
    if (spread)
        m_edits.setText(static_cast<size_t>(e.safeClose), e.safeVararg ? " end,...)" : " end)");
    else
        m_edits.setText(static_cast<size_t>(e.safeClose), e.safeVararg ? " end,...))" : " end))");
}

void Parser::closeGuards(const Exp& e, uint32_t pos)
{
    if (e.guards > 0)
        m_edits.insertClosing(pos, " end end");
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

// ,"local 'a'" for an operand with a name; ,nil for a nameless one when
// a name must follow it; nothing otherwise.
void Parser::nameArgument(std::string& text, const ChainOperand& operand, bool nilIfNone)
{
    if (!operand.kind.empty())
        text.append(",\"").append(operand.kind).append(" '").append(operand.name).append("'\"");
    else if (nilIfNone)
        text.append(",nil");
}

void Parser::finishBitChain(Exp& e, BitOp op, size_t first)
{
    const size_t last = m_chain.size() - 1;
    if (last > first) {
        m_helpers = 1;
        if (!isShift(op) || last == first + 1) {
            bitTree(op, first, last);
        } else {
            // a << b << c: the counts combined, then one shift.
            countTree(first + 1, last);
            m_edits.insertOpening(m_chain[first].begin, shiftChainHelper(op));
            m_edits.replace(m_chain[first + 1].opBegin, m_chain[first + 1].opEnd, ",");
            m_chainText.clear();
            nameArgument(m_chainText, m_chain[first], false);
            m_chainText.append(")");
            m_edits.insertClosing(m_chain[last].end, m_chainText);
        }
        e.kind = Kind::Other;
        e.begin = m_chain[first].begin;
        e.end = m_chain[last].end;
        e.name = {};
        e.var = -1;
        e.callRoot = true;
    }
    m_chain.resize(first);
}

// op(op(a, b), op(c, d)): the operators that chain are associative, and a
// split that leaves the left part the larger one keeps three operands in
// their left-to-right order of operations. Inner calls are made first, so
// that at a shared position their openings fall inside and closings before.
void Parser::bitTree(BitOp op, size_t first, size_t last)
{
    const size_t split = first + (last - first + 1 + 1) / 2 - 1;
    if (split > first)
        bitTree(op, first, split);
    if (last > split + 1)
        bitTree(op, split + 1, last);
    m_edits.insertOpening(m_chain[first].begin, bitHelper(op), "(");
    m_edits.replace(m_chain[split + 1].opBegin, m_chain[split + 1].opEnd, ",");
    m_chainText.clear();
    const ChainOperand none;
    const ChainOperand& left = split == first ? m_chain[first] : none;
    const ChainOperand& right = last == split + 1 ? m_chain[last] : none;
    nameArgument(m_chainText, left, !right.kind.empty());
    nameArgument(m_chainText, right, false);
    m_chainText.append(")");
    m_edits.insertClosing(m_chain[last].end, m_chainText);
}

void Parser::countTree(size_t first, size_t last)
{
    if (first == last) {
        m_edits.insertOpening(m_chain[first].begin, "__qen.count(");
        m_chainText.clear();
        nameArgument(m_chainText, m_chain[first], false);
        m_chainText.append(")");
        m_edits.insertClosing(m_chain[first].end, m_chainText);
        return;
    }
    const size_t split = first + (last - first + 1 + 1) / 2 - 1;
    countTree(first, split);
    countTree(split + 1, last);
    m_edits.insertOpening(m_chain[first].begin, "__qen.countSum(");
    m_edits.replace(m_chain[split + 1].opBegin, m_chain[split + 1].opEnd, ",");
    m_edits.insertClosing(m_chain[last].end, ")");
}

// `odd`: an odd number of "~" complements; an even one converts, with the
// same check of the operand.
void Parser::bitwiseNot(Exp& e, uint32_t opBegin, uint32_t opEnd, size_t mark, bool odd)
{
    if (e.kind == Kind::Num) {
        foldTo(e, opBegin, e.end, odd ? foldBits(BitOp::Not, e.number, 0) : toBit(e.number), mark);
        return;
    }
    m_helpers = 1;
    if (odd)
        m_edits.replace(opBegin, opEnd, bitHelper(BitOp::Not), "(");
    else
        m_edits.replace(opBegin, opEnd, bitHelper(BitOp::Not), "(", bitHelper(BitOp::Not), "(");
    const char* const close = odd ? ")" : "))";
    const OperandName n = operandName(e);
    if (n.kind.empty())
        m_edits.insertClosing(e.end, close);
    else
        m_edits.insertClosing(e.end, ",\"", n.kind, " '", n.name, "'\"", close);
    e.kind = Kind::Other;
    e.begin = opBegin;
    e.name = {};
    e.callRoot = true;
    e.topOr = false;
}

void Parser::parenthesizeReturn(const Exp& e)
{
    if (!e.callRoot)
        return;
    m_edits.insertOpening(e.begin, "(");
    m_edits.insertClosing(e.end, ")");
}

}
