#include "game/map/widgets/uisprite.h"

#include "app/core/eventdispatcher.h"
#include "game/map/widgets/widgetthing.h"
#include "game/things/sprites/spritemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"
#include "resources/kvml/kvmlnode.h"

void UISprite::setSpriteId(int id)
{
    if (!g_sprites.isLoaded())
        return;
    m_spriteId = widgetthing::typeId(id);
    m_texture = nullptr;
    if (m_spriteId == 0)
        return;
    bool loading = false;
    if (const ImagePtr image = g_sprites.getSpriteImage(m_spriteId, loading)) {
        m_texture = std::make_shared<Texture>(image, false, false);
        m_texture->setSmooth(false);
        m_texture->applyParameters();
    } else if (loading) {
        // The store is busy on another thread: ask again shortly.
        const std::weak_ptr<UISprite> weak = std::static_pointer_cast<UISprite>(shared_from_this());
        const uint16_t asked = m_spriteId;
        g_dispatcher.scheduleEvent(
            [weak, asked] {
                const auto self = weak.lock();
                if (self && !self->isDestroyed() && self->m_spriteId == asked && !self->m_texture)
                    self->setSpriteId(asked);
            },
            RetryMillis);
    }
}

void UISprite::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);
    if (m_spriteVisible && m_texture) {
        const Size size = m_texture->getSize();
        g_drawPool.addTexturedRect(getPaddingRect(), m_texture, Rect(0, 0, size.width, size.height), m_spriteColor);
    }
    widgetthing::drawOver(*this);
}

void UISprite::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "sprite-id")
            setSpriteId(node->value<int>());
        else if (tag == "sprite-visible")
            m_spriteVisible = node->value<bool>();
        else if (tag == "sprite-color")
            m_spriteColor = node->value<Color>();
    }
}
