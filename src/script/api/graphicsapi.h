#pragma once

namespace script {

// The script functions of g_graphics and the shader program classes.
void registerGraphicsApi();

}
