// The sample's tag-harvest pieces: the HUD's tag-value label (the template
// of element slot 81 on the indicators' page and the "hud" page's line that
// draws the labels), the dropped tag the team level holds and the tag a
// dying player drops.
//
//   indicators.drawn.push_back(SampleHudTags_ValueTemplate());
//   page.drawn.push_back(SampleHudTags_ValueLine());
#pragma once
#include "tools/chunk_builder.h"
#include "tools/game_pickup_writer.h"
#include "tools/menu_page_writer.h"

// The value a dropped tag carries, and where the team level's lies (in the
// yard's south-west, away from both sides' rows).
constexpr int32_t kSampleTagValue = 25;
constexpr float kSampleTagPosition[3] = {-15.0f, 0.0f, -18.0f};

MenuDrawnSpec SampleHudTags_ValueTemplate();
MenuDrawnSpec SampleHudTags_ValueLine();
// The tag's pickup definition ("SampleTag", kind 7, its value).
GamePickupWriterDefinition SampleHudTags_Definition();
// The tag a player drops where he dies in the Tag Harvest types ("DogTag",
// kind 7).
GamePickupWriterDefinition SampleHudTags_DogTagDefinition();
// The dropped tag of the team level (entity 7509).
void SampleHudTags_PlaceTag(ChunkBuilder& b);
