/*
 * Keeps one process-wide log of named pass calls, appended under a lock while recording is on, for
 * reading back, counting or clearing.
 */
#include "render/scene/lighting/scene_passes.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct PassLog {
  std::mutex lock;  // the gathers record from worker threads
  std::vector<ScenePassCall> calls;
  std::atomic<bool> on{false};
};
PassLog& Log() {
  static PassLog log;
  return log;
}

}  // namespace

void ScenePasses_Record(const char* name, int32_t argument) {
  PassLog& log = Log();
  if (!log.on.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> hold(log.lock);
  // Only the pointer to the name is stored, so callers must pass a string that outlives the log,
  // such as a literal.
  log.calls.push_back(ScenePassCall{name, argument});
}

void ScenePasses_SetRecording(bool on) { Log().on.store(on); }
void ScenePasses_ClearCalls() {
  std::lock_guard<std::mutex> hold(Log().lock);
  Log().calls.clear();
}
const ScenePassCall* ScenePasses_Calls(uint32_t* count) {
  *count = uint32_t(Log().calls.size());
  return Log().calls.data();
}
uint32_t ScenePasses_CountOf(const char* name) {
  uint32_t n = 0;
  for (const ScenePassCall& c : Log().calls) n += std::strcmp(c.name, name) == 0;
  return n;
}

