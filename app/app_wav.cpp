/*
 * Captures the run's sound for -wav and, separately, drives the audio device in fixed steps. The
 * path and the step are independent: a fixed-step run renders sound even without a file to write.
 * The option is read first, frames are rendered during the run, and the file is written last.
 */
#include "app/app_wav.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/engine.h"
#include "app/command_line.h"
#include "app/console.h"
#include "app/user_files.h"
#include "platform/audio.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace {
char g_wavPath[kPlatFsMaxHostPath] = {};
// Seconds per frame; 0 means free-running, which turns AppWav_RenderSeconds into a no-op.
float g_step = 0.0f;
}  // namespace

bool AppWav_ReadOption() {
  g_wavPath[0] = 0;
  PlatAudio_KeepWav(false);
  uint32_t index = 0, offset = 0;
  if (!CmdLine_HasOption("-wav", &index, &offset)) return true;
  const char* name = offset ? CmdLine_Token(index) + offset : "";
  if (!*name) {
    PlatSys_WriteStderr("quillfen: -wav needs a file name\n");
    return false;
  }
  if (!PlatFs_AbsoluteFilePath(name, g_wavPath, sizeof g_wavPath)) {
    g_wavPath[0] = 0;
    char line[kPlatFsMaxHostPath + 96];
    std::snprintf(line, sizeof line, "quillfen: -wav names a file in a folder that does not exist, or a folder: \"%s\"\n",
                  name);
    PlatSys_WriteStderr(line);
    return false;
  }
  PlatAudio_ResetCapture();
  PlatAudio_KeepWav(true);
  return true;
}

const char* AppWav_Path() { return g_wavPath[0] ? g_wavPath : nullptr; }

void AppWav_SetFixedStep(float seconds) {
  // Negative and NaN values both fail the comparison and become 0.
  g_step = seconds > 0.0f ? seconds : 0.0f;
  PlatAudio_SetManual(g_step > 0.0f);
}

void AppWav_EndFrame() { AppWav_RenderSeconds(g_step); }

void AppWav_RenderSeconds(float seconds) {
  // The negated test also rejects NaN, which must not reach llround.
  if (g_step <= 0.0f || !(seconds > 0.0f)) return;
  const uint32_t rate = PlatAudio_MasterRate();
  if (!rate) return;
  // Rounds to the nearest frame: 1/24 s at 48000 Hz gives 2000.
  PlatAudio_RenderFrames(uint64_t(std::llround(double(seconds) * rate)));
}

void AppWav_WriteIfAsked() {
  const char* path = AppWav_Path();
  if (!path) return;
  const std::vector<uint8_t> image = PlatAudio_WavImage();
  PlatAudioCaptureStats stats;
  PlatAudio_Capture(&stats);
  // The size bound keeps the 32-bit cast below from truncating.
  const bool ok = !image.empty() && image.size() < 0xFFFFFFFFu &&
                  HostFile_WriteWhole(path, uint32_t(image.size()), image.data());
  if (ok) {
    Console_PrintfNarrow("Audio: sound written to %s (%u frames)", path, uint32_t(stats.frames));
  } else {
    Console_PrintfNarrow("Audio: the sound could not be written to %s", path);
    // An exit code set earlier is kept.
    if (App_ExitCode() == 0) App_SetExitCode(1);
  }
  PlatAudio_KeepWav(false);
}
