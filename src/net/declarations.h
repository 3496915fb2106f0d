#pragma once

#include <memory>

class Connection;
class InputMessage;
class OutputMessage;

using ConnectionPtr = std::shared_ptr<Connection>;
using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
