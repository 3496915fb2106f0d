#pragma once

namespace script {

// Script classes Protocol and Server and the g_proxy functions.
void registerProtocolApi();

}
