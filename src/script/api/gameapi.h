#pragma once

namespace script {

// The game layer's script names: g_gameConfig and the position helpers.
void registerGameApi();

}
