#include "tools/sample_data/sample_battle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ai_markup_writer.h"
#include "tools/chunk_builder.h"
#include "tools/nav_records_writer.h"
#include "tools/squad_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
// The squad ahead is German like the sample's soldiers, the one behind
// Russian: each is the other's foe and the (allied) player's.
constexpr uint32_t kSquadFactions[2] = {0xB587E586u, 0x5CB7CF93u};
// The floor ends 30 m out: each side's rows of sixteen fill 17 m to 27.5 m
// from the player.
constexpr float kSquadDistance = 17.0f;
constexpr float kColumnSpacing = 2.8f;
constexpr float kRowSpacing = 1.5f;
constexpr uint32_t kRow = 16;
constexpr uint32_t kFirstNode = 9300;
// The covers: on an arc of 2 x 60 degrees 5 m from the yard's middle.
constexpr uint32_t kCoversPerSide = 8;
constexpr float kYardMiddle[2] = {4.0f, 4.0f};
constexpr float kCoverRadius = 5.0f;
constexpr float kCoverArc = 1.0471976f;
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
    out.push_back({kSampleBattleFirstGuid + i, kSampleBattleSquads[side], column * kColumnSpacing, z,
                   kSquadFactions[side], side == 0});
  }
  return out;
}

void SampleBattle_SquadsAndNodes(ChunkBuilder& b, const std::vector<SampleBattleSoldier>& soldiers) {
  for (uint32_t side = 0; side < 2; ++side) {
    InfantrySquadWriter squad;
    squad.squad.faction = kSquadFactions[side];
    for (const SampleBattleSoldier& s : soldiers) {
      if (s.squad != kSampleBattleSquads[side]) continue;
      SquadWriterMember m;
      m.member = s.guid;
      squad.squad.members.push_back(m);
    }
    if (squad.squad.members.empty()) continue;
    TableChunkWriter_Entity(b, 0, kSampleBattleSquads[side], 32784, SquadWriter_InfantrySquad(squad));
    // Covers: the soldiers take the free node nearest to them within 6 m of
    // the yard's middle, so each squad's lie on its own side of it, facing
    // the other squad's across the yard.
    const float sign = side == 0 ? 1.0f : -1.0f;
    const uint32_t first = kFirstNode + side * kCoversPerSide;
    for (uint32_t i = 0; i < kCoversPerSide; ++i) {
      const float a = (float(i) / float(kCoversPerSide - 1) - 0.5f) * 2.0f * kCoverArc;
      AIMarkupWriterTacticalNode n;
      n.node.position[0] = kYardMiddle[0] + kCoverRadius * std::sin(a);
      n.node.position[2] = kYardMiddle[1] + sign * kCoverRadius * std::cos(a);
      if (i > 0) n.links.push_back(first + i - 1);
      if (i + 1 < kCoversPerSide) n.links.push_back(first + i + 1);
      TableChunkWriter_Entity(b, 0, first + i, 32783, AIMarkupWriter_TacticalNode(n));
    }
  }
}

void SampleBattle_Waypoints(NavChunkSpec* nav) {
  constexpr int kColumns = 5, kRows = 3;
  constexpr float kSpacing = 6.0f;
  // The ring's (0, 8) ahead; behind, its (8, 0): the way from the squad
  // behind to (0, 0) would cross the lift's track at z -6 (x -6 to 0), so
  // that squad's ground joins the ring from its column at x 6.
  const uint16_t ringAhead = 3, ringBehind = 1;
  const int joinAhead = kColumns / 2, joinBehind = kColumns / 2 + 1;
  for (uint32_t side = 0; side < 2; ++side) {
    const uint16_t first = uint16_t(nav->waypoints.size());
    const float sign = side == 0 ? 1.0f : -1.0f;
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        WaypointSpec w;
        w.x = float(c - kColumns / 2) * kSpacing;
        w.z = sign * (kSquadDistance - 3.0f + float(r) * kSpacing);
        w.radius = 2.0f;
        w.normalIndex = 252;
        nav->waypoints.push_back(w);
      }
    auto at = [first](int r, int c) { return uint16_t(first + r * kColumns + c); };
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        if (c + 1 < kColumns) {
          NavRecordsWriter_AddLink(nav, at(r, c), at(r, c + 1), kSpacing);
          NavRecordsWriter_AddLink(nav, at(r, c + 1), at(r, c), kSpacing);
        }
        if (r + 1 < kRows) {
          NavRecordsWriter_AddLink(nav, at(r, c), at(r + 1, c), kSpacing);
          NavRecordsWriter_AddLink(nav, at(r + 1, c), at(r, c), kSpacing);
        }
      }
    const uint16_t ring = side == 0 ? ringAhead : ringBehind;
    const uint16_t join = at(0, side == 0 ? joinAhead : joinBehind);
    const WaypointSpec& near = nav->waypoints[join];
    const WaypointSpec& to = nav->waypoints[ring];
    const float cost = std::fabs(near.z - to.z) + std::fabs(near.x - to.x);
    NavRecordsWriter_AddLink(nav, ring, join, cost);
    NavRecordsWriter_AddLink(nav, join, ring, cost);
  }
}
