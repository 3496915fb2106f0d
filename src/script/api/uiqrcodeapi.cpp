#include "script/api/uiqrcodeapi.h"

#include "script/api/createbinding.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "ui/uiqrcode.h"

namespace script {
namespace {

template<typename Sig, typename D>
void bindQrCode(std::string_view name, std::type_identity_t<Sig> D::*member)
{
    g_lua.bindClassMemberFunction<UIQrCode, Sig>(name, member);
}

}

void registerUiQrCodeApi()
{
    g_lua.registerClass("UIQrCode", "UIWidget");
    bindCreate<UIQrCode>("UIQrCode");
    bindQrCode<const std::string&() const>("getCode", &UIQrCode::getCode);
    bindQrCode<int() const>("getCodeBorder", &UIQrCode::getCodeBorder);
    bindQrCode<void(const std::string&, int)>("setCode", &UIQrCode::setCode);
    bindQrCode<void(int)>("setCodeBorder", &UIQrCode::setCodeBorder);
}

}
