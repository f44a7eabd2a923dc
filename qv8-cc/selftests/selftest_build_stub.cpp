// Empty build-test lists, until the build tests are linked in their place.
#include "selftest.h"
#include "vector.h"

namespace {

vec_t *no_tests()
{
    return vec_new(__FILE__, __LINE__);
}

} // namespace

vec_t *stBuildDeviceSupport_tests()
{
    return no_tests();
}

vec_t *stBuildAssemble_tests()
{
    return no_tests();
}

vec_t *stBuildC90_tests()
{
    return no_tests();
}

vec_t *stBuildC99_tests()
{
    return no_tests();
}

vec_t *stBuildMACRION_tests()
{
    return no_tests();
}

vec_t *stBuildLib_tests()
{
    return no_tests();
}

vec_t *stBuildQEL_tests()
{
    return no_tests();
}

vec_t *stBuild_tests()
{
    return no_tests();
}

void selftest_build_reset()
{
}
