#include "tools/sample_data/sample_battle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ai_markup_writer.h"
#include "tools/chunk_builder.h"
#include "tools/squad_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
constexpr uint32_t kSoldierFaction = 0xB587E586u;
// The floor ends 30 m out: each side's rows of sixteen fill 17 m to 27.5 m
// from the player.
constexpr float kSquadDistance = 17.0f;
constexpr float kColumnSpacing = 2.8f;
constexpr float kRowSpacing = 1.5f;
constexpr uint32_t kRow = 16;
constexpr uint32_t kFirstNode = 9300;
}  // namespace

bool SampleBattle_ParseOption(const char* arg, uint32_t* soldiers) {
  const char* prefix = "--soldiers=";
  const size_t n = std::strlen(prefix);
  if (std::strncmp(arg, prefix, n) != 0 || arg[n] < '0' || arg[n] > '9') {
    std::fprintf(stderr, "orvex_sample_data: \"%s\": expected --soldiers=N with N from 1 to %u\n", arg,
                 kSampleBattleMaxSoldiers);
    return false;
  }
  char* end = nullptr;
  const unsigned long v = std::strtoul(arg + n, &end, 10);
  if (*end != '\0' || v < 1 || v > kSampleBattleMaxSoldiers) {
    std::fprintf(stderr, "orvex_sample_data: \"%s\": expected --soldiers=N with N from 1 to %u\n", arg,
                 kSampleBattleMaxSoldiers);
    return false;
  }
  *soldiers = uint32_t(v);
  return true;
}

std::vector<SampleBattleSoldier> SampleBattle_Layout(uint32_t soldiers) {
  std::vector<SampleBattleSoldier> out;
  if (soldiers > kSampleBattleMaxSoldiers) soldiers = kSampleBattleMaxSoldiers;
  for (uint32_t i = 0; i < soldiers; ++i) {
    const uint32_t side = i % 2, k = i / 2;
    const float row = float(k / kRow), column = float(k % kRow) - 0.5f * float(kRow - 1);
    const float z = side == 0 ? kSquadDistance + row * kRowSpacing : -kSquadDistance - row * kRowSpacing;
    out.push_back({kSampleBattleFirstGuid + i, kSampleBattleSquads[side], column * kColumnSpacing, z});
  }
  return out;
}

void SampleBattle_SquadsAndNodes(ChunkBuilder& b, const std::vector<SampleBattleSoldier>& soldiers) {
  for (uint32_t side = 0; side < 2; ++side) {
    InfantrySquadWriter squad;
    squad.squad.faction = kSoldierFaction;
    for (const SampleBattleSoldier& s : soldiers) {
      if (s.squad != kSampleBattleSquads[side]) continue;
      SquadWriterMember m;
      m.member = s.guid;
      squad.squad.members.push_back(m);
    }
    if (squad.squad.members.empty()) continue;
    TableChunkWriter_Entity(b, 0, kSampleBattleSquads[side], 32784, SquadWriter_InfantrySquad(squad));
    // Cover for the squad: a square of nodes between it and the player.
    const float z = side == 0 ? kSquadDistance - 5.0f : -kSquadDistance + 5.0f;
    const float corners[4][2] = {{-6, z}, {6, z}, {6, z + (side == 0 ? -4.0f : 4.0f)}, {-6, z + (side == 0 ? -4.0f : 4.0f)}};
    const uint32_t first = kFirstNode + side * 4;
    for (uint32_t i = 0; i < 4; ++i) {
      AIMarkupWriterTacticalNode n;
      n.node.position[0] = corners[i][0];
      n.node.position[2] = corners[i][1];
      n.links = {first + (i + 1) % 4, first + (i + 3) % 4};
      TableChunkWriter_Entity(b, 0, first + i, 32783, AIMarkupWriter_TacticalNode(n));
    }
  }
}
