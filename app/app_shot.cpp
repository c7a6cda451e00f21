/*
 * Keeps the absolute path given by -shot, whose first character doubles as the on/off switch for
 * the functions below. The option is read first; after that the rasteriser is switched frame by
 * frame until a hold turns it off.
 */
#include "app/app_shot.h"

#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "platform/fs.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "platform/sys.h"
#include "platform/window.h"

namespace {
char g_shotPath[kPlatFsMaxHostPath] = {};
bool g_shotHeld = false;

void ShotComplain(const char* what, const char* name) {
  char line[kPlatFsMaxHostPath + 96];
  std::snprintf(line, sizeof line, "quillfen: -shot %s \"%s\"\n", what, name);
  PlatSys_WriteStderr(line);
}
}  // namespace

bool AppShot_ReadOption() {
  g_shotPath[0] = 0;
  gpu::SetCommitWrittenTextures(false);
  uint32_t index = 0, offset = 0;
  if (!CmdLine_HasOption("-shot", &index, &offset)) return true;
  const char* name = offset ? CmdLine_Token(index) + offset : "";
  if (!*name) {
    PlatSys_WriteStderr("quillfen: -shot needs a file name\n");
    return false;
  }
  if (!PlatFs_AbsoluteFilePath(name, g_shotPath, sizeof g_shotPath)) {
    // Emptied whatever the failed call left there, since any text would make AppShot_Path report
    // an active option.
    g_shotPath[0] = 0;
    ShotComplain("names a file in a folder that does not exist, or a folder:", name);
    return false;
  }
  gpu::Raster_Enable(true);
  gpu::SetCommitWrittenTextures(true);
  return true;
}

void AppShot_BeginFrame(uint32_t frame) {
  if (!g_shotPath[0] || g_shotHeld) return;
  const uint32_t last = PlatWindow_CloseAfterFrames();
  // With last = 3, frames 1 and 2 switch it off and frame 3 on; 0 means no limit.
  gpu::Raster_Enable(last == 0 || frame >= last);
}

void AppShot_HoldFrame() {
  if (!g_shotPath[0]) return;
  g_shotHeld = true;
  gpu::Raster_Enable(false);
}

const char* AppShot_Path() { return g_shotPath[0] ? g_shotPath : nullptr; }
