#include "script/api/ui/uiqrcodeapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/widgets/uiqrcode.h"

namespace script {

void registerUiQrCodeApi()
{
    const auto qrCode = registerWidgetClass<UIQrCode>("UIQrCode");
    qrCode.bind<const std::string&() const>("getCode", &UIQrCode::getCode);
    qrCode.bind<int() const>("getCodeBorder", &UIQrCode::getCodeBorder);
    qrCode.bind<void(const std::string&, int)>("setCode", &UIQrCode::setCode);
    qrCode.bind<void(int)>("setCodeBorder", &UIQrCode::setCodeBorder);
}

}
