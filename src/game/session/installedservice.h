#pragma once

#include <atomic>

// A seam's installed implementation, or its do-nothing default while none is.
template<typename Service>
class InstalledService
{
public:
    void install(Service* service) { m_installed.store(service ? service : &m_fallback, std::memory_order_release); }
    Service& get() const { return *m_installed.load(std::memory_order_acquire); }

private:
    Service m_fallback;
    std::atomic<Service*> m_installed{ &m_fallback };
};
