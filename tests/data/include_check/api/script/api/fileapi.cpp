#include "script/api/fileapi.h"
#include "ui/uiwidget.h"
