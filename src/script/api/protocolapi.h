#pragma once

namespace script {

// Script class Protocol and the g_proxy functions.
void registerProtocolApi();

}
