#pragma once

#include <cstddef>

// Keeps the calling thread off one CPU while it lives, where the thread may
// run on others: a helper the scheduler woke beside the thread it works for
// would otherwise share that CPU with it while another one idles.
class CpuApart
{
public:
    // The CPU the calling thread runs on, -1 where that is not known.
    static int current();

    explicit CpuApart(int cpu);
    ~CpuApart();
    CpuApart(const CpuApart&) = delete;
    CpuApart& operator=(const CpuApart&) = delete;

private:
    static constexpr size_t MaskBytes = 128;

    // The CPUs the thread may use, kept when it moved.
    alignas(8) unsigned char m_allowed[MaskBytes];
    bool m_moved{ false };
};
