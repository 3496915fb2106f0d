#pragma once

namespace script {

// The client registration: the game's singleton tables, global functions and
// classes, in the order scripts and the conformance lists rely on.
void registerGameApi();
void registerAttachableObjectApi();
void registerThingApi();
void registerAttachedEffectApi();
void registerAttachedEffectsTable();
void registerItemApi();
void registerEffectApi();
void registerStaticTextApi();
void registerAnimatedTextApi();
void registerCreatureApi();
// Player, Npc and Monster: no functions of their own.
void registerPlayerClassesApi();
void registerTileApi();
void registerLocalPlayerApi();
void registerContainerApi();
void registerPaperdollApi();
void registerPaperdollsTable();
// g_game: the session names first, then the player actions.
void registerGameSessionApi();
// ProtocolGame (after Protocol).
void registerProtocolGameApi();
void registerGameActionsApi();

}
