#pragma once

namespace script {

// The particles widget class under UIWidget.
void registerUiParticlesApi();

}
