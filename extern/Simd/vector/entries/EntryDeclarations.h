#pragma once

#include "BuildNames.h"

#include <Simd/SimdByteRanges.h>
#include <Simd/SimdCombine.h>
#include <Simd/SimdDispatch.h>
#include <Simd/SimdElementwise.h>
#include <Simd/SimdExpLnPhase.h>
#include <Simd/SimdFft.h>
#include <Simd/SimdMagnitude.h>
#include <Simd/SimdReductions.h>
#include <Simd/SimdSinCos.h>

#include <cstdint>
#include <xmmintrin.h>

/** Every export of the members lists (ElementwiseMembers.inc,
    ReductionMembers.inc, ThresholdMembers.inc, FftMembers.inc and the wide
    families' DivideWideMembers.inc, SqrtWideMembers.inc, SumWideMembers.inc,
    SearchWideMembers.inc, LnWideMembers.inc, MagnitudeWideMembers.inc), declared from the lists
   themselves, so that a row alone makes its names C functions of the library. The public headers
   included above document the entries; any difference between a header and a row fails to compile
   here. The lists tell what each export computes. */
extern "C"
{
#define ORV_ENTRY ORV_DECLARE_ENTRY
#define ORV_ENTRY_BASELINE ORV_DECLARE_ENTRY
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "ElementwiseMembers.inc"
#define ORV_ENTRY ORV_DECLARE_ENTRY
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "ReductionMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "ThresholdMembers.inc"
#define ORV_FFT_ENTRY(type, field, names, params) ORV_DECLARE_ENTRY(type, field, names, params, ())
#include "FftMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "DivideWideMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "SqrtWideMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "SumWideMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "SearchWideMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "LnWideMembers.inc"
#define ORV_KERNEL ORV_DECLARE_ENTRY
#include "MagnitudeWideMembers.inc"
}
