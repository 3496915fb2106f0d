#include "game/kit/readerappearances.h"

namespace qentest {

namespace {

void addPlain(google::protobuf::RepeatedPtrField<appearances::Appearance>& list, uint32_t id)
{
    appearances::Appearance* appearance = list.Add();
    appearance->set_id(id);
    addFrameGroup(*appearance, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 0 });
}

} // namespace

appearances::Appearances readerAppearances()
{
    appearances::Appearances file;
    const auto flagsOf = [&](uint32_t id) { return addObject(file, id, { 0 })->mutable_flags(); };
    flagsOf(PlainItem);
    flagsOf(StackableItem)->set_cumulative(true);
    flagsOf(FluidItem)->set_liquidcontainer(true);
    flagsOf(SplashItem)->set_liquidpool(true);
    appearances::Appearance* animated = file.add_object();
    animated->set_id(AnimatedItem);
    addFrameGroup(*animated, appearances::FIXED_FRAME_GROUP_OBJECT_INITIAL, { 0, 0 }, 2);
    flagsOf(ContainerItem)->set_container(true);
    flagsOf(PodiumItem)->set_show_off_socket(true);
    flagsOf(ClockItem)->set_clockexpire(true);
    flagsOf(ExpireItem)->set_expire(true);
    flagsOf(ExpireStopItem)->set_expirestop(true);
    flagsOf(WearOutItem)->set_wearout(true);
    flagsOf(DecoKitItem)->set_deco_kit(true);
    flagsOf(ReaderClassifiedItem)->mutable_upgradeclassification()->set_upgrade_classification(2);
    appearances::Appearance* market = addObject(file, ReaderMarketItem, { 0 });
    market->set_name("market item");
    market->mutable_flags()->mutable_market()->set_category(appearances::ITEM_CATEGORY_OTHERS);
    for (uint32_t id = 1; id < ReaderCreatureCount; ++id)
        addPlain(*file.mutable_outfit(), id);
    for (uint32_t id = 1; id < ReaderEffectCount; ++id)
        addPlain(*file.mutable_effect(), id);
    addPlain(*file.mutable_missile(), 1);
    return file;
}

} // namespace qentest
