// Feeds arbitrary bytes to the actor brain's saved-state reader (on the
// game's AI module, with the engine's node classes), to the hearing list's
// and the touch table's streams, to one known-target record, to the actor
// targeting object's checkpoint and to the brain's perception messages
// (32777 to 32779), then saves what was kept and runs a frame.
// Input: a selector byte (0 brain, 1 list, 2 table, 3 record, 4 targeting,
// 5 message: the next byte picks the type, the rest is its payload, 6 the
// sight sensor's stream, 7 the vehicle brain's stream and messages), the
// stream.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/brains/ai_actors.h"
#include "ai/actors/brains/ai_vehicle_brain.h"
#include "ai/actors/perception/ai_targeting.h"
#include "ai/actors/perception/known_target.h"
#include "ai/actors/perception/perception_sensor.h"
#include "ai/actors/perception/sight_sensor.h"
#include "ai/actors/perception/touch_sensor.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/game/bt_game_defs.h"
#include "ai/actors/system/ai_system.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static bool started = [] {
    AIBehaviour_RegisterClasses();
    BTGameDefs_Install();
    AIActorsBase_InstallServices();
    AIActors_Install();
    AISystem_InitStep();
    return true;
  }();
  (void)started;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  MemReadStream* out = MemReadStream_Create(4096, true);
  switch (data[0] & 7) {
    case 0: {
      BTOwner owner;
      AIActorBrain brain(&owner);
      brain.Load(&s);
      brain.Save(out);
      brain.flags |= kBTInstanceEnabled;
      brain.flags &= ~kBTInstancePaused;
      brain.PostLoad();
      brain.Update(0.1f);
      brain.Tick(0.1f);
      brain.EndFrame();
      brain.Shutdown(nullptr);
      break;
    }
    case 1: {
      AIKnownTargetList list(nullptr);
      list.Load(&s);
      list.Save(out);
      break;
    }
    case 2: {
      AITouchSensor touch(nullptr, nullptr);
      touch.Load(&s);
      touch.Save(out);
      touch.Update(0.3f);
      break;
    }
    case 4: {
      BTOwner owner;
      AIActorBrain brain(&owner);
      brain.CreateTargeting();
      brain.targeting->Load(&s);
      brain.targeting->Save(out);
      brain.UpdateTargeting();
      break;
    }
    case 5: {
      if (size < 2) break;
      BTOwner owner;
      AIActorBrain brain(&owner);
      brain.CreateTargeting();
      NetMessage m{};
      m.type = uint16_t(kGameMsgAIMakeAware + data[1] % 3);
      m.sender = kNetMachineLocal;
      m.payload = const_cast<uint8_t*>(data + 2);
      m.payloadLength = uint16_t(size - 2 > 0xffff ? 0xffff : size - 2);
      brain.HandleMessage(&m);
      brain.UpdateTargeting();
      brain.Save(out);
      break;
    }
    case 6: {
      BTOwner owner;
      AIActorBrain brain(&owner);
      brain.CreateTargeting();
      brain.targeting->sight->Load(&s);
      brain.targeting->sight->Save(out);
      brain.UpdateTargeting();
      break;
    }
    // ---- the vehicle brain: its stream, then the marker and filter
    // messages from the same bytes.
    case 7: {
      BTOwner owner;
      AIVehicleBrain brain(&owner);
      brain.Init();
      brain.Load(&s);
      brain.Save(out);
      for (uint16_t type : {kAIMessageShootAtMarker, kAIMessageTargetFilter}) {
        NetMessage m{};
        m.type = type;
        m.sender = kNetMachineLocal;
        m.payload = const_cast<uint8_t*>(data + 1);
        m.payloadLength = uint16_t(size - 1 > 64 ? 64 : size - 1);
        brain.HandleMessage(&m);
      }
      brain.UpdateTargeting();
      brain.Shutdown(nullptr);
      break;
    }
    default: {
      AIKnownTarget record;
      if (AIKnownTarget_Read(&record, &s)) AIKnownTarget_Write(&record, out);
      break;
    }
  }
  delete out;
  return 0;
}
