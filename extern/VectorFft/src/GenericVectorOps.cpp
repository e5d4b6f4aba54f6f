#include "VectorFft/VectorOps.h"

int installGenericVectorOps(VectorOpTable&) { return vectorLevelPortable; }
