#pragma once

namespace script {

// The g_proxy functions.
void registerProxyApi();

}
