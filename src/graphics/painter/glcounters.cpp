#include "graphics/painter/glcounters.h"

GlCounters& GlCounters::get()
{
    static GlCounters counters;
    return counters;
}
