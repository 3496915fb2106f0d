#include "script/api/uimapapi.h"

#include "script/luainterface.h"

namespace script {

void registerMapWidgetApi()
{
    // No functions of its own: objects of it find their metatable, and its
    // look-ups continue in the anchor layout.
    g_lua.registerClass("UIMapAnchorLayout", "UIAnchorLayout");
}

}
