#pragma once

namespace script {

// The script class Protocol.
void registerProtocolApi();

}
