#pragma once

namespace script {

// The few g_resources and g_logger functions that the start-up script
// needs to mount its modules and name its log file.
void registerStartupApi();

}
