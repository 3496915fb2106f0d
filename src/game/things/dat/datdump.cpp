#include "game/things/dat/datdump.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luainterface.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace {

using ordered_json = nlohmann::ordered_json;

constexpr std::string_view DumpOption = "--dump-dat-to-json";

constexpr std::array<const char*, ThingLastCategory> CategoryNames{ "items", "creatures", "effects", "missiles" };

constexpr std::array<std::pair<const char*, ThingAttr>, 45> FlagKeys{ {
    { "floorChange", ThingAttrFloorChange }, { "ground", ThingAttrGround }, { "groundBorder", ThingAttrGroundBorder },
    { "onTop", ThingAttrOnTop }, { "onBottom", ThingAttrOnBottom }, { "fullGround", ThingAttrFullGround },
    { "notWalkable", ThingAttrNotWalkable }, { "notPathable", ThingAttrNotPathable },
    { "blockProjectile", ThingAttrBlockProjectile }, { "container", ThingAttrContainer },
    { "stackable", ThingAttrStackable }, { "forceUse", ThingAttrForceUse }, { "multiUse", ThingAttrMultiUse },
    { "writable", ThingAttrWritable }, { "writableOnce", ThingAttrWritableOnce }, { "chargeable", ThingAttrChargeable },
    { "fluidContainer", ThingAttrFluidContainer }, { "splash", ThingAttrSplash }, { "hasElevation", ThingAttrElevation },
    { "hasDisplacement", ThingAttrDisplacement }, { "hasLight", ThingAttrLight }, { "notMoveable", ThingAttrNotMoveable },
    { "pickupable", ThingAttrPickupable }, { "hangable", ThingAttrHangable }, { "hookSouth", ThingAttrHookSouth },
    { "hookEast", ThingAttrHookEast }, { "rotateable", ThingAttrRotateable }, { "dontHide", ThingAttrDontHide },
    { "translucent", ThingAttrTranslucent }, { "lyingCorpse", ThingAttrLyingCorpse },
    { "animateAlways", ThingAttrAnimateAlways }, { "ignoreLook", ThingAttrLook }, { "cloth", ThingAttrCloth },
    { "market", ThingAttrMarket }, { "usable", ThingAttrUsable }, { "wrapable", ThingAttrWrapable },
    { "unwrapable", ThingAttrUnwrapable }, { "wearOut", ThingAttrWearOut }, { "clockExpire", ThingAttrClockExpire },
    { "expire", ThingAttrExpire }, { "expireStop", ThingAttrExpireStop }, { "podium", ThingAttrPodium },
    { "topEffect", ThingAttrTopEffect }, { "defaultAction", ThingAttrDefaultAction }, { "decoKit", ThingAttrDecoKit },
} };

// An attribute's value, or "none" when the type lacks it.
template<typename Value>
ordered_json attributeValue(const ThingType& type, ThingAttr attr, Value&& value)
{
    return type.hasAttribute(attr) ? ordered_json(std::forward<Value>(value)) : ordered_json("none");
}

void addThingFlag(ordered_json& thing, const char* key, const ThingType& type, ThingAttr attr)
{
    thing["flags"][key] = type.hasAttribute(attr) ? ordered_json(true) : ordered_json("none");
}

ordered_json thingObject(size_t id, uint8_t category, const ThingType& type)
{
    ordered_json thing;
    thing["id"] = id;
    thing["category"] = CategoryNames[category];
    thing["name"] = type.getName();
    if (!type.getDescription().empty())
        thing["description"] = type.getDescription();
    thing["size"] = { { "width", type.getSize().width }, { "height", type.getSize().height }, { "layers", type.getLayers() } };
    thing["patterns"] = { { "x", type.getNumPatternX() }, { "y", type.getNumPatternY() }, { "z", type.getNumPatternZ() } };
    thing["animationPhases"] = type.getAnimationPhases();
    thing["displacement"] = attributeValue(type, ThingAttrDisplacement,
                                           ordered_json{ { "x", type.getDisplacement().x }, { "y", type.getDisplacement().y } });
    if (category != ThingCategoryItem)
        return thing;

    thing["groundSpeed"] = attributeValue(type, ThingAttrGround, type.getGroundSpeed());
    thing["elevation"] = attributeValue(type, ThingAttrElevation, type.getElevation());
    thing["light"] = attributeValue(type, ThingAttrLight,
                                    ordered_json{ { "intensity", type.getLight().intensity }, { "color", type.getLight().color } });
    thing["minimapColor"] = attributeValue(type, ThingAttrMinimapColor, type.getMinimapColor());
    thing["lensHelp"] = attributeValue(type, ThingAttrLensHelp, type.getLensHelp());
    thing["flags"] = ordered_json::object();
    for (const auto& [key, attr] : FlagKeys)
        addThingFlag(thing, key, type, attr);
    return thing;
}

}

std::optional<std::string> findOptionValue(std::vector<std::string>& args, size_t index, const std::string& name)
{
    const std::string& arg = args[index];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0) {
        if (arg[name.size()] != '=')
            return std::nullopt;
        return arg.substr(name.size() + 1);
    }
    if (arg == name && index + 1 < args.size()) {
        std::string value = std::move(args[index + 1]);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        return value;
    }
    return std::nullopt;
}

std::optional<DatDumpOptions> parseDatDumpOptions(std::vector<std::string>& args)
{
    size_t index = 1;
    while (index < args.size() && args[index].rfind(DumpOption, 0) != 0)
        ++index;
    if (index >= args.size())
        return std::nullopt;

    const std::optional<std::string> value = findOptionValue(args, index, std::string(DumpOption));
    if (!value)
        throw std::runtime_error("--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)");
    DatDumpOptions options;
    options.datPath = "data/things/" + *value + "/Velka.dat";
    options.clientVersion = std::stoi(*value);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(index));

    while (args.size() > 1) {
        if (const std::optional<std::string> output = findOptionValue(args, 1, "--dump-dat-output")) {
            options.outputPath = *output;
        } else if (args[1] == "--dump-dat-compact") {
            options.compact = true;
        } else {
            throw std::runtime_error("unknown datdump argument: " + args[1]);
        }
        args.erase(args.begin() + 1);
    }
    return options;
}

bool runDatDump(const DatDumpOptions& options)
{
    if (options.datPath.empty())
        throw std::invalid_argument("--dump-dat-to-json requires a DAT file path (e.g. --dump-dat-to-json=data/Velka.dat)");
    g_lua.init();
    g_things.init();

    if (options.clientVersion > 0) {
        g_gameHook.setClientVersion(static_cast<uint16_t>(options.clientVersion));
        if (options.clientVersion > 959)
            g_gameHook.setFeature(Kvc::GameSpritesU32, true);
        if (options.clientVersion > 1049)
            g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        if (options.clientVersion > 1056)
            g_gameHook.setFeature(Kvc::GameIdleAnimations, true);
    }
    if (!g_things.loadDat(options.datPath))
        throw std::runtime_error("unable to load DAT file: " + options.datPath);

    ordered_json root;
    root["datSignature"] = g_things.getDatSignature();
    root["contentRevision"] = g_things.getContentRevision();
    root["clientVersion"] = g_gameHook.getClientVersion();
    ordered_json categories = ordered_json::object();
    for (uint8_t category = 0; category < ThingLastCategory; ++category) {
        const ThingTypeList& list = g_things.getThingTypes(category);
        if (list.size() > 65536)
            throw std::runtime_error(std::string("thing list for category ") + CategoryNames[category] + " exceeds uint16_t range (" +
                                     std::to_string(list.size() - 1) + " entries)");
        ordered_json things = ordered_json::array();
        for (size_t id = 1; id < list.size(); ++id) {
            if (list[id] && !list[id]->isNull())
                things.push_back(thingObject(id, category, *list[id]));
        }
        categories[CategoryNames[category]] = std::move(things);
    }
    root["categories"] = std::move(categories);

    const std::string text = (options.compact ? root.dump() : root.dump(2)) + "\n";
    if (options.outputPath.empty()) {
        std::cout << text << std::flush;
    } else {
        std::ofstream out(options.outputPath, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("unable to open output file: " + options.outputPath);
        out << text;
    }

    g_things.clear();
    g_lua.terminate();
    return true;
}
