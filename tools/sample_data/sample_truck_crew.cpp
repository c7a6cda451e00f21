// The truck's crew getting off (see sample_truck_crew.h).
#include "tools/sample_data/sample_truck_crew.h"

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/context_collision_writer.h"

namespace {

// The seat definition's attributes.
constexpr uint32_t kSeatSetSeat = 0x992C9C1Bu;  // + seat index
constexpr uint32_t kSeatBone = 0x25071620u, kSitMove = 0x2C62D79Bu, kExitBone = 0xD72F1582u;
constexpr uint32_t kDismountMove = 0x782E5388u, kCabRushMove = 0x0198B302u;
// Off the back by the tailgate: stand up, walk to the tailgate, jump (two
// alternatives), land (seven), the point landed on and the tailgate.
constexpr uint32_t kBackStand = 0x96B70388u, kBackWalk = 0xBA8B93D7u, kBackJump = 0x80B6ADECu,
                   kBackLand = 0x91CC09F0u, kBackJumpPoint = 0x2D316652u, kBackWalkPoint = 0xCA4B04AFu;
// Over the side: three or two jumps, and the side's landing point.
constexpr uint32_t kSideJumpA = 0x63D98D15u, kSideJumpB = 0x2E197FACu, kSideJumpPoint = 0x7A5D25D3u;

constexpr const char kCabLeft[] = "cab left", kCabRight[] = "cab right", kBack[] = "truck back";
constexpr const char kTailgate[] = "tailgate", kBehind[] = "behind the truck", kBeside[] = "beside the truck";

uint32_t H(const char* name) { return NameHash_Compute(name); }

AttribWriterEntry HashEntry(uint32_t key, const char* value) {
  return AttribWriterEntry::Make(key, AttribWriterValue::Hash(H(value)));
}

BlueprintWriterProperty& Definition(BlueprintWriterBlueprint& definitions, const char* name) {
  BlueprintWriterProperty& def = definitions.properties.emplace_back();
  def.key = def.set.key = H(name);
  def.set.name = name;
  // Everyone sits on the seat point in the idle clip, and every seat has
  // the exit point (its release needs it).
  def.set.entries.push_back(HashEntry(kSeatBone, "seat"));
  def.set.entries.push_back(HashEntry(kExitBone, "exit"));
  def.set.entries.push_back(HashEntry(kSitMove, "sample idle"));
  return def;
}

}  // namespace

uint32_t SampleTruckCrew_SeatSet() { return H("sample truck seats"); }

void SampleTruckCrew_SeatDefinitions(BlueprintWriterBlueprint& definitions) {
  BlueprintWriterProperty& set = definitions.properties.emplace_back();
  set.key = set.set.key = SampleTruckCrew_SeatSet();
  for (uint32_t i = 0; i < 8; ++i)
    set.set.entries.push_back(HashEntry(kSeatSetSeat + i, i == 0 ? kCabLeft : i == 1 ? kCabRight : kBack));
  // The driver gets out to the left, his mate to the right: a step out, or
  // a jump when the truck's brain has someone to fight.
  Definition(definitions, kCabLeft).set.entries.push_back(HashEntry(kDismountMove, "sample truck cab out left"));
  definitions.properties.back().set.entries.push_back(HashEntry(kCabRushMove, "sample truck cab jump left"));
  Definition(definitions, kCabRight).set.entries.push_back(HashEntry(kDismountMove, "sample truck cab out right"));
  definitions.properties.back().set.entries.push_back(HashEntry(kCabRushMove, "sample truck cab jump right"));
  AttribWriterSet& back = Definition(definitions, kBack).set;
  back.entries.push_back(HashEntry(kBackStand, "sample truck stand up"));
  back.entries.push_back(HashEntry(kBackWalk, "sample truck walk back"));
  for (uint32_t i = 0; i < 2; ++i) back.entries.push_back(HashEntry(kBackJump + i, "sample truck jump"));
  for (uint32_t i = 0; i < 7; ++i) back.entries.push_back(HashEntry(kBackLand + i, "sample truck land"));
  back.entries.push_back(HashEntry(kBackJumpPoint, kBehind));
  back.entries.push_back(HashEntry(kBackWalkPoint, kTailgate));
  for (uint32_t i = 0; i < 3; ++i) back.entries.push_back(HashEntry(kSideJumpA + i, "sample truck side jump"));
  for (uint32_t i = 0; i < 2; ++i) back.entries.push_back(HashEntry(kSideJumpB + i, "sample truck side jump"));
  back.entries.push_back(HashEntry(kSideJumpPoint, kBeside));
}

std::vector<LocatorDesc> SampleTruckCrew_Points() {
  // y grows downwards: the tailgate on the bed, 1 m up at the body's back
  // end; the landing points on the floor behind the truck's box (3 m half
  // length) and beside it (1.2 m half width).
  LocatorDesc tailgate, behind, beside;
  tailgate.name = kTailgate;
  tailgate.position[1] = -1.0f;
  tailgate.position[2] = -2.6f;
  behind.name = kBehind;
  behind.position[2] = -4.0f;
  beside.name = kBeside;
  beside.position[0] = -2.2f;
  beside.position[2] = -1.5f;
  for (LocatorDesc* p : {&tailgate, &behind, &beside}) p->bone = 0;
  return {tailgate, behind, beside};
}

std::vector<SampleTruckCrewClip> SampleTruckCrew_Clips() {
  return {
      {"sample truck cab out left", -2.0f, 0.0f, 1.0f},  {"sample truck cab out right", 2.0f, 0.0f, 1.0f},
      {"sample truck cab jump left", -3.0f, 0.0f, 0.7f}, {"sample truck cab jump right", 3.0f, 0.0f, 0.7f},
      {"sample truck stand up", 0.0f, 0.0f, 0.5f},       {"sample truck walk back", 0.0f, -1.5f, 1.0f},
      {"sample truck jump", 0.0f, 0.0f, 0.4f},           {"sample truck land", 0.0f, 0.0f, 0.4f},
      {"sample truck side jump", -2.0f, 0.0f, 0.6f},
  };
}

void SampleTruckCrew_Ground(PhenWriterLevel* level) {
  ContextCollision_AddQuad(level, {-26.0f, 0.0f, 36.0f}, {0.0f, 0.0f, 36.0f}, {0.0f, 0.0f, 60.0f}, {-26.0f, 0.0f, 60.0f},
                           {0, -1, 0});
}
