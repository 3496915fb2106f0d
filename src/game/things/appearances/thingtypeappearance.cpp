#include "game/things/types/thingtype.h"

#include "app/stdext/exception.h"
#include "game/things/appearances/appearances.pb.h"
#include "game/things/sprites/spriteappearances.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <algorithm>

// Filling a thing type from an appearance message of newer asset versions.

namespace appearances = kvengine::protobuf::appearances;

namespace {

constexpr size_t MaxSprites = 4096;

uint64_t appearanceBit(int n)
{
    return uint64_t{ 1 } << n;
}

// The market category a weapon kind is listed under.
uint32_t weaponCategory(int weaponType)
{
    switch (weaponType) {
        case appearances::WEAPON_TYPE_SWORD: return appearances::ITEM_CATEGORY_SWORDS;
        case appearances::WEAPON_TYPE_AXE: return appearances::ITEM_CATEGORY_AXES;
        case appearances::WEAPON_TYPE_CLUB: return appearances::ITEM_CATEGORY_CLUBS;
        case appearances::WEAPON_TYPE_FIST: return appearances::ITEM_CATEGORY_FIST_WEAPONS;
        case appearances::WEAPON_TYPE_BOW:
        case appearances::WEAPON_TYPE_CROSSBOW:
        case appearances::WEAPON_TYPE_THROW: return appearances::ITEM_CATEGORY_DISTANCE_WEAPONS;
        case appearances::WEAPON_TYPE_WAND_ROD: return appearances::ITEM_CATEGORY_WANDS_RODS;
        default: return 0;
    }
}

struct GroupLayout
{
    size_t start{ 0 };
    int width{ 1 };
    int height{ 1 };
    int depth{ 1 };
    int layers{ 1 };
    int phases{ 1 };
};

// Groups with fewer patterns or layers than the largest repeat their last
// one, so one layout addresses every group.
std::vector<uint32_t> spreadGroups(const std::vector<uint32_t>& sprites, const std::vector<GroupLayout>& groups,
                                   const GroupLayout& largest)
{
    std::vector<uint32_t> spread;
    for (const GroupLayout& group : groups) {
        for (int a = 0; a < group.phases; ++a) {
            for (int z = 0; z < largest.depth; ++z) {
                for (int y = 0; y < largest.height; ++y) {
                    for (int x = 0; x < largest.width; ++x) {
                        for (int l = 0; l < largest.layers; ++l) {
                            const size_t index = group.start +
                                                 static_cast<size_t>(((std::min(z, group.depth - 1) + group.depth * a) * group.height +
                                                                      std::min(y, group.height - 1)) *
                                                                         group.width +
                                                                     std::min(x, group.width - 1)) *
                                                     static_cast<size_t>(group.layers) +
                                                 static_cast<size_t>(std::min(l, group.layers - 1));
                            spread.push_back(index < sprites.size() ? sprites[index] : 0);
                        }
                    }
                }
            }
        }
    }
    return spread;
}

}

void ThingType::applyAppearanceFlags(const appearances::AppearanceFlags& flags)
{
    const auto set = [this](bool condition, int n) {
        if (condition)
            m_flags |= appearanceBit(n);
    };
    if (flags.has_bank()) {
        set(true, 0);
        m_groundSpeed = static_cast<uint16_t>(flags.bank().waypoints());
    }
    set(flags.clip(), 1);
    set(flags.has_bottom(), 2);
    set(flags.has_top(), 3);
    set(flags.container(), 4);
    set(flags.cumulative(), 5);
    set(flags.multiuse(), 7);
    set(flags.forceuse(), 6);
    set(flags.usable(), 35);
    if (flags.has_write()) {
        set(true, 8);
        m_maxTextLength = static_cast<uint16_t>(flags.write().max_text_length());
    }
    if (flags.has_write_once()) {
        set(true, 10);
        m_maxTextLength = static_cast<uint16_t>(flags.write_once().max_text_length_once());
    }
    set(flags.liquidpool(), 12);
    set(flags.unpass(), 13);
    set(flags.unmove(), 14);
    set(flags.unsight(), 15);
    set(flags.avoid(), 16);
    set(flags.take(), 17);
    set(flags.liquidcontainer(), 11);
    set(flags.hang(), 18);
    if (flags.has_hook()) {
        // Either field names its direction by its value.
        if (flags.hook().has_south())
            set(true, flags.hook().south() == appearances::HOOK_TYPE_EAST ? 20 : 19);
        if (flags.hook().has_east())
            set(true, flags.hook().east() == appearances::HOOK_TYPE_EAST ? 20 : 19);
    }
    if (flags.has_light()) {
        set(true, 22);
        m_light = Light(static_cast<uint8_t>(flags.light().brightness()), static_cast<uint8_t>(flags.light().color()));
    }
    set(flags.rotate(), 21);
    set(flags.dont_hide(), 23);
    set(flags.translucent(), 24);
    if (flags.has_shift()) {
        set(true, 25);
        m_displacement = Point(static_cast<int>(flags.shift().x()), static_cast<int>(flags.shift().y()));
    }
    if (flags.has_height()) {
        set(true, 26);
        m_elevation = static_cast<uint8_t>(flags.height().elevation());
    }
    set(flags.lying_object(), 27);
    set(flags.animate_always(), 28);
    if (flags.has_automap()) {
        set(true, 29);
        m_minimapColor = static_cast<uint8_t>(flags.automap().color());
    }
    if (flags.has_lenshelp()) {
        set(true, 30);
        editDetails().lensHelp = static_cast<uint8_t>(flags.lenshelp().id());
    }
    set(flags.fullbank(), 31);
    set(flags.ignore_look(), 32);
    if (flags.has_clothes()) {
        set(true, 33);
        m_clothSlot = static_cast<uint8_t>(flags.clothes().slot());
    }
    if (flags.has_market()) {
        const appearances::AppearanceFlagMarket& market = flags.market();
        ThingTypeDetails& details = editDetails();
        MarketData& marketData = details.marketData;
        marketData.category = static_cast<uint8_t>(market.category());
        marketData.tradeAs = static_cast<uint16_t>(market.trade_as_object_id());
        marketData.showAs = static_cast<uint16_t>(market.show_as_object_id());
        if (!g_gameHook.getFeature(Kvc::GameLoadSprInsteadProtobuf))
            marketData.name = details.name;
        else if (marketData.name.empty() && !market.name().empty())
            marketData.name = market.name();
        for (const int profession : market.restrict_to_profession()) {
            if (profession >= 1 && profession <= 16)
                marketData.restrictVocation |= static_cast<uint16_t>(1u << (profession - 1));
        }
        marketData.requiredLevel = static_cast<uint16_t>(market.minimum_level());
        set(true, 34);
    }
    set(flags.wrap(), 36);
    set(flags.unwrap(), 37);
    set(flags.topeffect(), 43);
    if (flags.has_default_action())
        m_defaultAction = static_cast<uint8_t>(flags.default_action().action());
    if (flags.npcsaledata_size() > 0) {
        std::vector<NPCData>& sales = editDetails().npcSaleData;
        for (const appearances::AppearanceFlagNPC& npc : flags.npcsaledata())
            sales.push_back({ npc.name(), npc.location(), npc.sale_price(), npc.buy_price(),
                                      npc.currency_object_type_id(), npc.currency_quest_flag_display_name() });
        set(true, 46);
    }
    if (flags.has_cyclopediaitem())
        editDetails().cyclopediaType = flags.cyclopediaitem().cyclopedia_type();
    set(flags.ammo(), 47);
    set(flags.show_off_socket(), 42);
    if (flags.has_upgradeclassification())
        editDetails().classification = static_cast<uint16_t>(flags.upgradeclassification().upgrade_classification());
    set(flags.wearout(), 38);
    set(flags.clockexpire(), 39);
    set(flags.expire(), 40);
    set(flags.expirestop(), 41);
    set(flags.deco_kit(), 45);
    if (flags.has_proficiency() && g_gameHook.getFeature(Kvc::GameProficiency)) {
        set(true, 51);
        editDetails().proficiencyId = flags.proficiency().proficiency_id();
    }
    if (flags.has_skillwheel_gem()) {
        set(true, 50);
        editDetails().skillWheelGemQualityId = flags.skillwheel_gem().gem_quality_id();
        editDetails().skillWheelGemVocationId = flags.skillwheel_gem().vocation_id();
    }
    set(flags.dual_wielding(), 49);
    if (flags.has_imbueable()) {
        set(true, 52);
        editDetails().imbueSlots = flags.imbueable().slot_count();
    }
    for (const int vocation : flags.restrict_to_vocation())
        editDetails().restrictVocation.push_back(static_cast<uint32_t>(vocation));
    if (flags.has_minimum_level())
        editDetails().minimumLevel = flags.minimum_level();
    if (flags.has_weapon_type())
        editDetails().weaponType = weaponCategory(flags.weapon_type());
}

void ThingType::unserializeAppearance(uint16_t clientId, ThingCategory category, const appearances::Appearance& appearance)
{
    m_category = category;
    m_id = clientId;
    m_null = false;
    if (m_details.load(std::memory_order_relaxed) || !appearance.name().empty() || !appearance.description().empty()) {
        ThingTypeDetails& details = editDetails();
        details.name = appearance.name();
        details.description = appearance.description();
    }
    applyAppearanceFlags(appearance.flags());
    if (g_gameHook.getFeature(Kvc::GameLoadSprInsteadProtobuf))
        return;

    const int spriteSize = std::max<int>(g_gameHook.getSpriteSize(), 1);
    m_animationPhases = 0;
    size_t total = 0;
    std::vector<GroupLayout> groups;
    std::vector<uint32_t> sprites;
    for (const appearances::FrameGroup& group : appearance.frame_group()) {
        const appearances::SpriteInfo& info = group.sprite_info();
        // A count of 0 is one pattern or layer: the group still has sprites.
        m_numPatternX = static_cast<uint8_t>(std::max<uint32_t>(info.pattern_width() & 0xFF, 1));
        m_numPatternY = static_cast<uint8_t>(std::max<uint32_t>(info.pattern_height() & 0xFF, 1));
        m_numPatternZ = static_cast<uint8_t>(std::max<uint32_t>(info.pattern_depth() & 0xFF, 1));
        m_layers = static_cast<uint8_t>(std::max<uint32_t>(info.layers() & 0xFF, 1));
        m_opaque = info.is_opaque() ? 1 : 0;
        const int phases = std::max(info.animation().sprite_phase_size(), 1);
        m_animationPhases = static_cast<uint8_t>(m_animationPhases + phases);

        if (info.sprite_id_size() > 0) {
            bool loading = false;
            if (const SpriteSheetPtr sheet = g_spriteAppearances.getSheetBySpriteId(static_cast<int>(info.sprite_id(0)), loading, false)) {
                const Size sheetSize = sheet->getSpriteSize();
                m_size = Size(sheetSize.width / spriteSize, sheetSize.height / spriteSize);
            }
        }

        if (info.animation().sprite_phase_size() > 1) {
            auto animator = std::make_unique<Animator>();
            animator->loadFromCatalogue(info.animation());
            if (group.fixed_frame_group() == appearances::FIXED_FRAME_GROUP_OUTFIT_MOVING)
                editDetails().animator = std::move(animator);
            else if (group.fixed_frame_group() == appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE ||
                     group.fixed_frame_group() == appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL)
                editDetails().idleAnimator = std::move(animator);
        }

        GroupLayout layout{ total, m_numPatternX, m_numPatternY, m_numPatternZ, m_layers, phases };
        const uint64_t count = uint64_t(phases) * layout.layers * layout.width * layout.height * layout.depth;
        if (total + count > MaxSprites)
            throw stdext::exception("a thing type has more than 4096 sprites");
        sprites.resize(total + count);
        for (size_t i = 0; i < count && i < static_cast<size_t>(info.sprite_id_size()); ++i)
            sprites[total + i] = info.sprite_id(static_cast<int>(i));
        groups.push_back(layout);
        total += count;
    }

    if (groups.size() > 1) {
        GroupLayout largest;
        for (const GroupLayout& group : groups) {
            largest.width = std::max(largest.width, group.width);
            largest.height = std::max(largest.height, group.height);
            largest.depth = std::max(largest.depth, group.depth);
            largest.layers = std::max(largest.layers, group.layers);
        }
        const bool differ = std::any_of(groups.begin(), groups.end(), [&](const GroupLayout& group) {
            return group.width != largest.width || group.height != largest.height || group.depth != largest.depth ||
                   group.layers != largest.layers;
        });
        if (differ) {
            uint64_t spread = 0;
            for (const GroupLayout& group : groups)
                spread += uint64_t(group.phases) * largest.width * largest.height * largest.depth * largest.layers;
            if (spread > MaxSprites)
                throw stdext::exception("a thing type has more than 4096 sprites");
            sprites = spreadGroups(sprites, groups, largest);
        }
        m_numPatternX = static_cast<uint8_t>(largest.width);
        m_numPatternY = static_cast<uint8_t>(largest.height);
        m_numPatternZ = static_cast<uint8_t>(largest.depth);
        m_layers = static_cast<uint8_t>(largest.layers);
    }
    keepSprites(std::move(sprites));
    m_textures.reset(m_animationPhases);
}
