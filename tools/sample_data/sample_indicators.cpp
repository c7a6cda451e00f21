/*
 * Produces the pieces that put objective markers on screen: a marker entity for the level, a page
 * of template elements and the HUD line whose script command draws them. Two small factories give
 * the page's elements their type, version and box. Separately, a bit packer builds shot-score
 * payloads, in which nothing labels a field, so the order and width of the writes are the whole
 * format.
 */
#include "tools/sample_data/sample_indicators.h"

#include "tools/chunk_builder.h"
#include "tools/objective_writer.h"
#include "tools/table_chunk_writer.h"

namespace {

// Element ids of the in-game table's slots.
constexpr uint32_t kSlot26Screen = 0x0F5FD30Au;
constexpr uint32_t kSlot27InfoIcon = 0xBE9B616Fu;
constexpr uint32_t kSlot28Icon = 0xF3464A37u;
constexpr uint32_t kSlot30Edge = 0xB6740183u;
constexpr uint32_t kSlot31Label = 0xA33A543Bu;
constexpr uint32_t kSlot47Screen = 0x12247046u;
constexpr uint32_t kSlot87Waypoint = 0x22DEA066u;

// Right and bottom take the same size, left and top keep the type's defaults, and every corner
// gets one colour, so the image has no gradient.
MenuDrawnSpec Image(const char* name, uint32_t id, float size, uint32_t colour) {
  MenuDrawnSpec e;
  e.typeId = 1001;
  e.version = 5;
  e.element.name = name;
  e.element.id = id;
  e.element.bounds[2] = e.element.bounds[3] = size;
  for (uint32_t& c : e.corners) c = colour;
  return e;
}

MenuDrawnSpec Screen(const char* name, uint32_t id) {
  MenuDrawnSpec e;
  e.typeId = 1007;
  e.version = 0;
  e.element.name = name;
  e.element.id = id;
  e.element.bounds[2] = 1280.0f;
  e.element.bounds[3] = 720.0f;
  return e;
}

}  // namespace

void SampleIndicators_ObjectiveMarker(ChunkBuilder& b) {
  ObjectiveMarkerWriterBody marker;
  for (int i = 0; i < 3; ++i) marker.position[i] = kSampleObjectiveMarkerAt[i];
  // The body comes first and two 32-bit words follow it, low byte first whatever the host's byte
  // order: 1 becomes 01 00 00 00, then 0 adds four zero bytes.
  std::vector<uint8_t> record = ObjectiveMarkerWriter_Body(marker);
  // The game's icon word and icon type 0 (the objective's own marker).
  for (uint32_t word : {1u, 0u})
    for (int i = 0; i < 4; ++i) record.push_back(uint8_t(word >> (8 * i)));
  TableChunkWriter_Entity(b, 0, kSampleObjectiveMarker, 9, record);
}

MenuPageSpec SampleIndicators_Page() {
  MenuPageSpec page;
  page.name = "hud_indicators";
  page.id = 0x205283BEu;
  page.priority = 100;
  MenuDrawnSpec label;
  label.typeId = 1002;
  label.version = 5;
  label.text = "0m";
  label.element.name = "objective_distance";
  label.element.id = kSlot31Label;
  label.element.bounds[2] = kSampleObjectiveLabelSize[0];
  label.element.bounds[3] = kSampleObjectiveLabelSize[1];
  // The four icons share one size and colour, so only their names and ids tell them apart.
  page.drawn = {Screen("objective_screen", kSlot26Screen),
                Screen("indicator_screen", kSlot47Screen),
                Image("objective_icon", kSlot27InfoIcon, kSampleObjectiveIconSize, kSampleObjectiveIconColour),
                Image("objective_icon_far", kSlot28Icon, kSampleObjectiveIconSize, kSampleObjectiveIconColour),
                Image("objective_waypoint", kSlot87Waypoint, kSampleObjectiveIconSize, kSampleObjectiveIconColour),
                Image("objective_edge", kSlot30Edge, kSampleObjectiveIconSize, kSampleObjectiveIconColour),
                label};
  return page;
}

std::vector<MenuDrawnSpec> SampleIndicators_HudLines() {
  // A Custom element's draw command runs while the page draws.
  MenuDrawnSpec line = Screen("hud_objective_indicators", 1017);
  line.drawCommand = "Qel.HUD.RenderObjectiveIndicator";
  return {line};
}

namespace {
struct SeedBits {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  // Writes the low n bits of value, highest first; bits above them are dropped without notice, and
  // n must not exceed 32.
  void Put(uint32_t value, uint32_t n) {
    for (uint32_t k = n; k-- > 0;) {
      // A byte is added just before its first bit is written, so back() is valid and a payload
      // ending on a byte boundary gets no empty byte after it. The unused tail of a last byte
      // stays zero.
      if (bits % 8 == 0) bytes.push_back(0);
      if ((value >> k) & 1u) bytes.back() |= uint8_t(0x80u >> (bits % 8));
      ++bits;
    }
  }
  // An optional player id: presence, then the 2-bit class 1 and 12 bits.
  void Id(uint32_t id) {
    // 999 means no player and costs a single 0 bit, while other ids cost 15. Id 1000 at the start
    // of a payload gives 1, 01, 001111101000, which is A7 D0 with one bit left over. An id above
    // 4095 would lose its upper bits.
    if (id == 999) return Put(0, 1);
    Put(1, 1);
    Put(1, 2);
    Put(id, 12);
  }
};
}  // namespace

std::vector<std::vector<uint8_t>> SampleIndicators_ShotScoreSeeds() {
  struct Seed {
    uint32_t shooter, second, score100, count, bonusIndex, kind, bonus, flags;
  };
  // The rows cover both ids present, one absent and both absent. The other fields take 48 bits, so
  // the payloads are 78, 64 and 50 bits long, or 10, 8 and 7 bytes. 65535 fills the 16-bit score
  // and 0x3F sets all six flag bits.
  const Seed seeds[] = {{1000, 1002, 2500, 1, 0, 0, 0, 0x00}, {1000, 999, 65535, 3, 2, 5, 1, 0x05},
                        {999, 999, 0, 0, 0, 0, 0, 0x3F}};
  std::vector<std::vector<uint8_t>> out;
  for (const Seed& s : seeds) {
    // A new packer for each seed, so that every payload starts at bit 0 of its own first byte.
    SeedBits b;
    b.Id(s.shooter);
    b.Id(s.second);
    b.Put(s.score100, 16);
    b.Put(0, 2 + 11);  // distance 0: selector 0, sign, 10 fraction bits
    b.Put(s.count, 4);
    b.Put(s.bonusIndex, 4);
    b.Put(s.kind, 4);
    b.Put(s.bonus, 1);
    b.Put(s.flags, 6);
    out.push_back(b.bytes);
  }
  return out;
}

std::vector<TextWriterEntry> SampleIndicators_MenuTexts() { return {{0x3E217839u, u"%d POINTS"}}; }
