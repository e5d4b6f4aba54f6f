/*
 * Runs real FFTs of a windowed, zero-padded block through a set of four function pointers, so one
 * body of code serves several SIMD builds. The factories check the arguments, construct the object
 * and call init(), which must come before a transform because it allocates the window and the
 * scratch frame and makes the plan. After that a non-null spec sends both directions to the SIMD
 * build and a null one sends them to the portable object. Both directions write the same scratch
 * frame, so one object must not run two transforms at once.
 */
#include "CorvfFFTSimd.h"

#include "CorvfFFTGen.h"
#include "VectorFft/AlignedMemory.h"
#include "VectorFft/VectorOps.h"

#include <EntryTables.h>
#include <Simd/SimdStatus.h>

#include <cstring>
#include <stdexcept>

namespace
{
constexpr int noScaling = fftScaleNone;
constexpr int sizeHint = 1;
constexpr std::size_t planAlignment = 32;

// The order must follow the fields of Build. Forward and inverse have the same signature, so
// swapping them would still compile.
constexpr CorvfFFTSimd::Build fftOf(const orvale::simd::BuildEntries& entries)
{
    return {entries.fftQuerySizes, entries.fftInit, entries.fftForward, entries.fftInverse};
}

constexpr CorvfFFTSimd::Build avxBuild = fftOf(orvale::simd::avxEntries);
constexpr CorvfFFTSimd::Build sse41Build = fftOf(orvale::simd::sse41Entries);
constexpr CorvfFFTSimd::Build sse3Build = fftOf(orvale::simd::sse3Entries);

template <typename Fft>
int createSimdFft(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    if (out == nullptr)
        return vectorLibInvalidArgument;
    *out = nullptr;
    // Has to precede the multiplication below: it caps the product at 2^29, so the frame size fits
    // an int. A blockSize of 1024 with a zeroPadFactor of 2 gives a frame of 2048 floats.
    if (!validFftArguments(blockSize, zeroPadFactor, windowType))
        return vectorLibInvalidArgument;

    // A throwing init() leaves a partly built object: delete runs its
    // destructor, which frees whatever was allocated so far.
    auto* fft = new Fft(blockSize * zeroPadFactor, blockSize, windowType);
    try
    {
        fft->init();
    }
    catch (...)
    {
        delete fft;
        throw;
    }
    *out = fft;
    return vectorLibOk;
}

// The classes are final, so the cast succeeds only for the level's own class.
template <typename Fft>
int destroySimdFft(CorvfFFT_If** fft)
{
    if (fft == nullptr)
        return vectorLibInvalidArgument;
    // A null *fft also casts to null, so a second destroy through the same pointer returns
    // vectorLibInvalidArgument instead of deleting again.
    auto* own = dynamic_cast<Fft*>(*fft);
    if (own == nullptr)
        return vectorLibInvalidArgument;
    delete own;
    *fft = nullptr;
    return vectorLibOk;
}
} // namespace

CorvfFFTSimd::CorvfFFTSimd(const Build& buildToUse, int fftSizeToUse, int blockSizeToUse,
                           int windowTypeToUse)
    : CorvfFFT_If(fftSizeToUse, blockSizeToUse), build(buildToUse), windowType(windowTypeToUse)
{
}

CorvfFFTSimd::~CorvfFFTSimd()
{
    // The window and the scratch frame came from the table's vecAlloc and go back through its
    // vecFree; the plan buffers belong to freeAligned.
    const VectorOpTable& ops = vectorOps();
    if (window != nullptr)
        ops.vecFree(&window);
    if (scratch != nullptr)
        ops.vecFree(&scratch);
    destroyPlan();
}

void* CorvfFFTSimd::operator new(std::size_t bytes)
{
    return allocateAligned(bytes, 8);
}

void CorvfFFTSimd::operator delete(void* block) noexcept
{
    freeAligned(block);
}

void CorvfFFTSimd::init()
{
    const VectorOpTable& ops = vectorOps();
    window = ops.vecAlloc(blockSize);
    scratch = ops.vecAlloc(fftSize);
    ops.vecZero(scratch, fftSize);
    generateWindow(windowType);
    initError |= createPlan();
}

// Overwrites the buffer pointers without freeing them, so an existing plan must be released with
// destroyPlan() first.
int CorvfFFTSimd::createPlan()
{
    const int order = getFftOrder(fftSize);
    int specBytes = 0, initBytes = 0, workBytes = 0;
    if (build.querySizes(order, noScaling, sizeHint, &specBytes, &initBytes, &workBytes) ==
        statusOk)
    {
        // Each buffer goes straight into a member, so if a later allocation throws, the destructor
        // can still free the earlier ones.
        workBuffer = allocateAligned(static_cast<std::size_t>(workBytes), planAlignment);
        initBuffer = allocateAligned(static_cast<std::size_t>(initBytes), planAlignment);
        specBuffer = allocateAligned(static_cast<std::size_t>(specBytes), planAlignment);
        // A local receives the result because spec also selects the path in forward() and
        // inverse(): it may become non-null only after a successful set-up.
        SimdFftSpec* made = nullptr;
        if (build.init(&made, order, noScaling, sizeHint, specBuffer, initBuffer) == statusOk)
        {
            spec = made;
            return 0;
        }
        destroyPlan();
    }
    // An order the build does not serve: the portable transform of the whole
    // frame, without a window of its own (forward windows the scratch frame).
    return createFftGen(&portable, fftSize, 1, fftWindowRectangular) == vectorLibOk
               ? 0
               : vectorLibOutOfMemory;
}

void CorvfFFTSimd::destroyPlan()
{
    // Points into specBuffer, so it is dropped, not freed. No transform may run from here until
    // createPlan() has succeeded again.
    spec = nullptr;
    freeAligned(workBuffer);
    freeAligned(initBuffer);
    freeAligned(specBuffer);
    workBuffer = initBuffer = specBuffer = nullptr;
    if (portable != nullptr)
        destroyFftGen(&portable);
}

void CorvfFFTSimd::forward(float* out, const float* in)
{
    if (out == nullptr || in == nullptr)
        throw std::invalid_argument("CorvfFFTSimd::forward: null buffer");

    // The scratch frame keeps the input unchanged and lets out be in; its
    // padding is cleared each time because inverse() uses the frame too.
    const VectorOpTable& ops = vectorOps();
    std::memcpy(scratch, in, static_cast<std::size_t>(blockSize) * sizeof(float));
    // With blockSize 1024 and fftSize 2048 this clears floats 1024 to 2047.
    if (fftSize > blockSize)
        ops.vecZero(scratch + blockSize, fftSize - blockSize);
    // A rectangular window weighs every sample by 1, so the multiplication is skipped. The padding
    // is zero and needs no window either.
    if (windowType != fftWindowRectangular)
        ops.vecMulInPlace(scratch, window, blockSize);
    if (spec != nullptr)
        build.forward(scratch, out, spec, workBuffer);
    else
        portable->forward(out, scratch);
}

void CorvfFFTSimd::inverse(float* out, const float* packed)
{
    if (out == nullptr || packed == nullptr)
        throw std::invalid_argument("CorvfFFTSimd::inverse: null buffer");

    // The transform yields fftSize floats but out need only hold blockSize, so the result goes to
    // the scratch frame first.
    if (spec != nullptr)
        build.inverse(packed, scratch, spec, workBuffer);
    else
        portable->inverse(scratch, packed);
    // Only the block is returned and the padding part is dropped. Neither the scale nor the window
    // is undone: with a rectangular window and fftSize 2048, a sample of 0.5 comes back from
    // forward() and inverse() as about 1024.
    std::memcpy(out, scratch, static_cast<std::size_t>(blockSize) * sizeof(float));
}

CorvfFFTAVX::CorvfFFTAVX(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : CorvfFFTSimd(avxBuild, fftSizeToUse, blockSizeToUse, windowTypeToUse)
{
}

CorvfFFTSSE4::CorvfFFTSSE4(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : CorvfFFTSimd(sse41Build, fftSizeToUse, blockSizeToUse, windowTypeToUse)
{
}

CorvfFFTSSE3::CorvfFFTSSE3(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : CorvfFFTSimd(sse3Build, fftSizeToUse, blockSizeToUse, windowTypeToUse)
{
}

CorvfFFTSSE2::CorvfFFTSSE2(int fftSizeToUse, int blockSizeToUse, int windowTypeToUse)
    : CorvfFFTSimd(sse3Build, fftSizeToUse, blockSizeToUse, windowTypeToUse)
{
}

CorvfFFTSSE2::~CorvfFFTSSE2() = default;

int createFftAvx(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    return createSimdFft<CorvfFFTAVX>(out, blockSize, zeroPadFactor, windowType);
}

int destroyFftAvx(CorvfFFT_If** fft)
{
    return destroySimdFft<CorvfFFTAVX>(fft);
}

int createFftSse4(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    return createSimdFft<CorvfFFTSSE4>(out, blockSize, zeroPadFactor, windowType);
}

int destroyFftSse4(CorvfFFT_If** fft)
{
    return destroySimdFft<CorvfFFTSSE4>(fft);
}

int createFftSse3(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    return createSimdFft<CorvfFFTSSE3>(out, blockSize, zeroPadFactor, windowType);
}

int destroyFftSse3(CorvfFFT_If** fft)
{
    return destroySimdFft<CorvfFFTSSE3>(fft);
}

int createFftSse2(CorvfFFT_If** out, int blockSize, int zeroPadFactor, int windowType)
{
    return createSimdFft<CorvfFFTSSE2>(out, blockSize, zeroPadFactor, windowType);
}

// Refuses a CorvfFFTSSE3 object although it runs the same build, because the cast tests the class.
int destroyFftSse2(CorvfFFT_If** fft)
{
    return destroySimdFft<CorvfFFTSSE2>(fft);
}
