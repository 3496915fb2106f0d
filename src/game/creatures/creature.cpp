#include "game/creatures/creature.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/stats.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/luavalues/gameluavalues.h"
#include "game/session/gamesoundhooks.h"
#include "game/session/mapservices.h"
#include "game/objects/statictext.h"
#include "game/things/types/thingtype.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texturemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luaobjectfield.h"
#include "ui/widget/uiwidget.h"

namespace {

// The effect look the server gives an invisible creature.
constexpr uint16_t InvisibleEffect = 13;
constexpr uint8_t NeighbourRange = 1;

Color informationColorFor(uint8_t percent)
{
    if (percent > 92)
        return Color(0x00, 0xBC, 0x00);
    if (percent > 60)
        return Color(0x50, 0xA1, 0x50);
    if (percent > 30)
        return Color(0xA1, 0xA1, 0x00);
    if (percent > 8)
        return Color(0xBF, 0x0A, 0x0A);
    if (percent > 3)
        return Color(0x91, 0x0F, 0x0F);
    return Color(0x85, 0x0C, 0x0C);
}

// The four-way sprite pattern of an eight-way direction.
Kvc::Direction patternDirection(Kvc::Direction direction)
{
    switch (direction) {
        case Kvc::NorthEast:
        case Kvc::SouthEast: return Kvc::East;
        case Kvc::SouthWest:
        case Kvc::NorthWest: return Kvc::West;
        default: return direction;
    }
}

bool isNeighbour(const Position& a, const Position& b)
{
    return a.z == b.z && a != b && std::abs(a.x - b.x) <= NeighbourRange && std::abs(a.y - b.y) <= NeighbourRange;
}

} // namespace

Creature::Creature()
{
    useEventFieldRoom(m_eventFieldRoom, sizeof(m_eventFieldRoom));
    // The alignment before the font: the empty name is laid out once, not twice.
    m_name.setAlign(Fw::AlignTopCenter);
    m_name.setFont(g_gameConfig.getCreatureTextFont());
    // Only shown when the configuration draws typing; not looked for otherwise.
    if (g_gameConfig.isDrawingTyping() && !g_gameConfig.getTypingIcon().empty())
        m_typingIconTexture = g_textures.getTexture(g_gameConfig.getTypingIcon());
    g_stats.addCreature();
}

// The map's table holds a creature for its information widget, so a creature
// with one ends only while the table drops its entry: calling back into the
// table from here would erase that entry a second time.
Creature::~Creature()
{
    // Events still queued hold only a raw pointer to walk updates and disappearing.
    if (m_walkUpdateEvent)
        m_walkUpdateEvent->cancel();
    if (m_walkFinishEvent)
        m_walkFinishEvent->cancel();
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    g_stats.removeCreature();
    releaseEventFieldRoom(m_eventFieldRoom);
}

CreaturePtr Creature::self()
{
    return std::static_pointer_cast<Creature>(asLuaObject());
}

const ThingTypePtr& Creature::getThingType() const
{
    const uint8_t category = m_outfit.getCategory();
    return resolveThingType(category == ThingCategoryCreature ? m_outfit.getId() : m_outfit.getAuxId(), category);
}

void Creature::setName(const std::string& name)
{
    if (name == m_name.getText())
        return;
    const std::string old = m_name.getText();
    m_name.setText(name);
    callLuaField("onChangeName", name, old);
}

void Creature::setHealthPercent(uint8_t percent)
{
    const uint8_t old = m_healthPercent;
    if (!replaceValue(m_healthPercent, percent))
        return;
    m_informationColor = informationColorFor(percent);
    callLuaField("onHealthPercentChange", percent, old);
    if (percent == 0)
        callLuaField("onDeath");
}

void Creature::setDirection(Kvc::Direction direction)
{
    // Server bytes above 7 name no direction.
    if (direction > Kvc::NorthWest)
        return;
    applyDirection(direction);
}

void Creature::applyDirection(Kvc::Direction direction)
{
    m_direction = direction;
    const Kvc::Direction pattern = patternDirection(direction);
    m_patternX = pattern;
    turnAttachedEffects(pattern);
    turnPaperdolls(pattern);
}

void Creature::turn(uint8_t direction)
{
    if (m_walking) {
        if (direction <= Kvc::NorthWest)
            m_turnAfterWalk = static_cast<Kvc::Direction>(direction);
        return;
    }
    setDirection(static_cast<Kvc::Direction>(direction));
}

void Creature::setOutfit(const Outfit& outfit, bool fireEvent)
{
    if (outfit == m_outfit)
        return;
    Outfit next = outfit;
    if (next.getCategory() == ThingInvalidCategory)
        next.setCategory(next.getAuxId() == 0 ? ThingCategoryCreature : ThingCategoryItem);

    const Outfit old = m_outfit;
    m_outfit = next;
    m_patternZ = 0;
    m_exactSize.store(0, std::memory_order_relaxed);
    if (m_staticWalkInterval == 0)
        m_walkAnimationPhase = 0;

    const ThingTypePtr& type = getThingType();
    if (!type) {
        g_logger.error("Creature::setOutfit - Invalid thing type for creature {}.", m_creatureId);
        m_outfit = old;
        return;
    }
    m_id = type->getId();
    // A creature look is read inline while it lasts, as an item's type is.
    setFixedCategory(m_outfit.getCategory() == ThingCategoryCreature ? ThingCategoryCreature : ThingInvalidCategory);
    if (m_outfit.getMount() != 0)
        m_patternZ = static_cast<uint8_t>(std::clamp(type->getNumPatternZ() - 1, 0, 1));
    if (const TilePtr tile = mapServices().getTile(getPosition()))
        mapServices().repickTileHighlight(tile);
    if (fireEvent)
        callLuaField("onOutfitChange", m_outfit, old);
}

void Creature::replaceMark(uint8_t& field, uint8_t value, std::string_view event)
{
    if (replaceValue(field, value))
        callLuaField(event, value);
}

void Creature::setType(uint8_t type)
{
    replaceMark(m_type, type, "onTypeChange");
}

void Creature::setSkull(uint8_t skull)
{
    replaceMark(m_skull, skull, "onSkullChange");
}

void Creature::setShield(uint8_t shield)
{
    replaceMark(m_shield, shield, "onShieldChange");
}

void Creature::setEmblem(uint8_t emblem)
{
    replaceMark(m_emblem, emblem, "onEmblemChange");
}

void Creature::setIcon(uint8_t icon)
{
    replaceMark(m_icon, icon, "onIconChange");
}

Creature::IconsRecord& Creature::iconsRecord()
{
    if (!m_icons) {
        m_icons = std::make_unique<IconsRecord>();
        m_icons->countText.setFont(g_gameConfig.getStaticTextFont());
        m_icons->countText.setAlign(Fw::AlignCenter);
    }
    return *m_icons;
}

const std::vector<Creature::Icon>& Creature::getIcons() const
{
    static const std::vector<Icon> none;
    return m_icons ? m_icons->icons : none;
}

const std::vector<Creature::IconTexture>& Creature::getIconTextures() const
{
    static const std::vector<IconTexture> none;
    return m_icons ? m_icons->textures : none;
}

void Creature::setIcons(const std::vector<Icon>& icons)
{
    IconsRecord& record = iconsRecord();
    record.textures.clear();
    record.icons = icons;
    for (const auto& [icon, category, count] : icons)
        callLuaField("onIconsChange", icon, category, count);
}

void Creature::setIconsTexture(const std::string& file, const Rect& clip, uint16_t count)
{
    iconsRecord().textures.push_back({ g_textures.getTexture(file), clip, count });
}

void Creature::setCovered(bool covered)
{
    const bool old = m_covered;
    if (!replaceValue(m_covered, covered))
        return;
    const CreaturePtr creature = self();
    g_dispatcher.addEvent([creature, covered, old] { creature->callLuaField("onCovered", covered, old); });
}

void Creature::sendTyping()
{
    g_game.sendTyping(m_typing);
}

bool Creature::isInvisible() const
{
    return m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == InvisibleEffect;
}

bool Creature::canShoot(int distance) const
{
    const TilePtr tile = getTile();
    return tile && mapServices().canShootFromTile(tile, distance);
}

void Creature::setSkullTexture(const std::string& file)
{
    m_skullTexture = g_textures.getTexture(file);
}

void Creature::setEmblemTexture(const std::string& file)
{
    m_emblemTexture = g_textures.getTexture(file);
}

void Creature::setTypeTexture(const std::string& file)
{
    m_typeTexture = g_textures.getTexture(file);
}

void Creature::setIconTexture(const std::string& file)
{
    m_iconTexture = g_textures.getTexture(file);
}

void Creature::setTypingIconTexture(const std::string& file)
{
    m_typingIconTexture = g_textures.getTexture(file);
}

void Creature::setShieldTexture(const std::string& file, bool blink)
{
    m_shieldTexture = g_textures.getTexture(file);
    m_showShieldTexture = true;
    if (blink && !m_shieldBlink) {
        const CreaturePtr creature = self();
        g_dispatcher.scheduleEvent([creature] { creature->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    }
    m_shieldBlink = blink;
}

void Creature::updateShield()
{
    m_showShieldTexture = !m_showShieldTexture;
    if (m_shield != 0 && m_shieldBlink) {
        const CreaturePtr creature = self();
        g_dispatcher.scheduleEvent([creature] { creature->updateShield(); }, g_gameConfig.getShieldBlinkTicks());
    } else if (!m_shieldBlink) {
        m_showShieldTexture = true;
    }
}

void Creature::addTimedSquare(uint8_t colorIndex)
{
    const uint8_t index = colorIndex == 0 ? 1 : colorIndex;
    m_showTimedSquare = true;
    if (index <= 215)
        m_timedSquareColor = Color(static_cast<uint8_t>(index / 36 * 51), static_cast<uint8_t>(index / 6 % 6 * 51),
                                   static_cast<uint8_t>(index % 6 * 51));
    else
        m_timedSquareColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    // A new square gets its whole time: the older hide would cut it short.
    if (m_timedSquareEvent)
        m_timedSquareEvent->cancel();
    // The creature keeps the event: a strong capture would keep both alive
    // when the event never runs.
    const std::weak_ptr<Creature> weakCreature = self();
    m_timedSquareEvent = g_dispatcher.scheduleEvent(
        [weakCreature] {
            const CreaturePtr creature = weakCreature.lock();
            if (!creature)
                return;
            creature->m_showTimedSquare = false;
            creature->m_timedSquareEvent = nullptr;
        },
        g_gameConfig.getVolatileSquareDuration());
}

void Creature::showStaticSquare(const Color& color)
{
    m_showStaticSquare = true;
    m_staticSquareColor = color;
}

void Creature::setDisableWalkAnimation(bool disable)
{
    if (disable)
        ++m_disableWalkAnimation;
    else if (m_disableWalkAnimation > 0)
        --m_disableWalkAnimation;
}

void Creature::setMountShader(std::string_view shaderName)
{
    const std::string name(shaderName);
    const auto shader = name.empty() ? nullptr : g_shaders.getShader(name);
    m_mountShaderId = shader ? shader->getShaderId() : 0;
}

void Creature::setBounce(uint8_t minHeight, uint8_t height, uint16_t speed)
{
    m_bounceMinHeight = minHeight;
    m_bounceHeight = height;
    m_bounceSpeed = speed;
    m_bounceTimer.restart();
}

void Creature::setWidgetInformation(const UIWidgetPtr& widget)
{
    if (widget == m_widgetInformation)
        return;
    // Destroyed or not, the old widget leaves the map's table.
    if (m_widgetInformation)
        mapServices().removeAttachedWidget(m_widgetInformation);
    m_widgetInformation = widget;
    if (widget) {
        widget->setDraggable(false);
        mapServices().addAttachedWidget(widget, std::static_pointer_cast<AttachableObject>(asLuaObject()));
    }
}

void Creature::setText(const std::string& text, const Color& color)
{
    if (!m_text)
        m_text = StaticText::create();
    m_text->setText(text);
    m_text->setColor(color);
}

std::string Creature::getText() const
{
    return m_text ? m_text->getText() : std::string();
}

void Creature::onCreate()
{
    callLuaField("onCreate");
}

void Creature::onPositionChange(const Position& newPosition, const Position& oldPosition)
{
    if (isLocalPlayer())
        gameSoundHooks().onPositionChange(newPosition, oldPosition);
    // Most creatures have no handler: one look at the field says so.
    if (isStepEventAbsent(StepPositionChange, "onPositionChange"))
        return;
    releaseDisappear();
    callLuaField("onPositionChange", newPosition, oldPosition);
}

bool Creature::lookUpStepEvent(StepEvent event, std::string_view name)
{
    const uint32_t generation = eventFieldsGeneration();
    if (generation == m_absentStepEventsGeneration && (m_absentStepEvents & event) != 0)
        return true;
    if (generation != m_absentStepEventsGeneration) {
        m_absentStepEventsGeneration = generation;
        m_absentStepEvents = 0;
    }
    const std::optional<bool> handled = getEventField(name);
    if (!handled || *handled)
        return false;
    m_absentStepEvents |= event;
    return true;
}

void Creature::onAppear()
{
    m_holdDisappear = false;
    m_disappearHeld = false;
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent = nullptr;
    }
    const Position position = Thing::getPosition();
    if (m_cameraFollowing) {
        if (position != m_oldPosition)
            notifyCameraMove();
        else if (!m_removed)
            return;
    }
    if (m_removed) {
        stopWalk();
        m_removed = false;
        callLuaField("onAppear");
    } else if (position == m_oldPosition) {
        return;
    } else if (m_allowAppearWalk && isNeighbour(m_oldPosition, position)) {
        m_allowAppearWalk = false;
        walk(m_oldPosition, position);
        if (!isStepEventAbsent(StepWalk, "onWalk"))
            callLuaField("onWalk", m_oldPosition, position);
    } else {
        stopWalk();
        callLuaField("onDisappear");
        callLuaField("onAppear");
    }
}

void Creature::onDisappear()
{
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    // The server's position: the local player may be shown a step ahead.
    m_oldPosition = Thing::getPosition();
    if (m_holdDisappear) {
        m_disappearEvent = nullptr;
        m_disappearHeld = true;
        return;
    }
    postDisappear();
}

void Creature::postDisappear()
{
    // The pointer, not a reference: every server move of a creature passes
    // here and must not allocate; the destructor cancels the event.
    Creature* creature = this;
    m_disappearEvent = g_dispatcher.addEvent([creature] { creature->runDisappear(); });
}

void Creature::beginServerMove()
{
    // A tile's thing events and the local player's sound hooks could post
    // between leaving and appearing; the position event and evictions
    // release the hold before they run.
    m_holdDisappear = !isLocalPlayer() && !g_game.isTileThingLuaCallback();
}

void Creature::releaseDisappear()
{
    m_holdDisappear = false;
    if (!m_disappearHeld)
        return;
    m_disappearHeld = false;
    postDisappear();
}

void Creature::runDisappear()
{
    // The script event may drop the last other reference.
    const CreaturePtr creature = self();
    m_disappearEvent = nullptr;
    m_removed = true;
    stopWalk();
    callLuaField("onDisappear");
    if (!isLocalPlayer())
        setPosition(Position());
    m_oldPosition = Position();
    if (g_game.getAttackingCreature() == creature)
        g_game.cancelAttack();
    else if (g_game.getFollowingCreature() == creature)
        g_game.cancelFollow();
}

void Creature::onEffectAttaching(const AttachedEffectPtr& effect)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(true);
    const ThingType* type = effect->getThingType();
    if (type && (type->getCategory() == ThingCategoryCreature || type->getCategory() == ThingCategoryMissile))
        effect->setDirection(m_direction);
}

void Creature::onEffectAttached(const AttachedEffectPtr& effect)
{
    const ThingType* type = effect->getThingType();
    if (!effect->isTransform() || !type || m_outfit.isTemporary())
        return;
    Outfit saved = m_outfit;
    saved.setTemporary(false);
    effect->setSavedOutfit(saved);
    Outfit transformed = m_outfit;
    transformed.setTemporary(true);
    transformed.setCategory(type->getCategory());
    if (type->getCategory() == ThingCategoryCreature)
        transformed.setId(type->getId());
    else
        transformed.setAuxId(type->getId());
    setOutfit(transformed, true);
}

void Creature::onEffectDetaching(const AttachedEffectPtr& effect)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(false);
    if (effect->isTransform() && effect->getSavedOutfit().getCategory() != ThingInvalidCategory)
        setOutfit(effect->getSavedOutfit(), true);
}

void Creature::notifyCameraMove() const
{
    mapServices().notifyCameraMove(m_walkOffset);
}
