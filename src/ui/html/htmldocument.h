#pragma once

#include "app/core/luaobject.h"
#include "ui/html/cssparser.h"
#include "ui/html/htmlnode.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <string>
#include <vector>

// One loaded page. A copy shares the node trees and the group objects.
struct HtmlDocument
{
    HtmlNodePtr root;
    // Set only on the working copy a fragment build runs on.
    HtmlNodePtr fragmentRoot;
    std::string moduleName;
    // The page's file, against which its own sheets and images resolve.
    std::string filePath;
    std::vector<css::StyleSheet> styleSheets;
    // Radio group name to the script object UIRadioGroup.create gave.
    boost::unordered_flat_map<std::string, LuaObjectPtr> radioGroups;
};
