// Tokens, scopes and statements of the dialect parser.
#include "script/dialect/parser.h"

#include <string>

namespace dialect {

std::string_view bitCall(BitOp op)
{
    static constexpr std::string_view calls[] = { "__qen.band(", "__qen.bor(", "__qen.bxor(", "__qen.shl(", "__qen.shr(",
                                                  "__qen.sar(", "__qen.bnot(" };
    return calls[static_cast<int>(op)];
}

Parser::Parser(Lexer& lexer, Edits& edits, Survey* survey)
    : m_lex(lexer)
    , m_edits(edits)
    , m_survey(survey)
{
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

void Parser::errorLevels()
{
    m_lex.error(0, "chunk has too many syntax levels");
}

void Parser::errorLimit(int limit, const char* what)
{
    const Function& f = m_funcs.back();
    if (f.lineDefined == 0)
        m_lex.error(0, "main function has more than " + std::to_string(limit) + " " + what);
    m_lex.error(0, "function at line " + std::to_string(f.lineDefined) + " has more than " + std::to_string(limit) + " " + what);
}

bool Parser::skipPlain()
{
    // An active constant could be assigned or declared again in a block
    // the host would take: then every block is read.
    if (!m_survey || m_consts != 0 || m_lex.hasLookahead())
        return false;
    const Survey::Span* span = m_survey->plainBody(m_lex.tokenBegin(), m_lex.line());
    if (!span)
        return false;
    m_lex.skipTo(span->end, span->endLine);
    next();
    return true;
}

void Parser::checkRedeclare(std::string_view name)
{
    if (m_consts == 0)
        return;
    for (const Var& v : m_vars)
        if (v.isConst && v.name == name)
            m_lex.error(0, "attempt to re-declare const variable '" + std::string(name) + "'");
}

void Parser::declare(std::string_view name, bool isConst)
{
    checkRedeclare(name);
    m_vars.push_back({ name, isConst });
    if (isConst)
        ++m_consts;
}

void Parser::popVars(size_t count)
{
    // A pending continue never stands past the active variables: with
    // none to pop, nothing changes.
    if (m_vars.size() <= count)
        return;
    while (m_vars.size() > count) {
        if (m_vars.back().isConst)
            --m_consts;
        m_vars.pop_back();
    }
    // A pending continue of a repeat body now stands where the ended block began.
    for (size_t i = m_funcs.back().loopBase; i < m_loops.size(); ++i)
        for (auto& pending : m_loops[i].pending)
            if (pending.first > count)
                pending.first = count;
}

Parser::Kind Parser::lookup(std::string_view name, int& var) const
{
    const size_t base = m_funcs.back().varBase;
    // Most names are short and differ in their size or first letter: a
    // loop compares them, where memcmp would cost more than it reads.
    const Var* const vars = m_vars.data();
    const size_t size = name.size();
    for (size_t i = m_vars.size(); i-- > 0;) {
        const std::string_view v = vars[i].name;
        if (v.size() != size)
            continue;
        size_t k = 0;
        while (k < size && v[k] == name[k])
            ++k;
        if (k == size) {
            var = static_cast<int>(i);
            return i >= base ? Kind::Local : Kind::Upval;
        }
    }
    var = -1;
    return Kind::Global;
}

void Parser::checkAssign(const Exp& target)
{
    if ((target.kind == Kind::Local || target.kind == Kind::Upval) && target.var >= 0 && m_vars[target.var].isConst)
        m_lex.error(0, "attempt to assign to const variable '" + std::string(target.name) + "'");
}

void Parser::openFunction(bool vararg, int line)
{
    // Written in place: a copy would read the fields back before their stores land.
    Function& f = m_funcs.emplace_back();
    f.varBase = m_vars.size();
    f.vararg = vararg;
    f.lineDefined = line;
    f.loopBase = m_loops.size();
}

void Parser::closeFunction()
{
    const Function& f = m_funcs.back();
    if (f.breakLine != 0) {
        m_lex.setLine(f.breakLine);
        m_lex.error(0, "no loop to break");
    }
    if (f.continueLine != 0) {
        m_lex.setLine(f.continueLine);
        m_lex.error(0, "no loop to continue");
    }
    const size_t base = f.varBase;
    popVars(base);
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

Parser::BlockEnd Parser::statementList()
{
    enterLevel();
    BlockEnd end;
    // The host takes one ";" after a statement: the others are empty
    // statements, which become blanks.
    auto emptyStatements = [this] {
        while (tok() == ';') {
            m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), " ");
            next();
        }
    };
    emptyStatements();
    while (!isBlockEnd(tok())) {
        const uint32_t begin = m_lex.tokenBegin();
        const bool ends = statement();
        const uint32_t statementEnd = m_prevEnd;
        testNext(';');
        emptyStatements();
        if (ends) {
            // return, break and continue end the block, with the ";" after them.
            end = { true, begin, statementEnd };
            break;
        }
    }
    leaveLevel();
    return end;
}

Parser::BlockEnd Parser::block()
{
    const size_t saved = m_vars.size();
    const BlockEnd end = statementList();
    popVars(saved);
    return end;
}

void Parser::endLoopBody(const BlockEnd& end, uint32_t labelPos)
{
    const Loop& loop = m_loops.back();
    if (loop.label == 0)
        return;
    // The continue point is a label; a statement that must end its block
    // gets a block of its own so that the label may follow it.
    if (end.ended) {
        m_edits.insertOpening(end.begin, "do ");
        m_edits.insertClosing(end.end, " end");
    }
    m_edits.insertOpening(labelPos, " ::__qen_continue", std::to_string(loop.label), ":: ");
}

void Parser::loopBody(uint32_t)
{
    openLoop(false);
    const BlockEnd end = block();
    endLoopBody(end, m_lex.tokenBegin());
    m_loops.pop_back();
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
        if (skipPlain())
            break;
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
        localStatement(false);
        break;
    case TK_return:
        returnStatement();
        return true;
    case TK_break: {
        next();
        Function& f = m_funcs.back();
        if (!inLoop() && f.breakLine == 0)
            f.breakLine = line;
        return true;
    }
    case TK_label:
        labelStatement();
        break;
    case TK_const: {
        const int ahead = m_lex.lookahead();
        if (isNameToken(ahead) || ahead == TK_function) {
            m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "local");
            next();
            localStatement(true);
            break;
        }
        exprStatement();
        break;
    }
    case TK_continue: {
        const int ahead = m_lex.lookahead();
        if (ahead == ';' || isBlockEnd(ahead)) {
            continueStatement(line);
            return true;
        }
        exprStatement();
        break;
    }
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

void Parser::continueStatement(int line)
{
    Function& f = m_funcs.back();
    if (!inLoop()) {
        if (f.continueLine == 0)
            f.continueLine = line;
        next();
        return;
    }
    Loop& loop = m_loops.back();
    if (loop.label == 0)
        loop.label = ++m_labels;
    if (loop.repeat)
        loop.pending.push_back({ m_vars.size(), line });
    m_edits.replace(m_lex.tokenBegin(), m_lex.tokenEnd(), "goto __qen_continue", std::to_string(loop.label));
    next();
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
    loopBody(0);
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
        const size_t firstName = m_names.size();
        m_names.push_back(first);
        while (testNext(','))
            m_names.push_back(checkName());
        check(TK_in);
        spreadSafeCall(e, 3, exprList(e));
        check(TK_do);
        for (size_t i = firstName; i < m_names.size(); ++i)
            declare(m_names[i]);
        m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(firstName), m_names.end());
    } else {
        errorSyntax("'=' or 'in' expected");
    }
    loopBody(0);
    popVars(saved);
    checkMatch(TK_end, TK_for, line);
}

void Parser::repeatStatement(int line)
{
    Exp e;
    const size_t saved = m_vars.size();
    next();
    openLoop(true);
    const BlockEnd end = statementList();
    const Loop& loop = m_loops.back();
    // The condition sees the body's locals: a continue may not skip one.
    for (const auto& [slot, continueLine] : loop.pending) {
        if (slot < m_vars.size()) {
            m_lex.setLine(continueLine);
            m_lex.error(0, "<continue> jumps into the scope of local '" + std::string(m_vars[slot].name) + "'");
        }
    }
    if (tok() == TK_until)
        endLoopBody(end, m_lex.tokenBegin());
    m_loops.pop_back();
    checkMatch(TK_until, TK_repeat, line);
    expr(e);
    popVars(saved);
}

void Parser::functionStatement(int line)
{
    next();
    Exp target;
    target.name = checkName();
    target.kind = lookup(target.name, target.var);
    bool needSelf = false;
    bool single = true;
    while (tok() == '.') {
        next();
        checkName();
        single = false;
    }
    if (tok() == ':') {
        next();
        checkName();
        needSelf = true;
        single = false;
    }
    if (single)
        checkAssign(target);
    Exp body;
    functionBody(body, needSelf, line);
}

void Parser::localStatement(bool isConst)
{
    if (testNext(TK_function)) {
        declare(checkName(), isConst);
        Exp body;
        functionBody(body, false, m_lex.line());
        return;
    }
    const size_t first = m_names.size();
    const size_t saved = m_vars.size();
    do {
        m_names.push_back(checkName());
        // The names of one constant declaration meet each other in the check.
        if (isConst)
            declare(m_names.back(), true);
        else
            checkRedeclare(m_names.back());
    } while (testNext(','));
    popVars(saved);
    if (testNext('=')) {
        Exp e;
        spreadSafeCall(e, static_cast<int>(m_names.size() - first), exprList(e));
    }
    // The expressions' own local statements have taken their names off again.
    for (size_t i = first; i < m_names.size(); ++i) {
        m_vars.push_back({ m_names[i], isConst });
        if (isConst)
            ++m_consts;
    }
    m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(first), m_names.end());
}

void Parser::returnStatement()
{
    next();
    if (isBlockEnd(tok()) || tok() == ';')
        return;
    Exp e;
    if (exprList(e) == 1)
        parenthesizeReturn(e);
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

namespace {

bool isCompoundOperator(int token)
{
    switch (token) {
    case '+': case '-': case '*': case '/': case '%': case '&': case '|': case TK_shl: case TK_shr: case TK_sar:
    case TK_concat: case TK_ne:
        return true;
    default:
        return false;
    }
}

}

void Parser::exprStatement()
{
    Exp v;
    m_statement = true;
    primaryExpr(v);
    if (v.kind == Kind::Call) {
        closeGuards(v, v.end);
        return;
    }
    if (v.guards > 0 && tok() == ',')
        errorSyntax("syntax error");
    auto assignable = [](const Exp& e) {
        return e.kind == Kind::Local || e.kind == Kind::Upval || e.kind == Kind::Global || e.kind == Kind::Indexed;
    };
    if (!assignable(v))
        errorSyntax("syntax error");
    checkAssign(v);
    if (isCompoundOperator(tok())) {
        compoundAssignment(v);
        closeGuards(v, m_prevEnd);
        return;
    }
    if (tok() == TK_bangeq)
        m_lex.errorNear("'=' expected", "!");
    int targets = 1;
    Exp more;
    while (testNext(',')) {
        {
            // "?." is no suffix of a later target.
            const bool saved = m_noSafe;
            m_noSafe = true;
            primaryExpr(more);
            m_noSafe = saved;
        }
        if (m_level + targets >= MaxLevels)
            errorLimit(MaxLevels, "variable names");
        if (!assignable(more))
            errorSyntax("syntax error");
        checkAssign(more);
        ++targets;
    }
    check('=');
    Exp last;
    spreadSafeCall(last, targets, exprList(last));
    closeGuards(v, m_prevEnd);
}

// t[k] op= e reads and stores through hidden locals, so that the table and
// the key are evaluated once; a variable is simply read again.
void Parser::compoundAssignment(const Exp& target)
{
    const int op = tok();
    const uint32_t opBegin = m_lex.tokenBegin();
    uint32_t assignEnd = m_lex.tokenEnd();
    if (op == TK_ne) {
        next();
    } else {
        // The "=" is a character of its own: "+==" reads on from the second "=".
        if (m_lex.charAfterToken() != '=')
            errorExpected('=');
        assignEnd = m_lex.tokenEnd() + 1;
        m_prevEnd = m_lastTokenEnd = assignEnd;
        m_lex.nextAfterEquals();
    }
    Exp rhs;
    expr(rhs);

    // Behind guards the value the last "?." checked is already a local.
    const bool direct = target.guards > 0 && target.safeDirect;
    const bool directKey = direct && target.name.empty();
    // The place assigned: a base, then the name of a variable or field.
    std::string_view placeBase;
    std::string_view placeName;
    if (directKey) {
        placeBase = "__qen_s[__qen_k]";
    } else if (direct) {
        placeBase = "__qen_s.";
        placeName = target.name;
    } else if (target.kind != Kind::Indexed) {
        placeName = target.name;
    } else if (target.keyEnd > target.keyBegin) {
        placeBase = "__qen_t[__qen_k]";
    } else {
        placeBase = "__qen_t.";
        placeName = target.name;
    }

    // Both texts are composed in buffers the parser keeps, so that the
    // edits below allocate nothing.
    std::string& open = m_compoundOpen;
    std::string& close = m_compoundClose;
    open.clear();
    close.clear();
    using namespace std::string_view_literals;
    BitOp bit = BitOp::And;
    std::string_view arithmetic;  // the operator between spaces, then " (", when it is no bitwise one
    switch (op) {
    case '&': bit = BitOp::And; break;
    case '|': bit = BitOp::Or; break;
    case TK_ne: bit = BitOp::Xor; break;
    case TK_shl: bit = BitOp::Shl; break;
    case TK_shr: bit = BitOp::Shr; break;
    case TK_sar: bit = BitOp::Sar; break;
    case '+': arithmetic = " + ("; break;
    case '-': arithmetic = " - ("; break;
    case '*': arithmetic = " * ("; break;
    case '/': arithmetic = " / ("; break;
    case '%': arithmetic = " % ("; break;
    default: arithmetic = " .. ("; break;
    }
    if (arithmetic.empty()) {
        m_helpers = 1;
        const OperandName name = target.kind == Kind::Indexed ? OperandName{} : operandName(target);
        open.append("=("sv).append(bitCall(bit)).append(placeBase).append(placeName).append(",("sv);
        if (name.head.empty())
            close.append(")))"sv);
        else
            close.append(")"sv).append(name.head).append(name.name).append("'\"))"sv);
    } else {
        open.append("="sv).append(placeBase).append(placeName).append(arithmetic);
        close.append(")"sv);
    }

    if (directKey) {
        m_edits.setText(target.segOpen, "local __qen_k=");
        m_edits.replace(target.indexBegin, target.indexBegin + 1, "");
        m_edits.replace(target.keyEnd, assignEnd, ";", placeBase, placeName, open);
        m_edits.insertClosing(rhs.end, close);
        return;
    }
    if (target.kind != Kind::Indexed || direct) {
        m_edits.replace(opBegin, assignEnd, open);
        m_edits.insertClosing(rhs.end, close);
        return;
    }
    const uint32_t begin = target.guards > 0 ? target.segBegin : target.begin;
    if (target.keyEnd > target.keyBegin) {
        m_edits.insertOpening(begin, "do local __qen_t,__qen_k=");
        m_edits.replace(target.indexBegin, target.indexBegin + 1, ",");
        m_edits.replace(target.keyEnd, assignEnd, ";", placeBase, placeName, open);
    } else {
        m_edits.insertOpening(begin, "do local __qen_t=");
        m_edits.replace(target.indexBegin, assignEnd, ";", placeBase, placeName, open);
    }
    m_edits.insertClosing(rhs.end, close, " end");
}

}
