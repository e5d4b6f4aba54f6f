#include "FpException.h"

void raiseFpException(int code, int /*position*/, const float* /*src*/, const float* /*srcAgain*/,
                      const float* /*sinOut*/, const float* /*cosOut*/, const char* /*name*/)
{
    // Volatile operands and result: the compiler may neither fold the
    // operation nor drop it.
    volatile double a = 0.0, b = 0.0;
    switch (code)
    {
    case 12:
        a = 1.7976931348623157e308;
        b = a;
        break;
    case 17:
        a = 2.2250738585072019e-308;
        b = a;
        break;
    case 18:
        a = 1.0;
        b = 0.0;
        break;
    case 19:
        break;
    default:
        return;
    }
    volatile double result = (code == 12 || code == 17) ? a * b : a / b;
    (void)result;
}
