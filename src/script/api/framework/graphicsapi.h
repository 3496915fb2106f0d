#pragma once

namespace script {

// g_graphics, g_atlas and g_textures.
void registerGraphicsApi();
// The shader program classes.
void registerShaderProgramApi();

}
