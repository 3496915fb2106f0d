#pragma once

namespace script {

// Script classes Protocol and Server.
void registerProtocolApi();

}
