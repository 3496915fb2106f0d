#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Tolerant CSS: nothing is reported, whatever cannot be used is skipped.
namespace css {

struct Declaration
{
    std::string name;
    std::string value;
    bool important{ false };
};

struct StateCondition
{
    std::string name;
    bool negated{ false };
};

struct Rule
{
    // Structural selector texts, one per selector of the rule, widget states removed.
    std::vector<std::string> selectors;
    // Parallel to selectors: the state pseudo-classes each one carried.
    std::vector<std::vector<StateCondition>> stateConditions;
    std::vector<Declaration> declarations;
};

struct StyleSheet
{
    std::vector<Rule> rules;
};

struct Block
{
    std::string selector;
    std::string body;
    bool isAtRule{ false };
    std::string prelude;
};

inline constexpr std::array<std::string_view, 10> stateNames{
    "focus", "hover", "focus-visible", "active", "checked", "focus-within", "enabled", "disabled", "dragging", "pressed"
};

bool isStateName(std::string_view name);

StyleSheet parse(std::string_view text);
std::vector<Declaration> parseDeclarations(std::string_view text);
std::vector<Block> splitBlocks(std::string_view text);
std::vector<std::string> splitTopLevelCommas(std::string_view text);
void collectStates(std::string_view selector, std::vector<StateCondition>& out, bool negated);
std::string structuralSelector(std::string_view selector);
// Removes bytes 0 to 32 from both ends.
void trim(std::string& text);

}
