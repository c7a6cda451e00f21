// Feeds bytes to the logic graph record reader (then runs the graph), to the
// bodies of the world-effect and player entities and to the system side of
// messages 176 and 190. The first byte picks the reader.
#include <cstddef>
#include <cstdint>

#include "entity/messages/logic_graph.h"
#include "entity/players/player_entity.h"
#include "entity/world_effects/world_effects.h"
#include "foundation/environment/affectors.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_message.h"

namespace {
class WorldEffectsFuzzPlayer : public PlayerEntityBase {
 public:
  WorldEffectsFuzzPlayer() : EntityCore(), PlayerEntityBase(32778, 1234) {}
};

// Takes ownership of the entity and deletes it at the end. The result of the load isn't looked at,
// so a truncated record still goes through initialising, activation and deactivation, in that
// order.
void WorldEffectsFuzzLoad(Entity* e, const uint8_t* body, uint32_t n) {
  MemReadStream s(body, n);
  ChunkReader_EnterBody(&s, n);
  e->Load(&s);
  e->InitialiseState();
  e->OnActivated();
  e->OnDeactivated();
  delete e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  static bool ready = (Affectors_Init(), true);
  (void)ready;
  const uint8_t* body = data + 1;
  const uint32_t n = uint32_t(size - 1);
  // Three bits remain after the mask: 0 is the graph, 1 to 5 are entities, and 6 and 7 share the
  // default case.
  switch (data[0] & 7) {
    case 0: {
      MemReadStream s(body, n);
      ChunkReader_EnterBody(&s, n);
      LogicGraph* g = LogicGraph_Construct();
      g->Load(&s);
      LogicGraph_Start(g);
      // The cap of 16 updates ends the loop for a graph that keeps running; the jump to the end
      // follows either way.
      for (int i = 0; i < 16 && LogicGraph_IsRunning(g); ++i) LogicGraph_Update(g, nullptr);
      LogicGraph_JumpToEnd(g);
      delete g;
      break;
    }
    case 1: WorldEffectsFuzzLoad(new Affector(2000), body, n); break;
    case 2: WorldEffectsFuzzLoad(new Affector_Wind(2001), body, n); break;
    case 3: WorldEffectsFuzzLoad(new EnvTextureAnimControl(2002), body, n); break;
    case 4: WorldEffectsFuzzLoad(new AttractorController(2003), body, n); break;
    case 5: WorldEffectsFuzzLoad(new WorldEffectsFuzzPlayer(), body, n); break;
    default: {
      NetMessage m{};
      m.type = (data[0] & 7) == 6 ? kTextureAnimControlMessage : kAttractorSwitchMessage;
      m.payload = const_cast<uint8_t*>(body);
      // The length field has 16 bits while n can reach 1048575. Without the clamp, 65536 bytes
      // would be announced as 0.
      m.payloadLength = uint16_t(n > 0xFFFF ? 0xFFFF : n);
      m.sender = kNetMachineLocal;
      WorldEffects_HandleSystemMessage(&m);
      break;
    }
  }
  return 0;
}
