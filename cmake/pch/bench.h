// The benchmark programs' precompiled header.
#pragma once
#include "engine.h"
#include <benchmark/benchmark.h>
