#include "ui/thing.h"

#include "programservices.h"
