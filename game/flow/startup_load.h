// Start-up loading, the frame function of top-level mode 0: the common
// sound, GUI and text files of the menu language, the legal screen, the
// shared resource files and the front end's own files load while the logo
// movie plays. Until the movie is over one call runs its own frame loop;
// afterwards one pass runs per frame.
//
//   Language_Select();                         // pre-initialisation
//   while (!StartupLoad_Update()) ...          // mode 0, once per frame
//   StartupLoad_Finish();                      // exit action of mode 0
#pragma once
#include <cstdint>

constexpr uint32_t kStartupContext = 0xAF3F29EB;
constexpr uint32_t kStartupTextureGroup = 1;
constexpr uint32_t kStartupLegalPage = 0x54D7E6FD;
constexpr int32_t kStartupLastState = 11;
constexpr float kStartupNavigationWait = 6.0f;

// The menu language from "-language" or the platform; language 6 ("am")
// when the chosen language has no menu text file. Registers
// "GUIMenu.CurrentLanguage".
void Language_Select();
int32_t Language_Current();

bool StartupLoad_Update();
void StartupLoad_Finish();
void IntroSequence_Update();

// Returns once the "Load legal screen" thread, when start-up has started
// it, has finished with the loading screen (state 4 once the intro is
// over, and shutdown before the loader and the resources go). Main thread.
void StartupLoad_WaitForLegalScreen();

// What start-up has reached (tests and the console).
int32_t StartupLoad_State();
bool StartupLoad_IntroDone();
bool StartupLoad_LoadingGuiShown();
int32_t StartupLoad_SharedSlot(bool patch);
// Start values (tests); waits for the legal-screen thread first.
void StartupLoad_Reset();
