// Sanitizer builds only. Mesa unloads its driver with the display
// connection; the driver's own leaks are then reported at exit from an
// unknown module that tests/lsan.supp cannot name. Held loaded from the
// start, they carry the driver's name. Leaks of our own still show.
#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const g_keptDriver = dlopen(QEN_GL_DRIVER, RTLD_LAZY | RTLD_NODELETE);

}
