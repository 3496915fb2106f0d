#pragma once

#include <random>

namespace stdext {

// Each thread owns its engine, seeded on the thread's first draw; draws never
// lock and never touch another thread's engine.
std::mt19937& random_engine();

// Both ends included, in either order.
int random_range(int a, int b);
// Between the two ends; a when a == b.
float random_range(float a, float b);
// Normally distributed around the middle of the range.
int normal_random_range(int a, int b);
// Throws std::invalid_argument "Probability must be between 0 and 1".
bool random_bool(double probability = 0.5);

}
