// Feeds the squad and AI markup records: a selector byte (0 squad, 1 anchor
// point, 2 guard zone, 3 cover point), then the body. Each is created,
// loaded and saved; a squad takes its records from small pools so that a
// full pool is met too.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/ai_markup/anchor_point.h"
#include "game/entities/ai_markup/cover_point_node.h"
#include "game/entities/ai_markup/guard_zone_entity.h"
#include "game/entities/ai_markup/squad_entity.h"

namespace {
class FuzzSquad final : public Squad {
 public:
  explicit FuzzSquad(EntityGuid guid) : Squad(guid) {}
  ~FuzzSquad() override { OnDestroyNotice(); }
  SquadPool* GetThreatPool() override { return SquadPools_Threats(); }
  SquadPool* GetMemberPool() override { return SquadPools_Members(); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool pools = (SquadPools_CreateSized(4, 4, 1), true);
  (void)pools;
  if (size < 1 || size > (1u << 16)) return 0;
  MemReadStream stream(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&stream, uint32_t(size - 1));
  Entity* e = nullptr;
  switch (data[0] & 3) {
    case 0: e = new FuzzSquad(1400); break;
    case 1: e = new AnchorPoint(1401); break;
    case 2: e = new CorvaneGuardZone(1402); break;
    default: e = new CorvaneCoverpointNode(1403); break;
  }
  e->Load(&stream);
  if (MemReadStream* out = MemReadStream_Create(256, true)) {
    e->Save(out);
    delete out;
  }
  delete e;
  return 0;
}
