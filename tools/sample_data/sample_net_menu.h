// The sample's network items of the main menu: the MULTIPLAYER page that
// chooses the connection (the local network for adversarial play or for
// co-op, or the internet), the quick-match page of the co-op root, the
// extras page of LEADERBOARDS (the career statistics and the leaderboards)
// and the leaderboards page; the texts the link's, the lobby's and the
// quick match's popups print, the leaderboards' titles, the quick match's
// tuning, and the dialog page's buttons.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/chunk_builder.h"
#include "tools/menu_page_writer.h"
#include "tools/table_chunk_writer.h"

// The MULTIPLAYER page's name, which the main menu's item opens.
constexpr const char* kSampleConnectionPage = "frontend_connection";
// The quick-match page (its filters and SEARCH), by its id.
constexpr uint32_t kSampleQuickMatchPageId = 0xBC024757u;

std::vector<MenuPageSpec> SampleNetMenu_Pages();
// The dialog page's buttons follow the head box's style: YES and NO, NO
// alone or OK, each shown only while the box offers it and marked while
// focused; the back input answers NO, or OK where that is the only answer.
void SampleNetMenu_MessageBoxButtons(MenuPageSpec* page);
// "Text\Network\Network_en.ovx": the "Network" table, the link's states
// and failures ("Netlink_0x%03x" and "Netlink_0x%03x_DAZ") and the quick
// match's and the lobby's popup texts.
std::vector<uint8_t> SampleNetMenu_NetworkTextFile();
// The "Menu" texts of the quick match (its filters' "any" and its
// question when a search found nothing) and the leaderboards' titles.
std::vector<TextWriterEntry> SampleNetMenu_MenuTextEntries();
// The quick match's tuning ("Matchmaking" in the tuning group), which the
// front end reads once the link is up: short waits, so a search that finds
// nothing asks again within seconds.
void SampleNetMenu_CommonBlueprints(ChunkBuilder& b);
