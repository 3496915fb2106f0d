#pragma once

#include "app/util/color.h"
#include "game/things/types/thingcategory.h"

#include <cstdint>
#include <string>

// The colour of an outfit colour index; opaque white beyond the table.
Color getOutfitColor(int index);

// How a creature looks: its type or item, mount and extra looks, shader,
// addons and four colour indices with their cached colours.
class Outfit
{
public:
    static constexpr int ColorCount = 133;

    ThingCategory getCategory() const { return m_category; }
    void setCategory(ThingCategory category) { m_category = category; }
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }
    uint16_t getId() const { return m_type; }
    void setId(uint16_t type) { m_type = type; }
    uint16_t getAuxId() const { return m_auxType; }
    void setAuxId(uint16_t auxType) { m_auxType = auxType; }
    uint16_t getMount() const { return m_mount; }
    void setMount(uint16_t mount) { m_mount = mount; }
    uint16_t getFamiliar() const { return m_familiar; }
    void setFamiliar(uint16_t familiar) { m_familiar = familiar; }
    uint16_t getWing() const { return m_wings; }
    void setWing(uint16_t wings) { m_wings = wings; }
    uint16_t getAura() const { return m_aura; }
    void setAura(uint16_t aura) { m_aura = aura; }
    uint16_t getEffect() const { return m_effect; }
    void setEffect(uint16_t effect) { m_effect = effect; }
    const std::string& getShader() const { return m_shader; }
    void setShader(const std::string& shader) { m_shader = shader; }
    uint8_t getAddons() const { return m_addons; }
    void setAddons(uint8_t addons) { m_addons = addons; }

    uint8_t getHead() const { return m_head; }
    uint8_t getBody() const { return m_body; }
    uint8_t getLegs() const { return m_legs; }
    uint8_t getFeet() const { return m_feet; }
    void setHead(uint8_t index);
    void setBody(uint8_t index);
    void setLegs(uint8_t index);
    void setFeet(uint8_t index);
    const Color& getHeadColor() const { return m_headColor; }
    const Color& getBodyColor() const { return m_bodyColor; }
    const Color& getLegsColor() const { return m_legsColor; }
    const Color& getFeetColor() const { return m_feetColor; }

    void resetToDefault();

    // The look alone: neither the temporary flag nor the cached colours count.
    bool operator==(const Outfit& other) const;

private:
    ThingCategory m_category{ ThingInvalidCategory };
    bool m_temporary{ false };
    uint16_t m_type{ 0 };
    uint16_t m_auxType{ 0 };
    uint16_t m_mount{ 0 };
    uint16_t m_familiar{ 0 };
    uint16_t m_wings{ 0 };
    uint16_t m_aura{ 0 };
    uint16_t m_effect{ 0 };
    std::string m_shader;
    uint8_t m_head{ 0 };
    uint8_t m_body{ 0 };
    uint8_t m_legs{ 0 };
    uint8_t m_feet{ 0 };
    uint8_t m_addons{ 0 };
    Color m_headColor{ Color::white };
    Color m_bodyColor{ Color::white };
    Color m_legsColor{ Color::white };
    Color m_feetColor{ Color::white };
};
