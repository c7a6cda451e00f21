#include "render/scene/lighting/scene_passes.h"

#include "render/scene/environment/world_mesh.h"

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
  log.calls.push_back(ScenePassCall{name, argument});
}

namespace {
void Record(const char* name, int32_t argument = -1) { ScenePasses_Record(name, argument); }
}  // namespace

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

bool EnvPass_Begin(bool copySceneColour) {
  Record("EnvPass_Begin", copySceneColour ? 1 : 0);
  return true;
}
void EnvPass_SetOpaqueState() {
  Record("EnvPass_SetOpaqueState");
  WorldMesh_BeginOpaque();
}
void EnvPass_DrawOpaqueItem(uint32_t item, const MaterialRecord* material, const MaterialRecord*) {
  Record("EnvPass_DrawOpaqueItem", int32_t(item));
  WorldMesh_SetMaterial(material);
}
void EnvPass_DrawItem(uint32_t mode, uint32_t item, const MaterialRecord* material, const MaterialRecord*) {
  Record("EnvPass_DrawItem", int32_t(item));
  // The masked and decal ranges of the opaque pass fill the same buffers.
  if (mode == 0) WorldMesh_SetMaterial(material);
}
void EnvPass_DrawMaskedItem(uint32_t item, const MaterialRecord*, uint32_t) {
  Record("EnvPass_DrawMaskedItem", int32_t(item));
}
void EnvPass_End() {
  Record("EnvPass_End");
  WorldMesh_EndPass();
}
bool Water_BeginPass() {
  Record("Water_BeginPass");
  return true;
}
bool Water_DrawItem(uint32_t item, const MaterialRecord*, const MaterialRecord*) {
  Record("Water_DrawItem", int32_t(item));
  return true;
}

