// Bitwise operators of the dialect parser: folding, chains and their calls.
#include "script/dialect/parser.h"

#include <charconv>

namespace dialect {

namespace {

// How a chain of one shift operator is called once it has three operands.
std::string_view shiftChainHelper(BitOp op)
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

const Parser::ChainOperand Parser::NoOperand{};

void Parser::foldTo(Exp& e, uint32_t begin, uint32_t end, int32_t value, size_t mark)
{
    m_edits.dropFrom(mark);
    char digits[16];
    const char* const digitsEnd = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_edits.replace(begin, end, "(", std::string_view(digits, static_cast<size_t>(digitsEnd - digits)), ")");
    e.kind = Kind::Num;
    e.number = value;
    e.begin = begin;
    e.end = end;
    e.name = {};
}

// The ")" of a helper call, after ,"local 'a'" for each operand with a
// name, and ,nil for a nameless left one that a name follows.
void Parser::closeNamed(uint32_t pos, const ChainOperand& left, const ChainOperand& right)
{
    if (right.kind.empty()) {
        if (left.kind.empty())
            m_edits.insertClosing(pos, ")");
        else
            m_edits.insertClosing(pos, ",\"", left.kind, " '", left.name, "'\")");
    } else if (left.kind.empty()) {
        m_edits.insertClosing(pos, ",nil,\"", right.kind, " '", right.name, "'\")");
    } else {
        m_edits.insertClosing(pos, ",\"", left.kind, " '", left.name, "'\",\"", right.kind, " '", right.name, "'\")");
    }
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
            closeNamed(m_chain[last].end, m_chain[first], NoOperand);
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
    const ChainOperand& left = split == first ? m_chain[first] : NoOperand;
    const ChainOperand& right = last == split + 1 ? m_chain[last] : NoOperand;
    closeNamed(m_chain[last].end, left, right);
}

void Parser::countTree(size_t first, size_t last)
{
    if (first == last) {
        m_edits.insertOpening(m_chain[first].begin, "__qen.count(");
        closeNamed(m_chain[first].end, m_chain[first], NoOperand);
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

}
