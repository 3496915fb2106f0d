#pragma once

namespace script {

// The script functions of g_http.
void registerHttpApi();

}
