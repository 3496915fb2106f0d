#pragma once

namespace script {

// The script functions of g_resources.
void registerResourcesApi();
// The script functions of g_logger.
void registerLoggerApi();
// Both, for hosts that run the start-up script without the whole API.
void registerStartupApi();

}
