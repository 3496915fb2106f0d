#pragma once

namespace script {

// UILayout and the box, grid and anchor layouts, each after its base.
void registerLayoutApi();

}
