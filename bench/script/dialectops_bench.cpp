#include "script/dialectloader.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <luajit.h>

#include <chrono>
#include <cstdint>
#include <string>

// Dialect operators in hot loops beside the plain script text a programmer
// would write for them: the bitwise table of 10^7 rounds beside bit.* calls
// (target: at most 1.2 with the compiler on; the interpreter's ratio is
// printed too), the conditional and "??" beside hand-written if forms, and
// the CRC32 of 1 MB beside the same loop with bit.* loaded by the host
// itself (target: at most 1.1 with the compiler on).

namespace {

constexpr int Rounds = 10000000;
constexpr int JitRounds = 5;

double run(lua_State* L, const std::string& body, bool jit)
{
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    const std::string code = "local n = ... local sum = 0\n"
                             "local o = { v = 1, m = function(self, x) return self.v + x end }\n"
                             "for i = 1, n do\n"
                             "  local a, b, c = i, 3, -i\n"
                             "  " + body + "\n"
                             "end\n"
                             "return sum";
    if (dialectloader::load(L, code, "=bench", nullptr, dialectloader::Origin::Engine) != 0)
        return -1;
    lua_pushinteger(L, Rounds);
    const auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 1, 1, 0) != 0)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    lua_settop(L, 0);
    return seconds;
}

void compare(benchmark::State& state, const std::string& dialect, const std::string& plain)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    dialectloader::install(L);
    double jitDialect = 0, jitPlain = 0, interpDialect = 0, interpPlain = 0;
    bool failed = false;
    for (auto _ : state) {
        // The best of several interleaved rounds of the compiled loops: one
        // round is short enough for a busy machine's stalls to move it far.
        double dialectBest = -1, plainBest = -1;
        for (int round = 0; round < JitRounds && !failed; ++round) {
            const double d = run(L, dialect, true);
            const double p = run(L, plain, true);
            failed = d < 0 || p < 0;
            dialectBest = dialectBest < 0 || d < dialectBest ? d : dialectBest;
            plainBest = plainBest < 0 || p < plainBest ? p : plainBest;
        }
        jitDialect += dialectBest;
        jitPlain += plainBest;
        const double d = run(L, dialect, false);
        const double p = run(L, plain, false);
        failed = failed || d < 0 || p < 0;
        interpDialect += d;
        interpPlain += p;
    }
    if (failed)
        state.SkipWithError("a loop failed");
    state.counters["jit_ratio"] = jitDialect / jitPlain;
    state.counters["interp_ratio"] = interpDialect / interpPlain;
    state.counters["jit_dialect_ms"] = jitDialect * 1e3 / static_cast<double>(state.iterations());
    lua_close(L);
}

// A table-driven CRC32 over the data handed in, ten times: the table is
// made the same way for both, the loops differ in how they write the bit operations.
const char* const CrcTable = R"lua(
local data = ...
local crcTable = {}
for i = 0, 255 do
  local c = i
  for _ = 1, 8 do
    c = bit.band(c, 1) ~= 0 and bit.bxor(0xEDB88320, bit.rshift(c, 1)) or bit.rshift(c, 1)
  end
  crcTable[i] = c
end
local crc
)lua";

const char* const CrcDialect = R"lua(
for _ = 1, 10 do
  crc = -1
  for i = 1, #data do
    crc = crcTable[(crc ~ data:byte(i)) & 0xFF] ~ (crc >> 8)
  end
end
return ~crc
)lua";

const char* const CrcPlain = R"lua(
local band, bxor, rshift, bnot = bit.band, bit.bxor, bit.rshift, bit.bnot
for _ = 1, 10 do
  crc = -1
  for i = 1, #data do
    crc = bxor(crcTable[band(bxor(crc, data:byte(i)), 0xFF)], rshift(crc, 8))
  end
end
return bnot(crc)
)lua";

// Seconds of one run, or -1 when it fails or gives another checksum than `expected`.
double crcRun(lua_State* L, const char* loop, bool dialectText, const std::string& data, double& result)
{
    const std::string code = std::string(CrcTable) + loop;
    const int status = dialectText ? dialectloader::load(L, code, "=crc", nullptr, dialectloader::Origin::Engine)
                                   : luaL_loadbuffer(L, code.data(), code.size(), "=crc");
    if (status != 0)
        return -1;
    lua_pushlstring(L, data.data(), data.size());
    const auto start = std::chrono::steady_clock::now();
    if (lua_pcall(L, 1, 1, 0) != 0)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result = lua_tonumber(L, -1);
    lua_settop(L, 0);
    return seconds;
}

void BM_Crc32BesideBitLibrary(benchmark::State& state)
{
    std::string data(1 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    lua_State* dialectState = luaL_newstate();
    luaL_openlibs(dialectState);
    dialectloader::install(dialectState);
    lua_State* plainState = luaL_newstate();
    luaL_openlibs(plainState);
    double dialectTime = 0, plainTime = 0;
    bool failed = false;
    for (auto _ : state) {
        double dialectBest = -1, plainBest = -1;
        for (int round = 0; round < JitRounds && !failed; ++round) {
            double a = 0, b = 0;
            const double d = crcRun(dialectState, CrcDialect, true, data, a);
            const double p = crcRun(plainState, CrcPlain, false, data, b);
            failed = d < 0 || p < 0 || a != b;
            dialectBest = dialectBest < 0 || d < dialectBest ? d : dialectBest;
            plainBest = plainBest < 0 || p < plainBest ? p : plainBest;
        }
        dialectTime += dialectBest;
        plainTime += plainBest;
    }
    if (failed)
        state.SkipWithError("the checksums failed or differ");
    state.counters["jit_ratio"] = dialectTime / plainTime;
    state.counters["dialect_ms"] = dialectTime * 1e3 / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = plainTime * 1e3 / static_cast<double>(state.iterations());
    lua_close(dialectState);
    lua_close(plainState);
}
BENCHMARK(BM_Crc32BesideBitLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BitwiseTableBesideBitLibrary(benchmark::State& state)
{
    compare(state,
            "sum = sum + (a & b) + (a | b) + (a ~ b) + ~a + (b << 31) + (b << 32) + (c >> 28) + (c >> 0) "
            "+ (c ~>> 2) + (a | 0) + (a + 5 & 7) + (a + 0.5 | 0)",
            "sum = sum + bit.band(a, b) + bit.bor(a, b) + bit.bxor(a, b) + bit.bnot(a) + bit.lshift(b, 31) "
            "+ bit.lshift(b, 32) + bit.rshift(c, 28) + bit.rshift(c, 0) + bit.arshift(c, 2) + bit.bor(a, 0) "
            "+ bit.band(a + 5, 7) + bit.bor(a + 0.5, 0)");
}
BENCHMARK(BM_BitwiseTableBesideBitLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConditionalBesideIf(benchmark::State& state)
{
    compare(state, "sum = sum + (a % 2 == 0 ? a : b)",
            "local v if a % 2 == 0 then v = a else v = b end sum = sum + v");
}
BENCHMARK(BM_ConditionalBesideIf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CoalesceBesideIf(benchmark::State& state)
{
    compare(state, "local x = a % 3 ~= 0 and a or nil sum = sum + (x ?? b)",
            "local x = a % 3 ~= 0 and a or nil local v = x if v == nil then v = b end sum = sum + v");
}
BENCHMARK(BM_CoalesceBesideIf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SafeNavigationBesideIf(benchmark::State& state)
{
    compare(state, "local t = a % 3 ~= 0 and o or nil sum = sum + (t?.v ?? b)",
            "local t = a % 3 ~= 0 and o or nil local v if t ~= nil then v = t.v end if v == nil then v = b end "
            "sum = sum + v");
}
BENCHMARK(BM_SafeNavigationBesideIf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SafeStatementsBesideIf(benchmark::State& state)
{
    compare(state, "local t = a % 3 ~= 0 and o or nil t?.v = b t?.:m?.(a) o:m?.(b)",
            "local t = a % 3 ~= 0 and o or nil if t ~= nil then t.v = b end "
            "if t ~= nil then local f = t.m if f ~= nil then f(t, a) end end local f = o.m if f ~= nil then f(o, b) end");
}
BENCHMARK(BM_SafeStatementsBesideIf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SafeMethodValueBesideIf(benchmark::State& state)
{
    compare(state, "sum = sum + (o:m?.(a) ?? b)",
            "local f, v = o.m if f ~= nil then v = f(o, a) end if v == nil then v = b end sum = sum + v");
}
BENCHMARK(BM_SafeMethodValueBesideIf)->Unit(benchmark::kMillisecond)->Iterations(1);

}
