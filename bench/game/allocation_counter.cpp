#include "../allocationcounter.h"
