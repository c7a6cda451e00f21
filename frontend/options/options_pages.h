// The options menu's root page (its version texts and the save of anything
// left changed) and the editing pattern every options
// sub-page shares: a working copy of one block of the profile, compared
// with the profile on back, a Yes/No question whether to save, and a save,
// an unsaved keep or a restore by answer.
//
//   OptionsMenu_Register();   // the root's and the sub-pages' commands
//
// Main thread only.
#pragma once
#include <cstdint>


constexpr uint32_t kOptionsSaveQuestion = 0x101F9BD4u;
constexpr uint32_t kOptionsDefaultsQuestion = 0x577CBEC8u;
constexpr uint32_t kOptionsBoxPage = 0x9B39AC64u;
constexpr uint32_t kOptionsBoxButton = 0x0F5C4B70u;
constexpr uint32_t kOptionsRedefineCapturePage = 0xF7E45575u;

// The build texts the root page shows.
constexpr const char* kOptionsVersionText = "12 (Sep  2 2019 13:10:29)";
constexpr const char* kOptionsRevisionText = "2797";
constexpr const char* kOptionsChangeText = "85690";

// ---- the shared pattern
// Asks a Yes/No question with the options pages' box settings; for the
// save question the box's Yes button takes the focus. False when the box
// could not be queued.
bool OptionsPage_Ask(uint32_t question, void (*yes)(), void (*no)());
// Moves the keyboard focus to the box page's button 0x0F5C4B70 when that
// widget is a button.
void OptionsPage_FocusBoxButton();
// The sub-pages' back: unchanged leaves at once; changed asks the save
// question, Yes running yes (the page's commit, the save, then leave) and
// No running no (null: leave).
void OptionsPage_BackWithPrompt(bool changed, void (*leave)(), void (*yes)(), void (*no)());
// Goes back from the sub-page; a 3D page also runs "display-options".
void OptionsPage_GoBack(uint32_t pageId, bool threeD);
// Queues the profile save and clears the profile's changed flag.
void OptionsPage_QueueSave();

void OptionsPage_Register();
void OptionsPages_UnregisterConsole();
// Everything the options pages register (the front end's start-up).
void OptionsMenu_Register();
