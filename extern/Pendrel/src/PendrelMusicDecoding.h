#pragma once

#include "Algorithms/VectorView.h"
#include "PendrelTrackerCore.h"

namespace orvale
{

/** Decodes the activations (frames x 3, as the network gives them) where they hold
    music, into beat and downbeat times of the whole signal.

    Nothing is decoded when pendrelHearsMusic finds no music at all. Otherwise the
    stretches without music (findQuietStretches) are left out, and each part between
    them is decoded on its own: decoded in one piece, the decoder would lay its beat
    a second across the silence and carry that slowest tempo on into the music, which
    then loses every second beat. A signal without such stretches is decoded whole,
    as the core does.

    @code
    PendrelDecodeResult result;
    decodePendrelMusic (core, core.getNetworkOutput(), result);
    @endcode
*/
void decodePendrelMusic(PendrelTrackerCore& core, VectorView<const float> activations,
                        PendrelDecodeResult& result);

} // namespace orvale
