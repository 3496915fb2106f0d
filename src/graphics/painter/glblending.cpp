#include "graphics/painter/glblending.h"

#include <GL/glew.h>

void setGlBlending(bool enabled)
{
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}
