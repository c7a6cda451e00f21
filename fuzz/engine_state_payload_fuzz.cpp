// Feeds message 153 state payloads to the runtime halves of the engine
// classes: a u16 class id (the volume trigger or the sound controller), then
// the payload, delivered as the message that creates the runtime object and
// once more to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entity/engine_classes/logic/volume_trigger.h"
#include "entity/engine_classes/presentation/sound_controller.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  uint16_t classId = 0;
  std::memcpy(&classId, data, 2);
  if (classId != kVolumeTriggerClassId && classId != kSoundControllerClassId) return 0;
  NetMessage m{};
  m.type = 153;
  m.subtype = classId;
  m.target = 5000;
  m.payload = const_cast<uint8_t*>(data + 2);
  m.payloadLength = uint16_t(size - 2);
  RuntimeObject* object = classId == kSoundControllerClassId ? SoundControllerRuntime_Create(&m)
                                                              : VolumeTriggerRuntime_Create(&m);
  if (!object) std::abort();
  object->HandleMessage(&m);
  delete object;
  return 0;
}
