#pragma once

namespace script {

// g_platform, g_crypt, g_stats and g_mouse (one wrapper file each).
void registerPlatformApi();
void registerCryptApi();
void registerStatsApi();
void registerMouseApi();

}
