#pragma once

namespace script {

// Script classes of the network layer: Connection, InputMessage, OutputMessage.
void registerNetworkApi();

}
