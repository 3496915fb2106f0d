#include "ui/list/row.h"
