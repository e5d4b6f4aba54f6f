#pragma once

/** The library version with the source revision it was built from:
    "major.minor.patch+revision". */
const char* getKestomarVersion();
