// Tokens, scopes and statements of the dialect parser.
#include "script/dialect/parser.h"

#include <string>

namespace dialect {

namespace {
constexpr int MaxLevels = 200;
const char* const HelperLocals[HelperCount] = {
    "__qen_band", "__qen_bor", "__qen_bxor", "__qen_bshl", "__qen_bshr", "__qen_bsar", "__qen_bnot",
};
}

const char* helperLocalName(int index)
{
    return HelperLocals[index];
}

Parser::Parser(Lexer& lexer, Edits& edits)
    : m_lex(lexer)
    , m_edits(edits)
{
}

void Parser::next()
{
    if (m_lex.token() != TK_eof)
        m_lastTokenEnd = m_lex.tokenEnd();
    m_prevEnd = m_lex.tokenEnd();
    m_lex.next();
}

bool Parser::testNext(int token)
{
    if (tok() != token)
        return false;
    next();
    return true;
}

void Parser::errorExpected(int token)
{
    m_lex.error(tok(), "'" + m_lex.tokenString(token) + "' expected");
}

void Parser::errorSyntax(const char* message)
{
    m_lex.error(tok(), message);
}

void Parser::check(int token)
{
    if (tok() != token)
        errorExpected(token);
    next();
}

void Parser::checkMatch(int what, int who, int line)
{
    if (testNext(what))
        return;
    if (line == m_lex.line())
        errorExpected(what);
    m_lex.error(tok(), "'" + m_lex.tokenString(what) + "' expected (to close '" + m_lex.tokenString(who) + "' at line "
                           + std::to_string(line) + ")");
}

std::string_view Parser::checkName()
{
    if (!isNameToken(tok()))
        errorExpected(TK_name);
    const std::string_view name = m_lex.tokenText();
    next();
    return name;
}

void Parser::enterLevel()
{
    if (++m_level >= MaxLevels)
        m_lex.error(0, "chunk has too many syntax levels");
}

void Parser::errorLimit(int limit, const char* what)
{
    const Function& f = m_funcs.back();
    if (f.lineDefined == 0)
        m_lex.error(0, "main function has more than " + std::to_string(limit) + " " + what);
    m_lex.error(0, "function at line " + std::to_string(f.lineDefined) + " has more than " + std::to_string(limit) + " " + what);
}

Parser::Kind Parser::lookup(std::string_view name) const
{
    const size_t base = m_funcs.back().varBase;
    for (size_t i = m_vars.size(); i-- > 0;)
        if (m_vars[i] == name)
            return i >= base ? Kind::Local : Kind::Upval;
    return Kind::Global;
}

void Parser::openFunction(bool vararg, int line)
{
    Function f;
    f.varBase = m_vars.size();
    f.vararg = vararg;
    f.lineDefined = line;
    m_funcs.push_back(f);
}

void Parser::closeFunction()
{
    const Function& f = m_funcs.back();
    if (f.breakLine != 0) {
        m_lex.setLine(f.breakLine);
        m_lex.error(0, "no loop to break");
    }
    m_vars.resize(f.varBase);
    m_funcs.pop_back();
}

void Parser::parseChunk()
{
    openFunction(true, 0);
    next();
    statementList();
    if (tok() != TK_eof)
        errorExpected(TK_eof);
    closeFunction();
}

bool Parser::isBlockEnd(int token) const
{
    return token == TK_else || token == TK_elseif || token == TK_end || token == TK_until || token == TK_eof;
}

void Parser::statementList()
{
    enterLevel();
    bool last = false;
    while (!last && !isBlockEnd(tok())) {
        last = statement();
        testNext(';');
    }
    leaveLevel();
}

void Parser::block()
{
    const size_t saved = m_vars.size();
    statementList();
    m_vars.resize(saved);
}

void Parser::loopBody()
{
    ++m_funcs.back().loops;
    block();
    --m_funcs.back().loops;
}

bool Parser::statement()
{
    const int line = m_lex.line();
    switch (tok()) {
    case TK_if:
        ifStatement(line);
        break;
    case TK_while:
        whileStatement(line);
        break;
    case TK_do:
        next();
        block();
        checkMatch(TK_end, TK_do, line);
        break;
    case TK_for:
        forStatement(line);
        break;
    case TK_repeat:
        repeatStatement(line);
        break;
    case TK_function:
        functionStatement(line);
        break;
    case TK_local:
        next();
        localStatement();
        break;
    case TK_return:
        returnStatement();
        return true;
    case TK_break: {
        next();
        Function& f = m_funcs.back();
        if (f.loops == 0 && f.breakLine == 0)
            f.breakLine = line;
        return true;
    }
    case TK_label:
        labelStatement();
        break;
    case TK_goto: {
        // "goto goto" stays an expression statement, as the host reads it.
        const int target = m_lex.lookahead();
        if (target != TK_goto && isNameToken(target)) {
            next();
            checkName();
            break;
        }
        exprStatement();
        break;
    }
    default:
        exprStatement();
        break;
    }
    return false;
}

void Parser::ifStatement(int line)
{
    Exp e;
    do {
        next();  // "if" or "elseif"
        expr(e);
        check(TK_then);
        block();
    } while (tok() == TK_elseif);
    if (tok() == TK_else) {
        next();
        block();
    }
    checkMatch(TK_end, TK_if, line);
}

void Parser::whileStatement(int line)
{
    Exp e;
    next();
    expr(e);
    check(TK_do);
    loopBody();
    checkMatch(TK_end, TK_while, line);
}

void Parser::forStatement(int line)
{
    Exp e;
    next();
    const size_t saved = m_vars.size();
    const std::string_view first = checkName();
    if (tok() == '=') {
        next();
        expr(e);
        check(',');
        expr(e);
        if (testNext(','))
            expr(e);
        check(TK_do);
        declare(first);
    } else if (tok() == ',' || tok() == TK_in) {
        std::vector<std::string_view> names{ first };
        while (testNext(','))
            names.push_back(checkName());
        check(TK_in);
        exprList(e);
        check(TK_do);
        for (std::string_view name : names)
            declare(name);
    } else {
        errorSyntax("'=' or 'in' expected");
    }
    loopBody();
    m_vars.resize(saved);
    checkMatch(TK_end, TK_for, line);
}

void Parser::repeatStatement(int line)
{
    Exp e;
    const size_t saved = m_vars.size();
    next();
    ++m_funcs.back().loops;
    statementList();
    checkMatch(TK_until, TK_repeat, line);
    --m_funcs.back().loops;
    expr(e);  // the condition sees the body's locals
    m_vars.resize(saved);
}

void Parser::functionStatement(int line)
{
    next();
    checkName();
    bool needSelf = false;
    while (tok() == '.') {
        next();
        checkName();
    }
    if (tok() == ':') {
        next();
        checkName();
        needSelf = true;
    }
    Exp body;
    functionBody(body, needSelf, line);
}

void Parser::localStatement()
{
    if (testNext(TK_function)) {
        declare(checkName());
        Exp body;
        functionBody(body, false, m_lex.line());
        return;
    }
    std::vector<std::string_view> names;
    do
        names.push_back(checkName());
    while (testNext(','));
    if (testNext('=')) {
        Exp e;
        exprList(e);
    }
    for (std::string_view name : names)
        declare(name);
}

void Parser::returnStatement()
{
    next();
    if (isBlockEnd(tok()) || tok() == ';')
        return;
    Exp e;
    exprList(e);
}

void Parser::labelStatement()
{
    next();
    checkName();
    check(TK_label);
    // Labels that follow are read by the same statement, one level deeper each.
    if (tok() == TK_label) {
        enterLevel();
        labelStatement();
        leaveLevel();
    }
}

void Parser::exprStatement()
{
    Exp v;
    primaryExpr(v);
    if (v.kind == Kind::Call)
        return;
    auto assignable = [](const Exp& e) {
        return e.kind == Kind::Local || e.kind == Kind::Upval || e.kind == Kind::Global || e.kind == Kind::Indexed;
    };
    if (!assignable(v))
        errorSyntax("syntax error");
    int targets = 1;
    while (testNext(',')) {
        primaryExpr(v);
        if (m_level + targets >= MaxLevels)
            errorLimit(MaxLevels, "variable names");
        if (!assignable(v))
            errorSyntax("syntax error");
        ++targets;
    }
    check('=');
    exprList(v);
}

}
