// Parses arbitrary bytes as HTML and checks the links and indexes of the tree.
#include "../tests/ui/html/html_test_support.h"
#include "ui/html/htmlparser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto root = parseHtml(text);
    if (const auto problem = htmltest::checkTree(root); !problem.empty()) {
        std::fprintf(stderr, "tree checker: %s\n", problem.c_str());
        std::abort();
    }
    (void)root->textContent();
    (void)decodeHtmlEntities(text);
    return 0;
}
