#pragma once

namespace script {

// LoginHttp.create and the method httpLogin.
void registerLoginApi();

}
