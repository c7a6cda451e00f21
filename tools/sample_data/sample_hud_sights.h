// What the sample HUD shows of a fight and through the sights: the health
// gauge that "Qel.HUD.RemainingHealth" fills, the aim reticule that
// "Corvane.HUD.ShowAimReticule" shows, the hit band of a live damage
// direction, the damage-direction arc (in-game element slot 43 on the
// scope page), the scope's and the binoculars' overlays (black around
// clear circles, the scope's with its cross), the tag label, and the texts
// the HUD, the tag rows and the game's questions look up.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

class ChunkBuilder;

// The health gauge on the 1280 x 720 page: its bar is lit from the left
// over the share of health left, in its colour.
constexpr float kSampleHudHealthGauge[4] = {1100, 180, 1240, 190};
constexpr uint32_t kSampleHudHealthColour = 0xFFC02020u;
// The reticule: a cross of two bars around the middle of the page.
constexpr float kSampleHudReticuleH[4] = {620, 358, 660, 362};
constexpr float kSampleHudReticuleV[4] = {638, 340, 642, 380};
constexpr uint32_t kSampleHudReticuleColour = 0xFFFFE040u;
// The hit band across the top edge while a damage direction is live.
constexpr float kSampleHudHitBand[4] = {0, 0, 1280, 8};
constexpr uint32_t kSampleHudHitColour = 0xFFD02020u;
// The damage-direction arc: a square around the page's middle whose image
// holds an arc on its right side (a hit from the right at rotation 0), in
// its colour (RGBA).
constexpr float kSampleHudDamageArc[4] = {440, 160, 840, 560};
inline constexpr uint8_t kSampleHudDamageArcColour[4] = {230, 30, 30, 230};
// The scope's clear circle: its centre is the page's, its radius a share of
// the page's height; the binoculars' two circles side by side.
constexpr float kSampleScopeRadius = 0.42f;
constexpr float kSampleBinocularsRadius = 0.36f, kSampleBinocularsOffset = 0.12f;

// The "hud" page's elements: the drawn ones and the health gauge.
std::vector<MenuDrawnSpec> SampleHudSights_HudDrawn();
MenuWidgetSpec SampleHudSights_HealthGauge();
// The scope page's overlay and the damage-direction template (kept from
// the page's own drawing under an element that draws no children); the
// binoculars page's overlay.
std::vector<MenuDrawnSpec> SampleHudSights_ScopeDrawn();
std::vector<MenuDrawnSpec> SampleHudSights_BinocularsDrawn();
// The tag label drawn over a tag while it appears (slot 13 of the world
// markers' page): a bar in its colour, as low as the tag and wider.
constexpr float kSampleTagLabelWidth = 48, kSampleTagLabelHeight = 6;
constexpr uint32_t kSampleTagLabelColour = 0xFFFFFFFFu;
MenuDrawnSpec SampleHudSights_TagLabel();
// The overlays' and the arc's textures, ahead of the pages that name them.
void SampleHudSights_Images(ChunkBuilder& b);
// The "Tagging" blueprint's class records: the default class ("soldier")
// and the one the sample's soldiers name ("rifleman"), each naming the tag
// row's class text.
void SampleHudSights_TagClasses(ChunkBuilder& b);
// The HUD's "Menu" texts: the tag rows' and the game's questions.
std::vector<TextWriterEntry> SampleHudSights_MenuTexts();
// The shared "Messagebox" page's question: the head box's text.
MenuDrawnSpec SampleHudSights_MessageBoxQuestion();
