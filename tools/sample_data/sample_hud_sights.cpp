#include "tools/sample_data/sample_hud_sights.h"
#include "tools/sample_data/sample_hud_marks.h"

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/text/name_hash.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"
#include "tools/level_chunk_writer.h"

namespace {

// The in-game element slots' ids this file fills: 13 (the tag label) and
// 43 (the damage-direction template).
constexpr uint32_t kTagLabelId = 0x078F18FAu;
constexpr uint32_t kDamageArcId = 0xB02E8B6Fu;

constexpr const char* kScopeTexture = "HUD\\scope_overlay.dds";
constexpr const char* kBinocularsTexture = "HUD\\binoculars_overlay.dds";
constexpr const char* kDamageArcTexture = "HUD\\damage_arc.dds";
// The overlays' texture size: a sixth of the 1920 x 1080 screen, smoothed
// by the sampler's filtering.
constexpr uint32_t kOverlayWidth = 320, kOverlayHeight = 180;
constexpr uint32_t kArcSize = 64;

MenuDrawnSpec Rect(const char* name, const float bounds[4], uint32_t colour) {
  MenuDrawnSpec d;
  d.typeId = 1001;
  d.version = 5;
  d.element.name = name;
  d.element.id = NameHash_Compute(name);
  for (int i = 0; i < 4; ++i) d.element.bounds[i] = bounds[i];
  for (uint32_t& c : d.corners) c = colour;
  return d;
}

MenuDrawnSpec Shown(MenuDrawnSpec d, const char* variable) {
  d.element.visibilityVariable = variable;
  d.element.visibilityValue = "1";
  d.element.visibilityOp = 1;
  return d;
}

MenuDrawnSpec Overlay(const char* name, const char* texture) {
  const float page[4] = {0, 0, 1280, 720};
  MenuDrawnSpec d = Rect(name, page, 0xFFFFFFFFu);
  d.texture = texture;
  return d;
}

// An RGBA image of w x h whose alpha is `alpha` (0..1) of the texel's
// centre in [0, 1] x [0, 1] coordinates, in one colour.
template <class F>
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, const uint8_t rgb[3], F alpha) {
  DdsDesc d;
  d.width = w, d.height = h;
  std::vector<uint8_t> image = DdsWriter_Image(d);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = image.data() + 128 + (size_t(y) * w + x) * 4;
      const float a = alpha((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2];
      p[3] = uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, a)) * 255.0f));
    }
  return image;
}

// 0 inside a circle of radius r (in heights) around (cx, cy), 1 outside,
// with an edge a texel and a half wide.
float OutsideCircle(float u, float v, float cx, float cy, float r) {
  const float aspect = float(kOverlayWidth) / float(kOverlayHeight);
  const float dx = (u - cx) * aspect, dy = v - cy;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float edge = 1.5f / float(kOverlayHeight);
  return (d - r) / edge + 0.5f;
}

void WriteTexture(ChunkBuilder& b, const char* name, const std::vector<uint8_t>& image) {
  ResourceChunkWriter_Write(b, 1, 0, 2, 0, (std::string("Textures\\") + name).c_str(), image);
}

}  // namespace

std::vector<MenuDrawnSpec> SampleHudSights_HudDrawn() {
  return {Shown(Rect("hud_reticule_across", kSampleHudReticuleH, kSampleHudReticuleColour),
                "Corvane.HUD.ShowAimReticule"),
          Shown(Rect("hud_reticule_down", kSampleHudReticuleV, kSampleHudReticuleColour),
                "Corvane.HUD.ShowAimReticule"),
          Shown(Rect("hud_hit_band", kSampleHudHitBand, kSampleHudHitColour), "Qel.HUD.IsPlayerHitScope")};
}

MenuWidgetSpec SampleHudSights_HealthGauge() {
  // A progress bar on the health left: its bar is cut to the right over
  // the filled share; it shows while the body lives.
  MenuWidgetSpec gauge;
  gauge.typeId = 2008;
  gauge.version = 2;
  gauge.element.name = "hud_health";
  gauge.element.id = 1004;
  for (int i = 0; i < 4; ++i) gauge.element.bounds[i] = kSampleHudHealthGauge[i];
  gauge.element.visibilityVariable = "Qel.HUD.RemainingHealth";
  gauge.element.visibilityValue = "0";
  gauge.element.visibilityOp = 2;
  gauge.selectable = 0;
  gauge.variable = "Qel.HUD.RemainingHealth";
  const float bar[4] = {0, 0, kSampleHudHealthGauge[2] - kSampleHudHealthGauge[0],
                        kSampleHudHealthGauge[3] - kSampleHudHealthGauge[1]};
  MenuDrawnSpec fill = Rect("hud_health_bar", bar, kSampleHudHealthColour);
  fill.element.flags = 0x43F;
  gauge.drawnChildren = {fill};
  gauge.parts[0][0] = fill.element.id, gauge.parts[0][1] = 2, gauge.parts[0][2] = 0;
  return gauge;
}

std::vector<MenuDrawnSpec> SampleHudSights_ScopeDrawn() {
  // The template is a child of a custom element without commands, which
  // draws none of its children: only the HUD draws it, once for each
  // damage direction, turned towards its attacker.
  const float page[4] = {0, 0, 1280, 720};
  MenuDrawnSpec holder;
  holder.typeId = 1007;
  holder.version = 0;
  holder.element.name = "scope_damage_holder";
  for (int i = 0; i < 4; ++i) holder.element.bounds[i] = page[i];
  MenuDrawnSpec arc = Rect("scope_damage_arc", kSampleHudDamageArc, 0xFFFFFFFFu);
  arc.element.id = kDamageArcId;
  arc.texture = kDamageArcTexture;
  holder.children = {arc, SampleHudMarks_BulletDropMarker()};
  return {Overlay("scope_overlay", kScopeTexture), holder};
}

std::vector<MenuDrawnSpec> SampleHudSights_BinocularsDrawn() {
  return {Overlay("binoculars_overlay", kBinocularsTexture)};
}

MenuDrawnSpec SampleHudSights_TagLabel() {
  // The markers draw in the GUI's update, where a text cannot be drawn: the
  // label is an image, a bar wider than the tag under it.
  const float bar[4] = {0, 0, kSampleTagLabelWidth, kSampleTagLabelHeight};
  MenuDrawnSpec label = Rect("marker_label", bar, kSampleTagLabelColour);
  label.element.id = kTagLabelId;
  return label;
}

MenuDrawnSpec SampleHudSights_MessageBoxQuestion() {
  MenuDrawnSpec question;
  question.typeId = 1002;
  question.version = 5;
  question.text = "";
  question.element.name = "messagebox_question";
  question.element.bounds[0] = 240, question.element.bounds[1] = 300;
  question.element.bounds[2] = 1040, question.element.bounds[3] = 380;
  question.element.updateScript = "GUIMenu.Messagebox.PopulateDialog 0";
  question.scale = 1.5f;
  return question;
}

void SampleHudSights_Images(ChunkBuilder& b) {
  const uint8_t black[3] = {0, 0, 0};
  // The scope: black around the clear circle, and a thin black cross over
  // it (a texel wide, with a gap around the middle).
  WriteTexture(b, kScopeTexture, Picture(kOverlayWidth, kOverlayHeight, black, [](float u, float v) {
    const float outside = OutsideCircle(u, v, 0.5f, 0.5f, kSampleScopeRadius);
    const float du = std::fabs(u - 0.5f) * float(kOverlayWidth), dv = std::fabs(v - 0.5f) * float(kOverlayHeight);
    const bool cross = (du < 0.5f && dv > 8.0f) || (dv < 0.5f && du > 8.0f);
    return cross ? 1.0f : outside;
  }));
  WriteTexture(b, kBinocularsTexture, Picture(kOverlayWidth, kOverlayHeight, black, [](float u, float v) {
    const float left = OutsideCircle(u, v, 0.5f - kSampleBinocularsOffset, 0.5f, kSampleBinocularsRadius);
    const float right = OutsideCircle(u, v, 0.5f + kSampleBinocularsOffset, 0.5f, kSampleBinocularsRadius);
    return std::fmin(left, right);
  }));
  // The arc: a band near the square's edge, 60 degrees wide, on its right.
  const uint8_t* c = kSampleHudDamageArcColour;
  WriteTexture(b, kDamageArcTexture, Picture(kArcSize, kArcSize, c, [c](float u, float v) {
    const float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;
    const float r = std::sqrt(x * x + y * y);
    const bool band = r > 0.78f && r < 0.98f && x > 0.0f && std::fabs(y) < x * 0.577f;
    return band ? float(c[3]) / 255.0f : 0.0f;
  }));
}

std::vector<TextWriterEntry> SampleHudSights_MenuTexts() {
  return {
      // The tag rows: the class, the awareness by alert state, the distance.
      {NameHash_Compute("hud_tag_class_soldier"), u"SOLDIER"},
      {NameHash_Compute("hud_tag_class_rifleman"), u"RIFLEMAN"},
      {NameHash_Compute("hud_tag_unaware"), u"UNAWARE"},
      {NameHash_Compute("hud_tag_suspicious"), u"SUSPICIOUS"},
      {NameHash_Compute("hud_tag_searching"), u"SEARCHING"},
      {NameHash_Compute("hud_tag_alerted"), u"ALERTED"},
      {NameHash_Compute("hud_tag_distance"), u"%.0f M"},
      // The game's questions: quitting the level, leaving a network game,
      // restarting from the checkpoint; the dialog's answer labels.
      {0x4ADB4B8Au, u"QUIT TO THE MAIN MENU?"},
      {0x259D0278u, u"LEAVE THE GAME FOR THE MAIN MENU?"},
      {0xCECA478Fu, u"RESTART FROM THE LAST CHECKPOINT?"},
      {NameHash_Compute("menu_yes"), u"YES"},
      {NameHash_Compute("menu_ok"), u"OK"},
  };
}

void SampleHudSights_TagClasses(ChunkBuilder& b) {
  BlueprintWriterBlueprint tagging;
  tagging.key = NameHash_Compute("Tagging");
  tagging.name = "Tagging";
  BlueprintWriterProperty& soldier = tagging.properties.emplace_back();
  soldier.key = soldier.set.key = NameHash_Compute("soldier");
  soldier.set.name = "soldier";
  soldier.set.entries.push_back(AttribWriterEntry::Make(NameHash_Compute("ClassText"),
                                                        AttribWriterValue::Hash(NameHash_Compute("hud_tag_class_soldier"))));
  // The class the sample's soldiers name in their blueprint.
  BlueprintWriterProperty& rifleman = tagging.properties.emplace_back();
  rifleman.key = rifleman.set.key = NameHash_Compute("rifleman");
  rifleman.set.name = "rifleman";
  rifleman.set.entries.push_back(AttribWriterEntry::Make(
      NameHash_Compute("ClassText"), AttribWriterValue::Hash(NameHash_Compute("hud_tag_class_rifleman"))));
  SampleHudMarks_AddTagSettings(&tagging);
  BlueprintWriter_WriteChunk(b, 3, true, {tagging});
}
