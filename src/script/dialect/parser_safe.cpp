// Safe navigation in expressions and statements of the dialect parser.
#include "script/dialect/modereset.h"
#include "script/dialect/parser.h"

#include <string>

namespace dialect {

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
    e.safeCall = false;
    e.safeOpen = e.safeHeader = e.safeClose = -1;
    e.safeShort = false;
    e.safeVararg = false;
    e.guards = 0;
    e.segOpen = -1;
    e.safeDirect = false;
    bool pure = !e.name.empty() && (e.kind == Kind::Local || e.kind == Kind::Upval || e.kind == Kind::Global);
    const int varargsBefore = m_funcs.back().varargUses;
    // Most chains hold no "?.": their steps are read here, and the first
    // "?." or method call hands the chain on.
    for (;;) {
        switch (tok()) {
        case TK_safe:
            if (m_noSafe)
                break;
            safeSuffixes(e, statement, pure, varargsBefore, nullptr);
            return;
        case '.':
            fieldStep(e);
            continue;
        case '[':
            pure = bracketIndex(e) && pure;
            continue;
        case ':': {
            if (m_noMethod)
                break;
            MethodStep step{ m_lex.tokenBegin(), m_lex.tokenEnd(), 0, 0 };
            next();
            step.nameBegin = m_lex.tokenBegin();
            step.nameEnd = m_lex.tokenEnd();
            checkName();
            if (tok() == TK_safe && !m_noSafe) {
                safeSuffixes(e, statement, pure, varargsBefore, &step);
                return;
            }
            callArguments(e);
            pure = false;
            continue;
        }
        case '(':
        case TK_string:
        case '{':
            callArguments(e);
            pure = false;
            continue;
        default:
            break;
        }
        break;
    }
    e.end = m_prevEnd;
    e.segBegin = e.begin;
}

// "." and a name after the value so far.
void Parser::fieldStep(Exp& e)
{
    e.indexBegin = m_lex.tokenBegin();
    e.keyBegin = e.keyEnd = 0;
    next();
    e.name = checkName();
    e.kind = Kind::Indexed;
    e.var = -1;
}

// The steps of a chain from its first "?.", or from a method whose name
// "?." follows (`method`: its ":").
void Parser::safeSuffixes(Exp& e, bool statement, bool pure, int varargsBefore, const MethodStep* method)
{
    // In an expression, the steps after the first "?." run in a function
    // applied to the value so far: each guard returns nil for a nil value,
    // and nothing is kept outside the evaluation. A chain whose checked
    // values are a few paths of variables and constant keys needs no
    // function: (p ~= nil or nil) and p.step, which the JIT compiles. A
    // statement instead keeps each guarded value in a hidden local and runs
    // the rest under "if"s one after the other, so nil skips it whole.
    uint32_t segBegin = e.begin;
    int lastGuard = -1;  // a statement's last "if" edit
    bool lastGuardFirst = true;
    // An expression's applied function: its edits from safeFirst, the one
    // whose value it returns, and whether the short form can stand for it.
    const size_t safeFirst = m_safeEdits.size();
    int returned = -1;
    int checks = 0;
    bool shortForm = true;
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
    // The "?." after a method's name, then its arguments.
    auto safeMethod = [&](uint32_t colonBegin, uint32_t colonEnd, uint32_t nameBegin, uint32_t nameEnd) {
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
        safeMethod(colonBegin, colonEnd, nameBegin, nameEnd);
    };
    if (method) {
        safeMethod(method->colonBegin, method->colonEnd, method->nameBegin, method->nameEnd);
        e.safeDirect = false;
        pure = false;
    }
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
            fieldStep(e);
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

}
