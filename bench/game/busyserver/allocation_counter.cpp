#include "../../allocationcounter.h"
