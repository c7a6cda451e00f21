/*
 * Turns the window options of the command line into calls on a table of function pointers that the
 * program registers, and reports on standard error what came of them. The table has to be
 * registered before the options are read; after that the order is open, one pump per frame, then
 * close. A flag set once the window has opened gates both pump and close, so in a run without a
 * window they return at once. A second flag records that the GL device started, and only then does
 * the close print GL figures and stop the device.
 */
#include "app/app_desktop.h"

#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "platform/fs.h"
#include "platform/gpu_raster.h"
#include "platform/sys.h"

namespace {
// Only the pointer is kept, so the table must stay alive and registered until the close: pump and
// close dereference it after checking nothing but g_desktopOpen.
const AppDesktopBackend* g_desktopBackend = nullptr;
bool g_desktopOpen = false;
bool g_gpuOn = false;
// Empty means no picture was asked for. The path is made absolute while options are read, because
// start-up changes the working folder afterwards.
char g_windowShotPath[kPlatFsMaxHostPath] = {};
}  // namespace

void App_SetDesktopBackend(const AppDesktopBackend* backend) { g_desktopBackend = backend; }

bool AppDesktop_Open() { return g_desktopOpen; }

bool AppDesktop_ReadOptionAndOpen() {
  g_windowShotPath[0] = 0;
  // A window's frames are drawn through OpenGL unless -gpu=software says
  // otherwise; a run without a window always draws in software.
  const bool windowed = CmdLine_HasOption("-window", nullptr, nullptr);
  const bool deviceGiven = CmdLine_HasOption("-gpu", nullptr, nullptr);
  char device[32] = "software";
  if (!deviceGiven && windowed) std::strcpy(device, "gl");
  // Checked before the window test, so a bad device name stops a run without a window too.
  if (deviceGiven &&
      (!CmdLine_GetStringValue("-gpu", device) || (std::strcmp(device, "gl") != 0 && std::strcmp(device, "software") != 0))) {
    PlatSys_WriteStderr("quillfen: -gpu takes gl or software\n");
    return false;
  }
  const bool wantGl = std::strcmp(device, "gl") == 0;
  if (!windowed) {
    if (wantGl) PlatSys_WriteStderr("quillfen: -gpu=gl draws in a window only (-window): frames stay the software rasteriser's\n");
    return true;
  }
  // This text stands when there is no backend or no open function to supply a reason.
  char why[256] = "this program has no desktop window";
  uint32_t index = 0, offset = 0;
  if (CmdLine_HasOption("-windowshot", &index, &offset)) {
    const char* name = offset ? CmdLine_Token(index) + offset : "";
    if (!*name || !PlatFs_AbsoluteFilePath(name, g_windowShotPath, sizeof g_windowShotPath)) {
      // Close takes a non-empty path as a request for a picture, so whatever the failed call left
      // here is cleared.
      g_windowShotPath[0] = 0;
      PlatSys_WriteStderr("quillfen: -windowshot needs a file in a folder that exists\n");
      return false;
    }
  }
  int32_t size[2] = {1280, 720};
  int32_t v[2];
  // Both numbers must pass or both defaults stay: 800,600 gives 800 x 600, while 800,0 gives 1280
  // x 720. v is read only after two values were found.
  if (CmdLine_GetIntValues("-winsize", 0, v) == 2 && v[0] > 0 && v[1] > 0 && v[0] <= 16384 && v[1] <= 16384)
    size[0] = v[0], size[1] = v[1];
  if (!g_desktopBackend || !g_desktopBackend->open || !g_desktopBackend->open("Quillfen", size[0], size[1], why, sizeof why)) {
    char line[320];
    std::snprintf(line, sizeof line, "quillfen: -window: %s\n", why);
    PlatSys_WriteStderr(line);
    return false;
  }
  g_desktopOpen = true;
  gpu::Raster_Enable(true);
  char line[200];
  std::snprintf(line, sizeof line, "quillfen: window open (%d x %d, video \"%s\", sound \"%s\")\n", size[0], size[1],
                g_desktopBackend->videoDriver ? g_desktopBackend->videoDriver() : "",
                g_desktopBackend->soundDriver ? g_desktopBackend->soundDriver() : "");
  PlatSys_WriteStderr(line);
  if (wantGl) {
    char gpuWhy[256] = "this program has no GL device";
    // A failed start is not an error: g_gpuOn stays false, the reason is printed and the run goes
    // on in software.
    g_gpuOn = g_desktopBackend->startGpu && g_desktopBackend->startGpu(gpuWhy, sizeof gpuWhy);
    char gl[400];
    if (g_gpuOn)
      std::snprintf(gl, sizeof gl, "quillfen: -gpu=gl: frames drawn by OpenGL %s\n",
                    g_desktopBackend->gpuVersion ? g_desktopBackend->gpuVersion() : "");
    else
      std::snprintf(gl, sizeof gl, "quillfen: -gpu=gl: %s: frames drawn by the software rasteriser\n", gpuWhy);
    PlatSys_WriteStderr(gl);
  }
  return true;
}

void AppDesktop_Pump() {
  if (!g_desktopOpen) return;
  // Repeated at each pump, so rasterising switched off elsewhere since the last one is on again.
  gpu::Raster_Enable(true);
  if (g_desktopBackend->pump) g_desktopBackend->pump();
}

void AppDesktop_Close() {
  if (!g_desktopOpen) return;
  // Both figures are read while the backend is still open, for the last line printed after it has
  // closed.
  const uint32_t shown = g_desktopBackend->framesShown ? g_desktopBackend->framesShown() : 0;
  const double sound = g_desktopBackend->soundSeconds ? g_desktopBackend->soundSeconds() : 0.0;
  // Written before the device and window go away; a failure is reported but does not stop the
  // close.
  if (g_windowShotPath[0] && (!g_desktopBackend->writeShot || !g_desktopBackend->writeShot(g_windowShotPath)))
    PlatSys_WriteStderr("quillfen: -windowshot: the window's frame could not be written\n");
  if (g_gpuOn) {
    uint64_t onCard = 0, inSoftware = 0;
    if (g_desktopBackend->gpuDraws) g_desktopBackend->gpuDraws(&onCard, &inSoftware);
    char gl[160];
    std::snprintf(gl, sizeof gl, "quillfen: GL: %llu draws on the card, %llu by the software rasteriser\n",
                  static_cast<unsigned long long>(onCard), static_cast<unsigned long long>(inSoftware));
    PlatSys_WriteStderr(gl);
    uint64_t reads = 0, readBytes = 0;
    if (g_desktopBackend->gpuReadBacks) g_desktopBackend->gpuReadBacks(&reads, &readBytes);
    std::snprintf(gl, sizeof gl, "quillfen: GL: %llu reads of the card's pixels, %.1f MiB\n",
                  static_cast<unsigned long long>(reads), double(readBytes) / (1024.0 * 1024.0));
    PlatSys_WriteStderr(gl);
    // The card's time by pass (its pixel program), over every frame drawn.
    constexpr uint32_t kShown = 24;
    uint32_t program[kShown], draws[kShown];
    double ms[kShown];
    const uint32_t n = g_desktopBackend->gpuTimes ? g_desktopBackend->gpuTimes(program, draws, ms, kShown) : 0;
    // Sums only the passes returned, at most kShown: 2.5 ms and 1.25 ms print as 3.750 ms.
    double total = 0.0;
    for (uint32_t i = 0; i < n; ++i) total += ms[i];
    std::snprintf(gl, sizeof gl, "quillfen: GL: the card's time %.3f ms over %u frames shown (the %u busiest passes)\n",
                  total, shown, n);
    if (n) PlatSys_WriteStderr(gl);
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(gl, sizeof gl, "quillfen: GL: card time, pixel program 0x%02x: %u draws, %.3f ms\n", program[i],
                    draws[i], ms[i]);
      PlatSys_WriteStderr(gl);
    }
    // The device was started after the window opened, so it is stopped before the window closes.
    if (g_desktopBackend->stopGpu) g_desktopBackend->stopGpu();
    g_gpuOn = false;
  }
  if (g_desktopBackend->close) g_desktopBackend->close();
  g_desktopOpen = false;
  char line[128];
  std::snprintf(line, sizeof line, "quillfen: window closed after %u frames shown, %.1f s of sound played\n", shown,
                sound);
  PlatSys_WriteStderr(line);
}
