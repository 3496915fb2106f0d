#include "ui/widgets/uiqrcode.h"

#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "resources/kvml/kvmlnode.h"

void UIQrCode::setCode(const std::string& code, int border)
{
    if (code.empty()) {
        setImageTexture(nullptr);
        m_code.clear();
        return;
    }
    m_code = code;
    // A text that cannot be encoded shows nothing rather than an old code.
    const ImagePtr image = Image::fromQRCode(code, border);
    if (!image) {
        setImageTexture(nullptr);
        return;
    }
    setImageTexture(std::make_shared<Texture>(image, false, false));
    resizeToImage();
}

void UIQrCode::parseCustomStyle(const KVMLNodePtr& styleNode)
{
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "code") {
            setCode(node->value<std::string>(), m_codeBorder);
        } else if (node->tag() == "code-border") {
            m_codeBorder = node->value<int>();
            setCode(m_code, m_codeBorder);
        }
    }
}
