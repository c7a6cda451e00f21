#include "tools/sample_data/sample_mp_hud.h"

#include <string>

#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"

namespace {

// An element of row `row`, shown while the feed has a notice there.
MenuDrawnSpec RowElement(uint32_t typeId, const std::string& name, uint32_t id, uint32_t row, float left,
                         float right) {
  MenuDrawnSpec e;
  e.typeId = typeId;
  e.version = 5;
  e.element.name = name + "_" + std::to_string(row);
  e.element.id = id + row;
  const float top = kSampleKillFeedTop + kSampleKillFeedStep * float(row);
  e.element.bounds[0] = left;
  e.element.bounds[1] = top;
  e.element.bounds[2] = right;
  e.element.bounds[3] = top + kSampleKillFeedHeight;
  e.element.visibilityCommand = "Corvane.Chat.GetKilledMessageForDisplay " + std::to_string(row);
  e.element.visibilityCommandValue = "1";
  e.element.visibilityOp = 1;
  return e;
}

MenuDrawnSpec RowText(const std::string& name, uint32_t id, uint32_t row, float left, float right,
                      const char* command) {
  MenuDrawnSpec t = RowElement(1002, name, id, row, left, right);
  t.text = "";
  t.scale = 0.8f;
  t.element.updateScript = std::string(command) + " " + std::to_string(row);
  return t;
}

// The one-flag game's clock at the top of the screen: the carrier's hold
// or the dropped flag's return (empty in other games).
MenuDrawnSpec OneFlagTimer() {
  MenuDrawnSpec t;
  t.typeId = 1002;
  t.version = 5;
  t.text = "";
  t.scale = 1.5f;
  t.element.name = "one_flag_timer";
  t.element.id = 2200;
  for (int i = 0; i < 4; ++i) t.element.bounds[i] = kSampleOneFlagTimer[i];
  t.element.updateScript = "Qel.HUD.RenderObjectiveTimer 0";
  return t;
}

}  // namespace

std::vector<TextWriterEntry> SampleMpHud_MenuTextEntries() {
  // The kill feed's heading, and the chat box's team notices: a member the
  // host moved (its name, its new team's) and the balance warning.
  return {{0x0ACF89D2u, u"DISTANCE"},
          {0xB8C74D97u, u"%s has been moved to %s"},
          {0x243CC30Eu, u"The teams are uneven: the next death on the larger team moves that player"}};
}

std::vector<uint8_t> SampleMpHud_File() {
  MenuPageSpec page;
  page.name = "mp_hud";
  page.id = kSampleMpHudPageId;
  page.priority = 100;
  for (uint32_t row = 0; row < kSampleKillFeedRows; ++row) {
    MenuDrawnSpec band = RowElement(1001, "kill_band", 2100, row, kSampleKillFeedLeft, kSampleKillFeedRight);
    band.element.flags = 0x2000000u;  // drawn in its corner colours
    for (uint32_t& c : band.corners) c = kSampleKillFeedBandColour;
    // The icon's image takes the notice's texture and atlas place each
    // update; white corners leave its colours as they are.
    MenuDrawnSpec icon = RowElement(1001, "kill_icon", 2120, row, kSampleKillFeedIcon[0], kSampleKillFeedIcon[1]);
    icon.element.bounds[1] += 1;
    icon.element.bounds[3] -= 1;
    icon.element.updateScript = "Corvane.Chat.KilledMessageWeaponIcon " + std::to_string(row);
    page.drawn.push_back(band);
    page.drawn.push_back(RowText("kill_killer", 2140, row, kSampleKillFeedLeft + 6, kSampleKillFeedIcon[0] - 6,
                                 "Corvane.Chat.KilledMessageKillerName"));
    page.drawn.push_back(icon);
    page.drawn.push_back(RowText("kill_victim", 2160, row, kSampleKillFeedIcon[1] + 6, kSampleKillFeedDistance[0] - 6,
                                 "Corvane.Chat.KilledMessageVictimName"));
    // The distance only for a shot (not for a death without killer or an
    // item's kill).
    MenuDrawnSpec distance = RowText("kill_distance", 2180, row, kSampleKillFeedDistance[0], kSampleKillFeedDistance[1],
                                     "Corvane.Chat.KilledMessageDistance");
    distance.element.visibilityCommand = "Corvane.Chat.KilledMessageDistanceVisibility " + std::to_string(row);
    page.drawn.push_back(distance);
  }
  page.drawn.push_back(OneFlagTimer());
  ChunkBuilder b;
  b.FileHeader();
  const std::vector<uint8_t> body = MenuPageWriter_Body(page);
  b.Begin("UIMP", 0).Bytes(body.data(), uint32_t(body.size())).End();
  b.EndMarker();
  return b.Take();
}
