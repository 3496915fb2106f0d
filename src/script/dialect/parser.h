#pragma once

#include "script/dialect/bitfold.h"
#include "script/dialect/edits.h"
#include "script/dialect/lexer.h"
#include "script/dialect/survey.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialect {

// The opening of the helper call a translated chunk makes for a bitwise operation.
std::string_view bitCall(BitOp op);

// Recursive-descent parser of the script host's grammar with the dialect's
// additions. It checks the chunk with the host's messages and records, as
// edits, what must change for the host to read it; everything else is kept.
class Parser
{
public:
    // With a survey, function bodies that hold no dialect form are left
    // unread: the host checks them when it compiles the translation.
    Parser(Lexer& lexer, Edits& edits, Survey* survey = nullptr);
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void parseChunk();

    // Non-zero when the translation calls the helper table.
    unsigned helpers() const { return m_helpers; }
    // The end of the chunk's last token (0 when it has none).
    uint32_t lastTokenEnd() const { return m_lastTokenEnd; }

private:
    static constexpr int MaxLevels = 200;
    enum class Kind : uint8_t { Nil, False, True, Str, Num, Cdata, Local, Upval, Global, Indexed, Call, Vararg, Other };
    // Set up at every level of an expression: its fields are packed, and
    // those that start at -1 stand together.
    struct Exp
    {
        double number = 0;
        std::string_view name;  // a variable's name, or an indexed field's constant key
        uint32_t begin = 0;
        uint32_t end = 0;
        // An indexed value: its table expression ends at indexBegin, where
        // "." or "[" starts; a bracket key spans keyBegin to keyEnd.
        uint32_t indexBegin = 0;
        uint32_t keyBegin = 0;
        uint32_t keyEnd = 0;
        int var = -1;  // the variable's entry, for locals and upvalues
        // A safe chain in an expression: the edits of its applied function
        // (opening, function header, closing), which a list adjusted to all
        // of a call's results rewrites.
        int safeOpen = -1;
        int safeHeader = -1;
        int safeClose = -1;
        // A statement behind guards: how many "if"s to close, where the
        // last unguarded stretch starts, and the opening that names the
        // guarded value there. safeDirect: the last step is the one "?." begins.
        int segOpen = -1;
        int guards = 0;
        uint32_t segBegin = 0;
        Kind kind = Kind::Other;
        bool safeCall = false;  // ends in a call behind "?."
        // The translation is a helper call: a return puts it in parentheses,
        // so that it is no tail call and an error names the caller's line.
        bool callRoot = false;
        bool topOr = false;       // an "or" stands at the top of the expression
        bool safeShort = false;   // written as (p ~= nil or nil) and p...
        bool safeVararg = false;  // the guarded steps use the function's "..."
        bool safeDirect = false;
    };
    struct Var
    {
        std::string_view name;
        bool isConst = false;
    };
    struct Loop
    {
        int label = 0;  // the continue point's label number, 0 until a continue needs it
        bool repeat = false;
        // A repeat body's pending continues: active variables and line of each.
        std::vector<std::pair<size_t, int>> pending;
    };
    // How a statement list ended: by a return, break or continue at [begin, end).
    struct BlockEnd
    {
        bool ended = false;
        uint32_t begin = 0;
        uint32_t end = 0;
    };
    struct Function
    {
        size_t varBase = 0;
        bool vararg = false;
        int lineDefined = 0;
        size_t loopBase = 0;  // where its loops start in the parser's loop stack
        int breakLine = 0;     // first break outside a loop
        int varargUses = 0;    // how often its body has used "..."
        int continueLine = 0;  // first continue outside a loop
    };

    // Tokens.
    int tok() const { return m_lex.token(); }
    void next()
    {
        if (m_lex.token() != TK_eof)
            m_lastTokenEnd = m_lex.tokenEnd();
        m_prevEnd = m_lex.tokenEnd();
        m_lex.next();
    }
    bool testNext(int token);
    // Reads past the function body or "do" block that starts at the current
    // token when the survey found no dialect form in it.
    bool skipPlain();
    void check(int token);
    void checkMatch(int what, int who, int line);
    std::string_view checkName();
    [[noreturn]] void errorExpected(int token);
    [[noreturn]] void errorSyntax(const char* message);
    void enterLevel()
    {
        if (++m_level >= MaxLevels)
            errorLevels();
    }
    [[noreturn]] void errorLevels();
    void leaveLevel() { --m_level; }
    [[noreturn]] void errorLimit(int limit, const char* what);

    // Scopes.
    void declare(std::string_view name, bool isConst = false);
    void checkRedeclare(std::string_view name);
    void popVars(size_t count);
    Kind lookup(std::string_view name, int& var) const;
    void checkAssign(const Exp& target);
    void openFunction(bool vararg, int line);
    void closeFunction();

    // Statements.
    bool isBlockEnd(int token) const;
    BlockEnd block();
    BlockEnd statementList();
    bool statement();
    void ifStatement(int line);
    void whileStatement(int line);
    void forStatement(int line);
    void repeatStatement(int line);
    void functionStatement(int line);
    void localStatement(bool isConst);
    void returnStatement();
    void labelStatement();
    void exprStatement();
    void loopBody(uint32_t endPos);
    void continueStatement(int line);
    void compoundAssignment(const Exp& target);
    void endLoopBody(const BlockEnd& end, uint32_t labelPos);
    void openLoop(bool repeat) { m_loops.push_back({ 0, repeat, {} }); }
    bool inLoop() const { return m_loops.size() > m_funcs.back().loopBase; }

    // Expressions.
    void expr(Exp& e);
    int exprList(Exp& last);
    int binaryExpr(Exp& e, int limit);
    void operatorChain(Exp& e, int limit, size_t mark);
    void unaryExpr(Exp& e);
    void unaryOperator(Exp& e, int t);
    void primaryExpr(Exp& e);
    // A method call's ":" and name, read before its "?.".
    struct MethodStep
    {
        uint32_t colonBegin;
        uint32_t colonEnd;
        uint32_t nameBegin;
        uint32_t nameEnd;
    };
    void safeSuffixes(Exp& e, bool statement, bool pure, int varargsBefore, const MethodStep* method);
    void fieldStep(Exp& e);
    void tableConstructor(Exp& e);
    void functionBody(Exp& e, bool needSelf, int line);
    bool closureAhead() const;
    void parameterList(int closer);
    void shortClosure(Exp& e);
    void conditional(Exp& e);
    bool bracketIndex(Exp& e);
    // `self`: the object's text a checked method's call gets as its first
    // argument; its edits are then recorded as safe edits.
    void callArguments(Exp& e, const char* self = nullptr, bool recordSelf = false);
    void spreadSafeCall(Exp& e, int wanted, int given);
    void closeGuards(const Exp& e, uint32_t pos);
    // The operands of a chain of one bitwise operator, and the operator
    // token before each but the first. begin and end stand apart: copied
    // as one word from an operand just read, they would wait for both its stores.
    struct ChainOperand
    {
        uint32_t begin = 0;
        uint32_t opBegin = 0;
        uint32_t end = 0;
        uint32_t opEnd = 0;
        std::string_view head;  // how an error names it (OperandName)
        std::string_view name;
    };
    // An edit of a safe chain in an expression, in either of its forms: the
    // guard of a "?." (which `begin` and `end` span) or of a method after
    // its name (`begin` is the ":", `end` the end of the name), or a text of
    // a method check's call with its two forms.
    struct SafeEdit
    {
        enum Kind : uint8_t { Guard, MethodGuard, Fixed };
        size_t edit = 0;
        Kind kind = Guard;
        bool keep = false;      // the applied function keeps the value instead of returning it
        const char* step = "";  // "." when a name follows the "?."
        const char* shortText = "";
        const char* longText = "";
        uint32_t begin = 0;
        uint32_t end = 0;
        uint32_t nameBegin = 0;
    };
    void setSafeForm(const Exp& e, bool shortForm, bool spread);
    void finishBitChain(Exp& e, BitOp op, size_t first);
    void bitTree(BitOp op, const ChainOperand* first, const ChainOperand* last);
    void countTree(const ChainOperand* first, const ChainOperand* last);
    // A nested call's place in a chain's tree, which names no operand.
    static const ChainOperand NoOperand;
    void closeNamed(uint32_t pos, const ChainOperand& left, const ChainOperand& right);
    void bitwiseNot(Exp& e, uint32_t opBegin, uint32_t opEnd, size_t mark, bool odd);
    void parenthesizeReturn(const Exp& e);
    // How a helper call's last argument names an operand for an error
    // message: ,"local 'a'" is the head, the name and '" (no head for none).
    struct OperandName
    {
        std::string_view head;
        std::string_view name;
    };
    static std::string_view nameHead(const Exp& e)
    {
        switch (e.kind) {
        case Kind::Local: return ",\"local '";
        case Kind::Upval: return ",\"upvalue '";
        case Kind::Global: return ",\"global '";
        case Kind::Indexed: return e.name.empty() ? std::string_view() : ",\"field '";
        default: return {};
        }
    }
    static OperandName operandName(const Exp& e)
    {
        const std::string_view head = nameHead(e);
        return { head, head.empty() ? std::string_view() : e.name };
    }
    // The chain's next operand, written field by field: a name built apart
    // and copied whole would be read back before its halves are stored.
    void pushOperand(const Exp& e, uint32_t opBegin, uint32_t opEnd)
    {
        if (m_chainSize == m_chain.size())
            growChain();
        ChainOperand& operand = m_chain[m_chainSize++];
        operand.begin = e.begin;
        operand.end = e.end;
        operand.opBegin = opBegin;
        operand.opEnd = opEnd;
        operand.head = nameHead(e);
        operand.name = operand.head.empty() ? std::string_view() : e.name;
    }
    // Out of line, so that a push stays a few stores.
    void growChain();
    void foldTo(Exp& e, uint32_t begin, uint32_t end, int32_t value, size_t mark);

    Lexer& m_lex;
    Edits& m_edits;
    Survey* m_survey;
    // Apart from m_prevEnd: stored side by side, the token's end would be
    // read with its begin as one word, before the lexer's stores of both land.
    uint32_t m_lastTokenEnd = 0;
    std::vector<Var> m_vars;
    size_t m_consts = 0;  // active constants: the re-declaration check runs only then
    bool m_noMethod = false;
    bool m_noSafe = false;
    bool m_statement = false;  // the next primary expression begins a statement
    int m_labels = 0;
    std::vector<Function> m_funcs;
    // The loops of every open function, and the names of the local
    // statements being read: stacks kept for the whole chunk, so that
    // ordinary code allocates nothing per loop or statement.
    std::vector<Loop> m_loops;
    std::vector<std::string_view> m_names;
    // Kept at its full size: the first m_chainSize entries are the operands.
    std::vector<ChainOperand> m_chain;
    size_t m_chainSize = 0;
    // The safe edits of the chains being read (each from its own base), and
    // those of the last chain that ended, which spreadSafeCall may rewrite.
    std::vector<SafeEdit> m_safeEdits;
    std::vector<SafeEdit> m_lastSafeEdits;
    int m_lastSafeClose = -1;
    std::string m_safeChecks;
    std::string m_chainText;
    std::string m_compoundOpen;
    std::string m_compoundClose;
    int m_level = 0;
    unsigned m_helpers = 0;
    uint32_t m_prevEnd = 0;
};

}
