// The sample HUD's marks drawn where the world puts them: the bullet-drop
// marker (a magenta square, the template the HUD moves to where the
// scoped round would land), the tagging settings of the markers (the
// sound a tag or a ping appears with, the smoke a ping raises) and the held
// item's picture in a one-row list of the "hud" page; the team mates'
// markers (a lime square over each mate, his name above it in an
// adversarial match, the square on the frame's border while he is off it).
#pragma once
#include <cstdint>

#include "tools/blueprint_writer.h"
#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

constexpr uint32_t kSampleBulletDropColour = 0xFFFF00FFu;
inline constexpr const char* kSampleMarkerAppearSound = "hud marker appears";
inline constexpr const char* kSamplePingEffect = "sample_ping_smoke";

class ChunkBuilder;

inline constexpr const char* kSampleHudGrenadeImage = "hud grenade";
inline constexpr uint8_t kSampleHudGrenadeImageColour[4] = {150, 60, 230, 255};  // purple
inline constexpr uint8_t kSampleHudNoItemImageColour[4] = {60, 60, 60, 255};      // dark grey
inline constexpr const char* kSampleHudTripMineImage = "hud trip mine";
inline constexpr uint8_t kSampleHudTripMineImageColour[4] = {240, 160, 20, 255};  // amber
// The item row on the 1280 x 720 page, under the health gauge.
constexpr float kSampleHudItemRow[4] = {1100, 205, 1164, 237};

// The template of the bullet-drop marker (slot 9 of the scope's page),
// a child of the scope's custom holder, which draws none of its children.
MenuDrawnSpec SampleHudMarks_BulletDropMarker();
// The "tagging" record of the "Tagging" blueprint: the markers' appear
// sound and the effect of the player's own ping and of his partner's.
void SampleHudMarks_AddTagSettings(BlueprintWriterBlueprint* tagging);
// The list of the held item's picture ("Qel.HUD.ItemImage" fills its one
// row every update), and the pictures it shows: the grenade's, the trip
// mine's and the picture of no item (0xD980407E), loaded before the records
// that name them.
MenuWidgetSpec SampleHudMarks_ItemList();
void SampleHudMarks_ItemImages(ChunkBuilder& b);
constexpr uint32_t kSampleMateColour = 0xFF80FF00u;  // lime
constexpr float kSampleMateIconSize = 40.0f;
// The team-mate templates of the indicators' page (slots 45, 52, 79, 80,
// 23 and the name text 78), and the "hud" page's custom element whose draw
// command draws them.
// A custom element of the "hud" page that runs a draw command.
MenuDrawnSpec SampleHudMarks_DrawLine(const char* name, const char* command);
std::vector<MenuDrawnSpec> SampleHudMarks_MateTemplates();
MenuDrawnSpec SampleHudMarks_MateLine();
constexpr uint32_t kSampleOwnFlagColour = 0xFF2060FFu;    // blue
constexpr uint32_t kSampleEnemyFlagColour = 0xFFFF4000u;  // orange-red
// The flag games' templates of the indicators' page (slots 82 to 86: the
// own flag at its base and away, the enemy's likewise, the home base), and
// the "hud" page's custom element whose draw command draws them.
std::vector<MenuDrawnSpec> SampleHudMarks_FlagTemplates();
MenuDrawnSpec SampleHudMarks_FlagLine();
// The tag's information panel of the "Binoculars" page: one text a row
// (class, weapon, state, awareness, distance), each filled by
// "Qel.HUD.Tagging.PopulateTagInfo" and shown once its row is revealed.
constexpr float kSampleTagPanel[4] = {1040, 40, 1270, 240};  // on the 1280 x 720 page
constexpr float kSampleTagPanelRow = 40.0f;
std::vector<MenuDrawnSpec> SampleHudMarks_TagPanel();
// The weapons' names ("VisibleName", a "Menu" text): the rifle's, the
// pistol's and the machine gun's, which a tag's weapon row prints.
BlueprintWriterBlueprint SampleHudMarks_NamedWeapons(BlueprintWriterBlueprint weapons);
std::vector<TextWriterEntry> SampleHudMarks_MenuTexts();
