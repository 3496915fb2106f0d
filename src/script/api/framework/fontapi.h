#pragma once

namespace script {

// The script functions of g_fonts.
void registerFontApi();

}
