#include "core/floating_point_environment.h"

#include <cfenv>

namespace rescalc {

void useDefaultFloatingPointEnvironment() {
    // The default environment masks every exception; the rounding mode is set on its own so
    // that it does not depend on what a platform counts as default.
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(FE_TONEAREST);
}

}  // namespace rescalc
