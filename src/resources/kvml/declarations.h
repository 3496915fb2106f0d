#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class KVMLNode;
class KVMLDocument;
class KVMLParser;
class KVMLEmitter;
class KVMLException;

using KVMLNodePtr = std::shared_ptr<KVMLNode>;
using KVMLNodeConstPtr = std::shared_ptr<const KVMLNode>;
using KVMLDocumentPtr = std::shared_ptr<KVMLDocument>;
using KVMLDocumentConstPtr = std::shared_ptr<const KVMLDocument>;
using KVMLNodeList = std::vector<KVMLNodePtr>;
using KVMLVariableMap = std::unordered_map<std::string, std::string>;
