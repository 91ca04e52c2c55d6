#include "platform/runtime/exceptions.h"
#include "platform/runtime/os_error.h"

#include <gtest/gtest.h>

namespace {

TEST(InOutError, MessageFollowsTheCode) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"}, {32, "I/O error 32"},    {112, "I/O error 112"},
        {1117, "I/O error 1117"},  {0, "I/O error 0"},
    };
    for (const auto& [code, message] : cases) {
        const EInOutError e(code);
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(e.Message(), message);
        EXPECT_STREQ(e.what(), message);
        EXPECT_EQ(InOutErrorMessage(code), message);
    }
}

} // namespace
