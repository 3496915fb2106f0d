#include "script/api/ui/uiparticlesapi.h"

#include "script/api/ui/classbinding.h"
#include "ui/widgets/uiparticles.h"

namespace script {

void registerUiParticlesApi()
{
    const auto particles = registerWidgetClass<UIParticles>("UIParticles");
    particles.bind<void(std::string_view)>("addEffect", &UIParticles::addEffect);
    particles.bind<void(std::string_view)>("setEffect", &UIParticles::setEffect);
    particles.bind<void()>("clearEffects", &UIParticles::clearEffects);
}

}
