// -shot=FILE: the name made absolute against the current folder, the
// rasteriser switched on (the written textures' memory committed at their
// creation), and the names that stop the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_shot.h"
#include "app/command_line.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "tools/testsupport/test_roots.h"

namespace {
class AppShotTest : public RootedTest {
 protected:
  void TearDown() override {
    CmdLine_Free();
    gpu::Raster_Enable(false);
    gpu::SetCommitWrittenTextures(false);
    std::filesystem::current_path(saved_);
  }
  bool Read(const std::string& option) {
    CmdLine_Free();
    const char* argv[] = {option.c_str()};
    EXPECT_TRUE(CmdLine_ParseArgs(1, argv));
    return AppShot_ReadOption();
  }
  std::filesystem::path saved_ = std::filesystem::current_path();
};

TEST_F(AppShotTest, ARelativeNameBecomesAbsoluteAndTurnsTheRasteriserOn) {
  std::filesystem::current_path(roots.UserRoot());
  std::filesystem::create_directories("shots");
  ASSERT_TRUE(Read("-shot=shots/frame.png"));
  ASSERT_NE(AppShot_Path(), nullptr);
  const std::string expected = std::filesystem::canonical(roots.UserRoot()).string() + "/shots/frame.png";
  EXPECT_EQ(std::string(AppShot_Path()), expected);
  EXPECT_TRUE(gpu::Raster_On());
  // The one frame it draws finds its targets' memory committed.
  EXPECT_TRUE(gpu::CommitWrittenTextures());
}

TEST_F(AppShotTest, RefusedNamesLeaveNoShotAndTheRasteriserOff) {
  for (const std::string& bad : {std::string("-shot="), std::string("-shot"), std::string("-shot=missing/frame.png"),
                                 "-shot=" + roots.UserRoot(), "-shot=" + roots.UserRoot() + "/"}) {
    std::filesystem::current_path(roots.UserRoot());
    EXPECT_FALSE(Read(bad)) << bad;
    EXPECT_EQ(AppShot_Path(), nullptr) << bad;
    EXPECT_FALSE(gpu::Raster_On()) << bad;
    EXPECT_FALSE(gpu::CommitWrittenTextures()) << bad;
  }
  EXPECT_TRUE(Read("-frames=3"));  // no -shot: nothing to do
  EXPECT_EQ(AppShot_Path(), nullptr);
}
}  // namespace
