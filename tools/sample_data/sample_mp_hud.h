// The sample's multiplayer menu file "GUIMenu\multiplayer.gui": the
// multiplayer in-game page (0x881555E2) that network play opens beside the
// "hud" page. It shows the kill feed: one row per notice, newest at the
// top, each a dark band with the killer's name, the weapon's icon, the
// victim's name and the shot's distance, drawn while the feed holds a
// notice for its row; and the one-flag game's timer at the top.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/table_chunk_writer.h"

std::vector<uint8_t> SampleMpHud_File();
// Its texts in the "Menu" table: the switch that lets the feed print
// distances.
std::vector<TextWriterEntry> SampleMpHud_MenuTextEntries();

constexpr uint32_t kSampleMpHudPageId = 0x881555E2u;
// The rows on the 1280 x 720 page: row i spans kSampleKillFeedLeft..Right
// and kSampleKillFeedTop + i * kSampleKillFeedStep for kSampleKillFeedHeight;
// in it the killer's name, the icon, the victim's name and the distance,
// left to right.
constexpr uint32_t kSampleKillFeedRows = 8;
constexpr float kSampleKillFeedLeft = 660, kSampleKillFeedRight = 1080;
constexpr float kSampleKillFeedTop = 20, kSampleKillFeedStep = 30, kSampleKillFeedHeight = 26;
constexpr float kSampleKillFeedIcon[2] = {806, 854};  // left, right (2:1, as the weapon pictures)
constexpr float kSampleKillFeedDistance[2] = {996, 1076};
constexpr uint32_t kSampleKillFeedBandColour = 0xFF181818u;
// The one-flag timer's text (left, top, right, bottom on the page).
constexpr float kSampleOneFlagTimer[4] = {560, 40, 720, 80};
