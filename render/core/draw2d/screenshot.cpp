#include "render/core/draw2d/screenshot.h"

#include <cstdio>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/user_files.h"
#include "foundation/memory/heap.h"
#include "platform/fs.h"
#include "platform/gpu_raster.h"
#include "render/core/draw2d/frame_shot.h"
#include "render/core/draw2d/screen.h"

namespace {
struct ScreenshotState {
  bool asked = false;     // the command ran; the next frame is the picture
  bool taking = false;    // this frame is the picture
  bool rasterWas = false;  // the rasteriser's state before the frame was taken
  uint32_t next = 0;      // the first number that may be free
};
ScreenshotState g_screenshot;

bool ScreenshotCommand(bool help) {
  Console_PrintfNarrow(help ? "Grabs a screenshot and saves it into '\\sshots\\' folder"
                            : "Writing a screenshot into '\\sshots\\' folder");
  if (!help) Screenshot_Request();
  return true;
}

// The first absent name from the counter on, as a user path and a host
// path; false, with its message, when the folder's place holds something
// else or every number is taken.
bool ScreenshotFreeName(char* rel, char* host) {
  char folder[kUserPathSize];
  if (!UserFolder_MakePath("sshots", folder)) {
    Console_PrintfNarrow("Render: no user folder for the screenshot; none written");
    return false;
  }
  const PlatFsKind kind = PlatFs_Kind(folder);
  if (kind != kPlatFsNone && kind != kPlatFsDir) {
    Console_PrintfNarrow("Render: the user folder's \"sshots\" is not a folder; no screenshot written");
    return false;
  }
  for (uint32_t tries = 0; tries < 100000; ++tries, ++g_screenshot.next) {
    Screenshot_Name(g_screenshot.next, rel, kUserPathSize);
    if (!UserFolder_MakePath(rel, host)) break;
    if (PlatFs_Kind(host) == kPlatFsNone) return true;
  }
  Console_PrintfNarrow("Render: no free screenshot name in %s; none written", folder);
  return false;
}
}  // namespace

void Screenshot_Name(uint32_t number, char* out, uint32_t outSize) {
  std::snprintf(out, outSize, "sshots/%08u.png", number);
}

void Render_RegisterScreenshotCommand() {
  Console_RegisterNewCommand(u"Render.GrabScreenshot",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Render.GrabScreenshot", &ScreenshotCommand));
}

bool Screenshot_Request() {
  if (g_screenshot.asked || g_screenshot.taking) {
    Console_PrintfNarrow("Render: a screenshot is already waiting for its frame");
    return false;
  }
  g_screenshot.asked = true;
  // Drawn from here on, so that what the frame keeps of earlier work
  // before its begin is drawn too.
  g_screenshot.rasterWas = gpu::Raster_On();
  gpu::Raster_Enable(true);
  return true;
}

void Screenshot_BeginFrame() {
  if (!g_screenshot.asked || g_screenshot.taking) return;
  g_screenshot.asked = false;
  g_screenshot.taking = true;
  gpu::Raster_Enable(true);
}

void Screenshot_WriteIfAsked() {
  if (!g_screenshot.taking) return;
  g_screenshot.taking = false;
  RenderReadBack back;
  const bool read = Render_ReadBackBuffer(&back);
  gpu::Raster_Enable(g_screenshot.rasterWas);
  if (!read) {
    Console_PrintfNarrow("Render: no back buffer for the screenshot; none written");
    return;
  }
  std::vector<uint8_t> png;
  const bool encoded = back.bytes >= uint64_t(back.pitch) * back.height &&
                       RenderShot_EncodePng(static_cast<const uint8_t*>(back.pixels), back.width, back.height,
                                            back.pitch, &png) &&
                       png.size() < 0xFFFFFFFFu;
  const uint32_t width = back.width, height = back.height;
  AlignedFree(back.pixels);
  char rel[kUserPathSize], host[kUserPathSize];
  if (!encoded) {
    Console_PrintfNarrow("Render: the screenshot (%u x %u) could not be encoded; none written", width, height);
    return;
  }
  if (!ScreenshotFreeName(rel, host)) return;
  if (!UserFile_Write(uint32_t(png.size()), png.data(), rel)) {
    Console_PrintfNarrow("Render: the screenshot could not be written to %s", host);
    return;
  }
  ++g_screenshot.next;
  Console_PrintfNarrow("Render: screenshot written to %s (%u x %u)", host, width, height);
}
