/*
 * Passes once the test program builds and starts; it asserts nothing.
 */
#include <gtest/gtest.h>
TEST(PhysicsSmoke, Builds) {}
