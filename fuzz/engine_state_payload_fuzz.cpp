// Feeds message 153 state payloads to the runtime halves of the engine
// classes: a u16 class id (the volume trigger, the console variable binding,
// the dynamic light, the sound controller, the objective, its marker, the
// look-at trigger, the particle effect, the light shaft, the effect volume
// and the cutscene runtime), then the payload, delivered as
// the message that creates the runtime object and once more to it (for the
// binding also as its message 88).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entity/engine_classes/logic/volume_trigger.h"
#include "entity/engine_classes/misc/console_var.h"
#include "entity/engine_classes/presentation/dynamic_light.h"
#include "entity/engine_classes/presentation/dynamic_light_runtime.h"
#include "entity/engine_classes/presentation/sound_controller.h"
#include "network/base/net_message.h"
// objectives and looking
#include "entity/engine_classes/logic/look_at_runtime.h"
#include "entity/engine_classes/logic/look_at_trigger.h"
#include "entity/engine_classes/objectives/objective.h"
#include "entity/engine_classes/objectives/objective_marker.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
// placed effects, light shafts, effect volumes and cutscene runtimes
#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "entity/engine_classes/presentation/effect_volume.h"
#include "entity/engine_classes/presentation/light_shaft.h"
#include "entity/engine_classes/presentation/pfx_effect.h"

namespace {
// The placed effect classes take the bytes as 153; the cutscene runtime
// (class 3) as its start 161, then 162, 164 and 84.
bool FuzzEffectClasses(uint16_t classId, NetMessage* m) {
  RuntimeObject* o = nullptr;
  if (classId == kPfxEffectClassId) o = PfxEffectRuntime_CreateFromMessage(m);
  else if (classId == kLightShaftClassId) o = LightShaftRuntime_CreateFromMessage(m);
  else if (classId == kEffectVolumeClassId) o = EffectVolumeRuntime_CreateFromMessage(m);
  else if (classId == kCutsceneControllerClassId) o = new CutsceneRuntime(m->target);
  else return false;
  if (!o) std::abort();
  if (classId == kCutsceneControllerClassId) {
    for (uint16_t type : {161, 162, 164, 84}) {
      m->type = type;
      o->HandleMessage(m);
    }
  } else {
    o->HandleMessage(m);
  }
  delete o;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  uint16_t classId = 0;
  std::memcpy(&classId, data, 2);
  const bool objectives =
      classId == kObjectiveClassId || classId == kObjectiveMarkerClassId || classId == kLookAtTriggerClassId;
  const bool effects = classId == kPfxEffectClassId || classId == kLightShaftClassId ||
                       classId == kEffectVolumeClassId || classId == kCutsceneControllerClassId;
  if (classId != kVolumeTriggerClassId && classId != kConsoleVarClassId && classId != kDynamicLightClassId &&
      classId != kSoundControllerClassId && !objectives && !effects)
    return 0;
  NetMessage m{};
  m.type = 153;
  m.subtype = classId;
  m.target = 5000;
  m.payload = const_cast<uint8_t*>(data + 2);
  m.payloadLength = uint16_t(size - 2);
  if (FuzzEffectClasses(classId, &m)) return 0;
  if (objectives) {
    // The objective takes the bytes as 153 and as its update 152, the
    // marker as 153 and as a retarget 149, the look-at object as 153 and
    // its entity as the report 173.
    RuntimeObject* o = classId == kObjectiveClassId         ? ObjectiveRuntime_Create(&m)
                       : classId == kObjectiveMarkerClassId ? ObjectiveMarkerRuntime_Create(&m)
                                                            : LookAtTriggerRuntime_Create(&m);
    if (!o) std::abort();
    m.type = classId == kObjectiveClassId ? 152 : classId == kObjectiveMarkerClassId ? 149 : 153;
    o->HandleMessage(&m);
    if (classId == kLookAtTriggerClassId) {
      LookAtTrigger trigger(5001);
      m.type = 173;
      trigger.HandleMessage(&m);
    }
    delete o;
    return 0;
  }
  RuntimeObject* object = classId == kConsoleVarClassId        ? ConsoleVarBinding_Create(&m)
                           : classId == kDynamicLightClassId    ? DynamicLightRuntime_CreateFromMessage(&m)
                           : classId == kSoundControllerClassId ? SoundControllerRuntime_Create(&m)
                                                                : VolumeTriggerRuntime_Create(&m);
  if (!object) std::abort();
  object->HandleMessage(&m);
  if (classId == kConsoleVarClassId) {
    m.type = kConsoleVarMessageChange;
    object->HandleMessage(&m);
  }
  delete object;
  return 0;
}
