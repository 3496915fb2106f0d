// The width and signedness in which each enumeration crosses the script
// boundary: an argument keeps the low bits of that width, a result arrives
// zero- or sign-extended from it. Changing an enumeration's underlying type
// changes what scripts read, so each is pinned here.

#include "app/const.h"
#include "game/base/direction.h"
#include "game/base/gameenums.h"
#include "game/creatures/localplayerenums.h"
#include "game/map/view/mapviewmodes.h"
#include "game/records/messagemode.h"
#include "game/things/types/thingattr.h"
#include "game/things/types/thingcategory.h"
#include "net/gamefeature.h"
#include "sound/manager/soundcatalogue.h"
#include "ui/base/csstypes.h"
#include "ui/base/widgetflags.h"
#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <type_traits>

namespace {

template<typename E, typename As>
constexpr bool crossesAs = std::is_enum_v<E> && sizeof(E) == sizeof(As) &&
                           std::is_signed_v<std::underlying_type_t<E>> == std::is_signed_v<As>;

// Unsigned bytes.
static_assert(crossesAs<ThingCategory, uint8_t>);
static_assert(crossesAs<ThingAttr, uint8_t>);
static_assert(crossesAs<DisplayType, uint8_t>);
static_assert(crossesAs<OverflowType, uint8_t>);
static_assert(crossesAs<Fw::AnchorEdge, uint8_t>);
static_assert(crossesAs<Fw::FocusReason, uint8_t>);
static_assert(crossesAs<Fw::AutoFocusPolicy, uint8_t>);
static_assert(crossesAs<Fw::LogLevel, uint8_t>);
static_assert(crossesAs<Fw::MouseButton, uint8_t>);
static_assert(crossesAs<Fw::Key, uint8_t>);
static_assert(crossesAs<Kvc::ChaseModes, uint8_t>);
static_assert(crossesAs<Kvc::FightModes, uint8_t>);
static_assert(crossesAs<Kvc::PVPModes, uint8_t>);
static_assert(crossesAs<Kvc::Direction, uint8_t>);
static_assert(crossesAs<Kvc::GameFeature, uint8_t>);
static_assert(crossesAs<Kvc::MessageMode, uint8_t>);
static_assert(crossesAs<Kvc::InventorySlot, uint8_t>);
static_assert(crossesAs<Kvc::Skill, uint8_t>);

// An unsigned word.
static_assert(crossesAs<Kvc::OperatingSystem_t, uint16_t>);

// Signed 32-bit values.
static_assert(crossesAs<ClientSoundType, int32_t>);
static_assert(crossesAs<Fw::AlignmentFlag, int32_t>);
static_assert(crossesAs<Fw::WidgetState, int32_t>);
static_assert(crossesAs<Kvc::FloorViewMode, int32_t>);
static_assert(crossesAs<DeviceType, int32_t>);
static_assert(crossesAs<OperatingSystem, int32_t>);
static_assert(crossesAs<WidgetEvents, int32_t>);

}
