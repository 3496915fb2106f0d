#pragma once

class Application;

namespace script {

// Hands the application what it needs of the script host: the state's start
// and end, the registration of the framework API, the script thread and the
// calls of the g_app hooks.
void connectApplication(Application& app);

// The script functions of g_app and g_qen.
void registerApplicationApi();

}
