#pragma once

/** Everything a caller of the section analyser needs. */
#include "Kestomar/BeatSourceIf.h"
#include "Kestomar/KestomarFactory.h"
#include "Kestomar/KestomarIf.h"
#include "Kestomar/KestomarResultEntry.h"
#include "Kestomar/KestomarResultIf.h"
#include "Kestomar/KestomarStatus.h"
#include "Kestomar/KestomarVersion.h"
