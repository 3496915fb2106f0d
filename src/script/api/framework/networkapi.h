#pragma once

namespace script {

// Server (serverapi.cpp), Connection, Protocol (protocolapi.cpp) and the two
// message classes (messageapi.cpp), in their registration order.
void registerNetworkApi();
void registerServerApi();
void registerConnectionApi();
void registerMessageApi();

}
