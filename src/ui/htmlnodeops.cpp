#include "ui/htmlnodeops.h"

HtmlNodeOps* g_htmlNodeOps = nullptr;
