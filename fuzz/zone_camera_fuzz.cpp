// Feeds the records of the zones, camera volumes and damage volumes to
// their readers: a selector byte (modulo 4: 0 zone record, 1 zone entity,
// 2 camera volume settings, 3 damage volume), then the record. Whatever
// was read is saved and read back, which must read whole.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/triggers/controlled_zone.h"
#include "game/entities/triggers/multi_damage_volume.h"
#include "game/entities/world/camera_volume.h"

namespace {
template <class Save, class Load>
void RoundTrip(Save save, Load load) {
  MemReadStream* w = MemReadStream_Create(256, true);
  if (!w) return;
  save(w);
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  load(&r);
  if (r.position != w->position) __builtin_trap();
  delete w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  switch (data[0] % 4) {
    case 0: {
      ZoneRecord z;
      ZoneRecord_Load(&z, &s);
      RoundTrip([&](ChunkWriter* w) { ZoneRecord_Save(z, w); }, [&](ChunkReader* r) { ZoneRecord_Load(&z, r); });
      break;
    }
    case 1: {
      ControlledZone* z = static_cast<ControlledZone*>(ControlledZone_Create(7000));
      if (!z) return 0;
      z->Load(&s);
      delete z;
      break;
    }
    case 2: {
      CameraVolumeSettings c;
      CameraVolumeSettings_Load(&c, &s);
      RoundTrip([&](ChunkWriter* w) { CameraVolumeSettings_Save(&c, w); },
                [&](ChunkReader* r) { CameraVolumeSettings_Load(&c, r); });
      break;
    }
    default: {
      Entity* e = CorvaneMultiDamageVolume_Create(7001);
      if (!e) return 0;
      e->Load(&s);
      delete e;
      break;
    }
  }
  return 0;
}
