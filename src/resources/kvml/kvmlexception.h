#pragma once

#include "app/stdext/exception.h"
#include "resources/kvml/declarations.h"

#include <string_view>

class KVMLException : public stdext::exception
{
public:
    // "KVML error[ in '<source>']: <error>"
    KVMLException(const KVMLNodeConstPtr& node, std::string_view error);
    // Parse errors: the line is shown only with a source and when it is 0 or more.
    KVMLException(const KVMLDocumentConstPtr& doc, std::string_view error, int line);
};
