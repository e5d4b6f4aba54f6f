/*
 * Lets a test check the complete text of a violated precondition instead of only the exception
 * type. failsWith runs the call, compares the fixed head of the message and hands the rest to
 * isLocation, which accepts any leading directory and any line number. A mismatch returns the
 * message that arrived, so it appears in the test output.
 */
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>

namespace detail
{
inline bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first, since the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/** True for "<path ending in fileName>, line <decimal number>)". */
inline bool isLocation(const std::string& rest, const std::string& fileName)
{
    const std::string separator = ", line ";
    const std::size_t at = rest.rfind(separator);
    if (at == std::string::npos || !endsWith(rest, ")"))
        return false;
    const std::string number =
        rest.substr(at + separator.size(), rest.size() - 1 - (at + separator.size()));
    if (number.empty())
        return false;
    // The cast is needed because isdigit is undefined for negative values, which a plain char can
    // hold.
    for (const char c : number)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return endsWith(rest.substr(0, at), fileName);
}
} // namespace detail

/** Checks that call throws std::runtime_error whose text is exactly
    step + ", condition violated: \"" + condition + "\" (in file <path ending in
    fileName>, line <number>)". */
template <typename Call>
::testing::AssertionResult failsWith(Call&& call, const std::string& step,
                                     const std::string& condition, const std::string& fileName)
{
    // Exceptions of other types are not caught here and pass on to the caller.
    try
    {
        call();
    }
    catch (const std::runtime_error& e)
    {
        const std::string text = e.what();
        const std::string head = step + ", condition violated: \"" + condition + "\" (in file ";
        if (text.compare(0, head.size(), head) == 0 &&
            detail::isLocation(text.substr(head.size()), fileName))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message was: " << text;
    }
    return ::testing::AssertionFailure() << "nothing thrown";
}
