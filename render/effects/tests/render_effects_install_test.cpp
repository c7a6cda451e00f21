/*
 * Checks that RenderEffects_Installed reports true once RenderEffects_Install has run.
 */
#include <gtest/gtest.h>

#include "render/effects/render_effects.h"

TEST(RenderEffectsInstallTest, InstallingMarksTheSubsystemInstalled) {
  RenderEffects_Install();
  EXPECT_TRUE(RenderEffects_Installed());
}
