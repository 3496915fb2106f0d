#pragma once

namespace script {

// The script functions of g_shaders.
void registerShaderApi();

}
