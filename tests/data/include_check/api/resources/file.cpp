#include "resources/file.h"
#include "script/api/fileapi.h"
