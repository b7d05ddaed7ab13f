#include <gtest/gtest.h>
#include "platform/text.h"
TEST(Text, Smoke) { EXPECT_EQ(platform::WideToUtf8(L"a"), "a"); }
