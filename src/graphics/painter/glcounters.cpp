#include "graphics/glcounters.h"

GlCounters& GlCounters::get()
{
    static GlCounters counters;
    return counters;
}
