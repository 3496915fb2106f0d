// Outside KVML text converted for scripts: the document pushed as the table
// of its children, each child as the value it reads as, and the table read
// back as a node tree. The script stack ends where it began.
#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    g_lua.init();
    std::atexit([] { g_lua.terminate(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    KVMLDocumentPtr document;
    try {
        document = KVMLDocument::parse(in, "fuzz.kvml");
    } catch (const KVMLException&) {
        return 0;
    }
    const int before = g_lua.stackSize();
    try {
        for (const KVMLNodePtr& child : document->children()) {
            push_kvml_branch(child);
            g_lua.pop();
        }
        push_luavalue(KVMLNodePtr(document));
        KVMLNodePtr back;
        (void)luavalue_cast(-1, back);
        g_lua.pop();
    } catch (const std::exception&) {
    }
    if (g_lua.stackSize() != before)
        __builtin_trap();
    g_lua.collectGarbage();
    return 0;
}
