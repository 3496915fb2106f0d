#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "app/stdext/string.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texturemanager.h"
#include "resources/kvml/kvmlnode.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

void UIWidget::setImageSource(std::string_view sourceText, bool base64)
{
    const std::string source(sourceText);
    clearImageCache();
    if (source.empty()) {
        m_imageTexture = nullptr;
        m_imageSource.clear();
        repaint();
        return;
    }

    TexturePtr texture;
    if (base64) {
        // Throws on bad data before anything of the widget changes.
        const std::string bytes = Crypt::base64Decode(source);
        texture = g_textures.loadTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } else {
        m_imageSource = source;
        texture = g_textures.getTexture(source, hasProperty(FlagImageSmooth));
    }
    m_imageTexture = std::move(texture);
    if (!m_imageTexture) {
        repaint();
        return;
    }

    if (m_imageTexture->isAnimatedTexture()) {
        if (hasProperty(FlagImageIndividualAnimation)) {
            m_imageAnimationTimer.restart();
            m_imageCurrentFrame = 0;
        } else {
            static_cast<AnimatedTexture&>(*m_imageTexture).restart();
        }
    }

    if (resizeToImage() && m_htmlNode) {
        invalidateFitContentHeights();
        if (m_positionType != PositionAbsolute && m_parent &&
            (m_parent->m_display == DisplayFlex || m_parent->m_display == DisplayInlineFlex))
            m_parent->scheduleHtmlTask(FlagHtmlUpdatePending);
        refreshHtmlSize(true);
    }
    repaint();
}

void UIWidget::setImageTexture(const std::shared_ptr<Texture>& texture)
{
    clearImageCache();
    m_imageTexture = texture;
    repaint();
}

bool UIWidget::resizeToImage()
{
    if (!m_imageTexture)
        return false;
    const bool autoResize = hasProperty(FlagImageAutoResize);
    const bool widthInvalid = m_rect.x2 < m_rect.x1;
    const bool heightInvalid = m_rect.y2 < m_rect.y1;
    if (!widthInvalid && !heightInvalid && !autoResize)
        return false;
    const Size textureSize = m_imageTexture->getSize();
    const int width = widthInvalid || autoResize ? textureSize.width : m_rect.width();
    const int height = heightInvalid || autoResize ? textureSize.height : m_rect.height();
    return setRect(Rect(m_rect.x1, m_rect.y1, width, height));
}

int UIWidget::getImageTextureWidth() const
{
    return m_imageTexture ? m_imageTexture->getWidth() : 0;
}

int UIWidget::getImageTextureHeight() const
{
    return m_imageTexture ? m_imageTexture->getHeight() : 0;
}

void UIWidget::parseImageStyle(const KVMLNodePtr& styleNode)
{
    // Smoothness first: it decides how a source of the same node is loaded.
    for (const auto& node : styleNode->children()) {
        if (node->tag() == "image-smooth")
            setPropertyRaw(FlagImageSmooth, node->value<bool>());
    }

    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (!tag.starts_with("image-") || tag == "image-smooth")
            continue;

        bool changed = true;
        if (tag == "image-source") {
            changed = false;
            const std::string value = node->value<std::string>();
            const auto parts = stdext::split(value, ":");
            if (parts.size() > 1 && parts[0] == "base64") {
                // Inline data is decoded as written: a style folder in front would corrupt it.
                setImageSource(parts[1], true);
            } else if (value.empty() || value == "none") {
                setImageSource({}, false);
            } else {
                setImageSource(stdext::resolve_path(value, node->source()), false);
            }
        } else if (tag == "image-offset-x") {
            m_imageRect.x1 = node->value<int>();
        } else if (tag == "image-offset-y") {
            m_imageRect.y1 = node->value<int>();
        } else if (tag == "image-offset") {
            m_imageRect.moveTo(node->value<Point>());
        } else if (tag == "image-width") {
            m_imageRect.setWidth(node->value<int>());
        } else if (tag == "image-height") {
            m_imageRect.setHeight(node->value<int>());
        } else if (tag == "image-size") {
            m_imageRect.resize(node->value<Size>());
        } else if (tag == "image-rect") {
            m_imageRect = node->value<Rect>();
        } else if (tag == "image-clip") {
            m_imageClipRect = node->value<Rect>();
        } else if (tag == "image-fixed-ratio") {
            setPropertyRaw(FlagImageFixedRatio, node->value<bool>());
        } else if (tag == "image-repeated") {
            setPropertyRaw(FlagImageRepeated, node->value<bool>());
        } else if (tag == "image-color") {
            m_imageColor = node->value<Color>();
        } else if (tag.starts_with("image-border")) {
            const std::string_view side = std::string_view(tag).substr(12);
            int32_t* target = side == "-top" ? &m_imageBorder.top
                              : side == "-right" ? &m_imageBorder.right
                              : side == "-bottom" ? &m_imageBorder.bottom
                              : side == "-left" ? &m_imageBorder.left
                                                : nullptr;
            if (!target && !side.empty())
                continue;
            const int border = node->value<int>();
            if (target)
                *target = border;
            else
                m_imageBorder = { border, border, border, border };
            setPropertyRaw(FlagImageBordered, true);
        } else if (tag == "image-auto-resize") {
            setPropertyRaw(FlagImageAutoResize, node->value<bool>());
            changed = false;
        } else if (tag == "image-individual-animation") {
            setPropertyRaw(FlagImageIndividualAnimation, node->value<bool>());
            changed = false;
        } else {
            continue;
        }
        if (changed) {
            clearImageCache();
            repaint();
        }
    }
}

void UIWidget::setIcon(const std::string& iconFile)
{
    g_dispatcher.addEvent([self = self(), iconFile] {
        if (self->isDestroyed())
            return;
        self->m_iconTexture = iconFile.empty() ? nullptr : g_textures.getTexture(iconFile);
        if (self->m_iconTexture && !self->m_iconClipRect.isValid())
            self->m_iconClipRect = Rect(0, 0, self->m_iconTexture->getWidth(), self->m_iconTexture->getHeight());
        self->repaint();
    });
}

void UIWidget::setShader(std::string_view nameText)
{
    const std::string name(nameText);
    if (name.empty()) {
        m_shader = nullptr;
        repaint();
        return;
    }
    g_dispatcher.addEvent([self = self(), name] {
        self->m_shader = g_shaders.getShader(name);
        self->repaint();
    });
}
