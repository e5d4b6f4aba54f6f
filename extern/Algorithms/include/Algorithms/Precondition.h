#pragma once

/** The precondition check that the block algorithms share.

    A failed check throws std::runtime_error naming the step, the condition's
    source text and where the check stands:

      Cannot prepare, condition violated: "prepareParameters.hopSize > 0" (in file F, line L)

    The condition is stringized by the preprocessor, so the message quotes the
    check as it is written. Checks run before anything is stored or moved, so
    a failed call leaves the object as it was.

    A condition whose quoted text has a space before a parenthesis, such as
    "inputHop.hasDimensions (numChannels, hopSize)", sits between
    "// clang-format off" and "// clang-format on" so that the formatter
    cannot change the text the message quotes.

    @code
    ORV_PREPARE_CHECK (parameters.blockSize > 0);
    ORV_PROCESS_CHECK (pimpl != nullptr);
    @endcode
*/

namespace orvale
{
/** Throws std::runtime_error with the message above; step is "Cannot prepare"
    or "Cannot process". */
[[noreturn]] void throwPreconditionFailure(const char* step, const char* condition,
                                           const char* file, long line);
} // namespace orvale

#define ORV_PRECONDITION_CHECK(step, ...)                                                          \
    do                                                                                             \
    {                                                                                              \
        if (!(__VA_ARGS__))                                                                        \
            ::orvale::throwPreconditionFailure(step, #__VA_ARGS__, __FILE__, __LINE__);            \
    } while (false)

/** A check of prepare (and of other set-up calls). */
#define ORV_PREPARE_CHECK(...) ORV_PRECONDITION_CHECK("Cannot prepare", __VA_ARGS__)

/** A check of process. */
#define ORV_PROCESS_CHECK(...) ORV_PRECONDITION_CHECK("Cannot process", __VA_ARGS__)
