// Compiles arbitrary bytes as a selector list and queries a fixed document
// with it from several nodes; results must be unique nodes of the scope.
#include "ui/html/cssmatcher.h"
#include "ui/html/cssselector.h"
#include "ui/html/htmlparser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace {

const HtmlNodePtr& document()
{
    static const HtmlNodePtr root = parseHtml(
        "<div id=top class='box main' lang=en-gb><p id=p1 class=x data-v='a b'>one</p><span id=s1></span>"
        "<ul id=list><li class=item>a</li><li class='item x' checked>b</li><li class=item disabled>c</li></ul>"
        "<section id=sec><p id=p3 lang=eng title=t>{{ expr }}</p><input type=checkbox aria-checked=true></section>"
        "<!-- c --></div><p id=p1>dup</p>");
    return root;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const HtmlNodePtr& root = document();
    (void)css::compileSelector(text);
    for (const HtmlNodePtr& start : { root, root->children[0], root->children[0]->children[3] }) {
        const auto found = start->querySelectorAll(text);
        std::unordered_set<const HtmlNode*> seen;
        for (const auto& node : found)
            if (!seen.insert(node.get()).second || node == start || !node->isWithin(start.get()))
                __builtin_trap();
        (void)start->querySelector(text);
    }
    if (css::queryScope())
        __builtin_trap();
    return 0;
}
