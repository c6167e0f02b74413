/*
 * Compares the product name and version constants with the exact text expected.
 */
#include "platform/ProductInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ProductInfo, NameAndVersionComeFromTheBuild)
{
    EXPECT_EQ(Vemra::Platform::productName, "Grandisor");
    EXPECT_EQ(Vemra::Platform::productVersion, "13.0.1674.30862");
}

} // namespace
