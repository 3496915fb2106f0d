#pragma once

#include "sound/declarations.h"
#include "sound/manager/itemambientcounter.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>

// The looping sound of a stream and the source that plays it.
struct ItemAmbientSource
{
    uint32_t soundId{ 0 };
    SoundSourcePtr source;
};

// The loops of the items near the local player on the ambient channel: the
// counts follow the map and the player's steps, and the sounds follow the
// counts at each sound poll.
class ItemAmbients
{
public:
    static constexpr int AmbientChannel = 2;

    using Sources = boost::unordered_flat_map<uint32_t, ItemAmbientSource>;

    // A tile whose items changed; counted again at the next poll.
    void addPosition(const Position& position);
    void onLocalPlayerPositionChange(const Position& newPosition, const Position& oldPosition);
    void requestRebuild() { m_rebuildPending = true; }
    void poll();
    // Stops the sounds and forgets everything.
    void clear();

    void rebuild();
    void apply();
    void stopSounds();
    void resetState();

    bool isRebuildPending() const { return m_rebuildPending; }
    bool isSource(const SoundSourcePtr& source) const;
    const ItemAmbientCounter& getCounter() const { return m_counter; }
    const Sources& getSources() const { return m_sources; }

private:
    // Audio on, streams in the catalogue and items that they count.
    static bool hasWork();
    void stopStream(uint32_t streamId);

    ItemAmbientCounter m_counter;
    Sources m_sources;
    boost::unordered_flat_set<Position, Position::Hasher> m_pendingPositions;
    bool m_rebuildPending{ false };
    bool m_positionsDirty{ false };
};
