#pragma once

// How the executable wires its subsystems and the game layer into the
// application's hooks: shared with what starts the client in a process of
// its own (the frame-cost benchmark).

#include "app/core/applicationdrawevents.h"

#include <memory>

// The game layer, g_client, as the application context takes it; its game
// script names registered when it starts.
std::shared_ptr<ApplicationDrawEvents> gameDrawEvents();

// Window, graphics, interface, network, proxies, configurations and
// resources into g_app's services.
void connectProgramServices();
