#pragma once

/** The vector code the level wrappers own: the phase wrap (AVX at level 6,
    SSE2 at levels 5 to 3) and the packed-spectrum multiply-add (SSE2, one
    function for levels 3 to 6). Both give the portable results bit for bit.
*/
namespace orvale::levels
{
namespace sse2
{
/** out[i] = in[i] wrapped into (-pi, pi] by the portable formula; 4 at a time. */
void wrapPhase(float* out, const float* in, int n);
/** dst += a * b over nBins bins of packed spectra, as the portable function. */
void complexMulAdd(float* dst, const float* a, const float* b, int nBins);
} // namespace sse2

namespace avx
{
/** As sse2::wrapPhase, 8 at a time, then 4, then singly. */
void wrapPhase(float* out, const float* in, int n);
} // namespace avx
} // namespace orvale::levels
