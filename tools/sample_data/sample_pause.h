// The sample's in-game pause page (in-game page 3) and its checkpoint
// question: RESUME, RESTART, CHECKPOINT, MAP, QUIT and OPTIONS on a dark
// panel, the focused one marked, the hints of the back input below.
#pragma once
#include <cstdint>
#include <vector>

struct MenuPageSpec;

// The panel (design units, 1280 x 720) and its colour (ARGB); the items'
// rows start at kSamplePauseFirstRow, kSamplePauseRowStep apart, in the
// order of kSamplePauseItems.
constexpr float kSamplePausePanel[4] = {340, 90, 940, 660};
constexpr uint32_t kSamplePausePanelColour = 0xFF101C38u;
constexpr float kSamplePauseFirstRow = 190, kSamplePauseRowStep = 70;
constexpr const char* kSamplePauseItems[6] = {"RESUME", "RESTART", "CHECKPOINT", "MAP", "QUIT", "OPTIONS"};
// The checkpoint question's page.
constexpr const char* kSamplePauseQuestionPage = "pause_checkpoint_question";

// The pause page and the question page.
std::vector<MenuPageSpec> SamplePause_Pages();
