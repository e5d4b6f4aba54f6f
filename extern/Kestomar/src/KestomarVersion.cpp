/*
 * Joins the version-number literal and a fixed suffix into one string at compile time.
 */
#include "Kestomar/KestomarVersion.h"

#include "KestomarVersionNumber.h"

const char* getKestomarVersion()
{
    return KESTOMAR_VERSION_NUMBER "+5ba8c2a";
}
