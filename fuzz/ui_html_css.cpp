// Parses arbitrary bytes as a style sheet and compiles every selector it yields.
#include "ui/html/cssparser.h"
#include "ui/html/cssselector.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const css::StyleSheet sheet = css::parse(text);
    for (const auto& rule : sheet.rules) {
        if (rule.selectors.empty() || rule.selectors.size() != rule.stateConditions.size())
            __builtin_trap();
        for (const auto& selector : rule.selectors)
            (void)css::compileSelector(selector);
    }
    (void)css::parseDeclarations(text);
    return 0;
}
