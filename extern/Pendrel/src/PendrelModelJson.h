#pragma once

namespace orvale
{

/** The tracker's network model description (JSON, see readPendrelModel), built into the
    library from model/pendrel-model.json when the library is built. */
extern const char pendrelModelJson[];

} // namespace orvale
