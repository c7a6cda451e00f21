// The sample's in-game menu file "GUIMenu\in_game.gui": the on-screen
// "hud" page the HUD object opens once the player's body exists, with one
// static panel in the upper right corner, the rifle's rounds (clip on the
// panel, reserve below it), the health gauge and the aim reticule
// (sample_hud_sights.h); and the pause page.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/table_chunk_writer.h"

std::vector<uint8_t> SampleHud_InGameFile();
// The level's HUD tuning (class "HUD", key 0x94FD5E8F): the weapons and
// their ammunition stay on screen kSampleHudWeaponHold seconds after a
// pickup.
class ChunkBuilder;
void SampleHud_Tuning(ChunkBuilder& b);
constexpr float kSampleHudWeaponHold = 3.0f;
// The panel's rectangle on the 1280 x 720 page and its colour (0xAARRGGBB).
constexpr float kSampleHudPanel[4] = {1100, 30, 1240, 90};
constexpr uint32_t kSampleHudPanelColour = 0xFF20C040u;
// The grenade's fuse square under the panel, lit while a cooked grenade's
// fuse read-out is above 0.
constexpr float kSampleHudFuse[4] = {1180, 210, 1240, 250};
// The in-game pause page (its pages: sample_pause.h).
constexpr uint32_t kSamplePausePageId = 0xFA612831u;
// The info prompt's text on the page, lit by the prompt the HUD shows.
constexpr float kSampleHudInfoPrompt[4] = {440, 560, 840, 620};
// The scope's and the binoculars' pages show their overlays
// (sample_hud_sights.h).
// The world markers' page: the tag image (24 x 24, magenta) drawn above a
// tagged target, and its edge arrow while the target is off screen.
constexpr uint32_t kSampleMarkerPageId = 0xE844C9B8u;
constexpr uint32_t kSampleMarkerColour = 0xFFFF00FFu;
constexpr float kSampleMarkerSize = 24.0f;
// The element ids of the in-game page table's slots 11 (the tag image) and
// 53 (the edge arrow).
constexpr uint32_t kSampleMarkerImageId = 0x62833FAAu, kSampleMarkerEdgeId = 0x6D9874B8u;
// Slot 65: a ping's arrow (24 x 24, blue) on the border while the pinged
// spot is off screen.
constexpr uint32_t kSampleMarkerPingEdgeId = 0xAEDB689Cu;
constexpr uint32_t kSamplePingEdgeColour = 0xFF3030FFu;
// The first action prompt's text, above the info prompt.
// The threat indicators' page (in-game page 1) with its frame (slot 19)
// and image (slot 20).
constexpr uint32_t kSampleThreatPageId = 0xA558DA22u;
constexpr uint32_t kSampleThreatFrameId = 0x4EA00819u, kSampleThreatImageId = 0x3417A5E4u;
constexpr float kSampleThreatImage[4] = {600, 160, 680, 240};
constexpr uint32_t kSampleThreatColour = 0xFFFF8000u;
constexpr float kSampleHudActionPrompt[4] = {440, 480, 840, 540};
// The subtitle line across the lower part of the page: the text a speaking
// line shows ("Corvane.HUD.SubtitlesPopFn"), while "Corvane.HUD.ShowSubtitles"
// is set.
constexpr float kSampleHudSubtitle[4] = {77, 620, 1203, 680};
// The weapon wheel while "Qel.HUD.DisplayPetalGraph" is set: three places
// (the in-game element slots 48 rifle, 50 pistol, 49 the others) down the
// left edge, the chosen one lit.
constexpr uint32_t kSampleHudWheelIds[3] = {0xB196320Bu, 0x5F604893u, 0xC656DBE9u};
constexpr float kSampleHudWheelLeft = 40, kSampleHudWheelTop = 300, kSampleHudWheelSize = 40, kSampleHudWheelStep = 50;
constexpr uint32_t kSampleHudWheelLit = 0xFFFFD000u;
// The weapon images right of each wheel place (10 px on, as wide as below,
// as high as the place), drawn by "Qel.HUD.RenderWeaponInSlot": the
// rifle's and the pistol's (their blueprints' picture keys name these
// records) and the empty place's (key 0xF7A4D9DB), each one colour (RGBA).
// SampleHud_WeaponImages writes their textures and records; it follows the
// level's other textures (the corona takes the file's first).
void SampleHud_WeaponImages(ChunkBuilder& b);
// One such picture: a 16 x 8 texture of one colour under "Textures\" and
// its image record under key.
void SampleHud_WritePicture(ChunkBuilder& b, const char* texture, uint32_t key, const uint8_t rgba[4]);
constexpr float kSampleHudWeaponImageWidth = 80;
inline constexpr const char* kSampleHudRifleImage = "hud kar98";
inline constexpr const char* kSampleHudPistolImage = "hud p38";
inline constexpr uint8_t kSampleHudRifleImageColour[4] = {255, 120, 0, 255};
inline constexpr uint8_t kSampleHudPistolImageColour[4] = {0, 190, 255, 255};
inline constexpr uint8_t kSampleHudEmptyImageColour[4] = {90, 90, 90, 255};
// The kill feed's icon of a death without a responsible weapon (key
// 0x2B6AB0F5).
inline constexpr uint8_t kSampleHudDeathImageColour[4] = {200, 30, 30, 255};
// An interaction trigger (class 32794) beside the player's start whose
// box offers the prompt "USE" (62) while the player stands in it; the
// interact key sets it off and retires the prompt.
constexpr uint32_t kSampleHudUseTrigger = 7890;
constexpr float kSampleHudUseBox[6] = {-3.0f, -1.0f, -2.0f, 4.0f, -3.0f, 0.0f};
// ... and a search place (class 32800) behind the player to his left: held
// for 1 s with the search key it gives the searcher a part to carry.
constexpr uint32_t kSampleHudSearchTrigger = 7891;
constexpr float kSampleHudSearchBox[6] = {-6.0f, -4.0f, -2.0f, 4.0f, -3.0f, -1.0f};
constexpr float kSampleHudSearchTime = 1.0f;
// The search bar under the fuse square, shown while a search runs.
constexpr float kSampleHudSearchBar[4] = {1100, 260, 1240, 280};
void SampleHud_InteractionTrigger(ChunkBuilder& b);
// The "Menu" text table ("Text\\Menu\\Menu_en.ovx") with the prompts' texts
// and `more` (the loading screen's hints).
std::vector<uint8_t> SampleHud_MenuTexts(const std::vector<TextWriterEntry>& more);

// Seeds of the tag message target: rule byte and sender, then a tag, an
// untag and a ping as the tagging code writes them.
std::vector<std::vector<uint8_t>> SampleHud_TagMessageSeeds();
