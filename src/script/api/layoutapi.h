#pragma once

namespace script {

// UILayout's script functions and the box and grid layouts.
void registerLayoutApi();

}
