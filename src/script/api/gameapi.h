#pragma once

namespace script {

// The game layer's script names: g_gameConfig, the position helpers, the
// attachable objects, things and attached effects, items, effects, missiles, static texts, creatures, tiles
// and the local player.
void registerGameApi();
void registerAttachableObjectApi();
void registerThingApi();
void registerAttachedEffectApi();
void registerItemApi();
void registerEffectApi();
void registerStaticTextApi();
void registerAnimatedTextApi();
void registerCreatureApi();
void registerTileApi();
void registerLocalPlayerApi();
void registerContainerApi();
// Paperdolls, g_paperdolls and the creatures' paperdoll names (after Creature).
void registerPaperdollApi();
void registerGameSessionApi();
// ProtocolGame (after Protocol).
void registerProtocolGameApi();
// The player actions on g_game (after the session names).
void registerGameActionsApi();

}
