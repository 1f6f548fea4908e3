#include <gtest/gtest.h>

#include "engine/math/math.h"

TEST(Math, Placeholder) { EXPECT_TRUE(true); }
