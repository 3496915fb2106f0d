#pragma once

namespace script {

// The QR-code widget class under UIWidget.
void registerUiQrCodeApi();

}
