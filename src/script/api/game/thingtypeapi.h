#pragma once

namespace script {

// The class ThingType with its read-only accessors.
void registerThingTypeApi();

}
