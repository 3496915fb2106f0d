#pragma once

#include "services/imagery/mapimagery.h"
#include "services/imagery/sources.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

// The loaded item types as the painter sees them; every id asked for is
// remembered, null included.
class MapImagery::Things : public qen::mapimg::ThingSource
{
public:
    Things();
    ~Things() override;
    const qen::mapimg::ThingInfo* getThing(uint32_t id) override;

private:
    std::mutex m_mutex;
    std::unordered_map<uint32_t, std::unique_ptr<qen::mapimg::ThingInfo>> m_things;
};
