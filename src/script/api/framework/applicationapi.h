#pragma once

class Application;

namespace script {

// Hands the application what it needs of the script host: the state's start
// and end, the registration of the framework API, the script thread and the
// calls of the g_app hooks.
void connectApplication(Application& app);

// The whole framework API, in its order; what the hook runs.
void registerFrameworkApi();

// The g_app functions of Application, then those of GraphicalApplication,
// added later to the same table.
void registerApplicationApi();
void registerGraphicalApplicationApi();
// The script functions of g_qen.
void registerQenApi();

}
