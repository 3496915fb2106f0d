#include "ui/text/caret.h"
