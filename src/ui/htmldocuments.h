#pragma once

#include <optional>
#include <string>

// What widgets need of the HTML manager, which owns the loaded documents.
// Until one is installed no document has a module.
class HtmlDocuments
{
public:
    virtual ~HtmlDocuments() = default;

    // The module that loaded the numbered document; nothing when it is not loaded.
    virtual std::optional<std::string> findDocumentModule(int documentId) = 0;
};

extern HtmlDocuments* g_htmlDocuments;
