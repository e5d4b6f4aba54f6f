#pragma once

#include <cstdlib>

/** The level cap of a test run.

    The test programs start with the vector-operation table at the highest
    level the processor allows. To run a whole suite at a lower level, set
    ORV_TEST_VECTOR_LEVEL to that level (0, 3, 4 or 5): the test main lowers the
    table through initVectorDispatch's cap before any test runs, the one way the
    table's level can be chosen.

    @code
    ORV_TEST_VECTOR_LEVEL=3 ctest --test-dir build
    @endcode
*/
namespace orvale::testing
{
/** The cap this run asks for, or -1 for none. */
inline int vectorLevelCap()
{
    const char* value = std::getenv("ORV_TEST_VECTOR_LEVEL");
    return value != nullptr && *value != '\0' ? std::atoi(value) : -1;
}
} // namespace orvale::testing
