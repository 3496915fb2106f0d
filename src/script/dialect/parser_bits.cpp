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

void Parser::growChain()
{
    m_chain.resize(m_chain.empty() ? 16 : m_chain.size() * 2);
}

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
    if (right.head.empty()) {
        if (left.head.empty())
            m_edits.insertClosing(pos, ")");
        else
            m_edits.insertClosing(pos, left.head, left.name, "'\")");
    } else if (left.head.empty()) {
        m_edits.insertClosing(pos, ",nil", right.head, right.name, "'\")");
    } else {
        m_edits.insertClosing(pos, left.head, left.name, "'\"", right.head, right.name, "'\")");
    }
}

void Parser::finishBitChain(Exp& e, BitOp op, size_t first)
{
    const ChainOperand* const a = &m_chain[first];
    const ChainOperand* const z = &m_chain[m_chainSize - 1];
    if (z > a) {
        m_helpers = 1;
        const uint32_t begin = a->begin;
        const uint32_t end = z->end;
        if (!isShift(op) || z == a + 1) {
            bitTree(op, a, z);
        } else {
            // a << b << c: the counts combined, then one shift.
            countTree(a + 1, z);
            m_edits.insertOpening(begin, shiftChainHelper(op));
            m_edits.replace(a[1].opBegin, a[1].opEnd, ",");
            closeNamed(end, *a, NoOperand);
        }
        e.kind = Kind::Other;
        e.begin = begin;
        e.end = end;
        e.name = {};
        e.var = -1;
        e.callRoot = true;
    }
    m_chainSize = first;
}

// op(op(a, b), op(c, d)): the operators that chain are associative, and a
// split that leaves the left part the larger one keeps three operands in
// their left-to-right order of operations. Inner calls are made first, so
// that at a shared position their openings fall inside and closings before.
void Parser::bitTree(BitOp op, const ChainOperand* first, const ChainOperand* last)
{
    const ChainOperand* const split = first + (last - first + 1 + 1) / 2 - 1;
    if (split > first)
        bitTree(op, first, split);
    if (last > split + 1)
        bitTree(op, split + 1, last);
    // Read before the edits: their text's stores could alias the operands.
    const uint32_t begin = first->begin;
    const uint32_t commaBegin = split[1].opBegin;
    const uint32_t commaEnd = split[1].opEnd;
    const uint32_t end = last->end;
    m_edits.insertOpening(begin, bitCall(op));
    m_edits.replace(commaBegin, commaEnd, ",");
    closeNamed(end, split == first ? *first : NoOperand, last == split + 1 ? *last : NoOperand);
}

void Parser::countTree(const ChainOperand* first, const ChainOperand* last)
{
    if (first == last) {
        m_edits.insertOpening(first->begin, "__qen.count(");
        closeNamed(first->end, *first, NoOperand);
        return;
    }
    const ChainOperand* const split = first + (last - first + 1 + 1) / 2 - 1;
    countTree(first, split);
    countTree(split + 1, last);
    m_edits.insertOpening(first->begin, "__qen.countSum(");
    m_edits.replace(split[1].opBegin, split[1].opEnd, ",");
    m_edits.insertClosing(last->end, ")");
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
        m_edits.replace(opBegin, opEnd, bitCall(BitOp::Not));
    else
        m_edits.replace(opBegin, opEnd, bitCall(BitOp::Not), bitCall(BitOp::Not));
    const std::string_view close = odd ? ")" : "))";
    const OperandName n = operandName(e);
    if (n.head.empty())
        m_edits.insertClosing(e.end, close);
    else
        m_edits.insertClosing(e.end, n.head, n.name, "'\"", close);
    e.kind = Kind::Other;
    e.begin = opBegin;
    e.name = {};
    e.callRoot = true;
    e.topOr = false;
}

}
