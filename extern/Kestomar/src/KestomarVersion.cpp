#include "Kestomar/KestomarVersion.h"

const char* getKestomarVersion()
{
    return "1.2.2+5ba8c2a";
}
