#include "script/api/fileapi.h"
#include "ui/widget/uiwidget.h"
