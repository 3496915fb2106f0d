#pragma once

namespace script {

// Framework registration steps over the application core and the
// configuration files; each creates its table or class once.
void registerClockApi();
void registerConfigsApi();
void registerDispatcherApi();
void registerConfigApi();
void registerEventApi();

}
