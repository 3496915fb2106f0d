#include "ui/htmldocuments.h"

HtmlDocuments* g_htmlDocuments = nullptr;
