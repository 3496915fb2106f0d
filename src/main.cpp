#include "app/core/logger.h"

int main(int, char**)
{
    g_logger.info("Quennith");
    return 0;
}
