// The answers of the HUD's data commands: what each "hud" page element's
// script gets back as its text, or as the true or false a visibility test
// reads. The commands' registration (hud/core/hud_commands.cpp) hands every
// run here with its parsed argument; the answer is printed as one console
// line.
//
//   HudCallback_Run(u"Qel.HUD.RemainingAmmo", kHudCommandUInt, 0, true, false);
#pragma once
#include <cstdint>

enum HudCommandKind : uint32_t { kHudCommandNone = 0, kHudCommandUInt = 1, kHudCommandInt = 2 };

// Runs one command's answer under the argument rules: uint commands answer
// only with an argument and without help (the two shot-score strings with
// or without one), the three objective-list int commands whenever an
// argument is present; the others answer unless help was asked. Returns the
// command's result.
bool HudCallback_Run(const char16_t* name, uint32_t kind, int64_t argument, bool hasArgument, bool help);

// The formatted values (each writes at most `size` characters, terminated).
// The reserve: "inf" from 10000 on, else three digits.
void HudText_Reserve(int32_t reserve, char16_t* out, uint32_t size);
// "mm:ss" of whole seconds.
void HudText_Clock(int32_t minutes, int32_t seconds, char16_t* out, uint32_t size);

// The death-match clock: seconds left of a limit of `limitMinutes` (0: no
// limit, nothing shown) from a recorded start (`hasStart`), clamped to the
// limit; `runningOut` is set below the threshold.
bool HudMatch_TimeLeft(float limitMinutes, bool hasStart, float start, float now, float threshold,
                       float* secondsLeft, bool* runningOut);
// The sudden-death seconds shown: whole seconds to the end, 0..59.
int32_t HudMatch_SuddenDeathSeconds(float end, float now);
// The one-flag timers: seconds of the hold left (hold limit minus whole
// seconds held) and of the dropped flag's return.
int32_t HudFlag_HoldLeft(int32_t holdLimit, float pickedUp, float now);
int32_t HudFlag_ReturnLeft(int32_t returnLimit, float dropped, float now);

// The match state the timers and the sudden-death texts read: the match
// start of the game flow (none before play), sudden death and the leading
// team of the multiplayer rules (team 4: none).
struct HudMatchClock {
  bool hasStart = false;
  float start = 0;
  float suddenDeathEnd = 0;
  bool suddenDeath = false;
  uint32_t winningTeam = 4;
};
HudMatchClock HudMatch_Clock();

// The shot-score record the shot-score display fills: the victim, killer
// and tagger of the current record, its score, and the score of the
// killer's shot at the local player.
struct HudShotScoreRecord {
  uint32_t victimId = 999, killerId = 999, taggerId = 999;
  float score = 0, killerScore = 0;
};
HudShotScoreRecord& HudShotScore_Record();

// "Qel.HUD.RenderSuddenDeathText": without a winning team (4) its text
// (31 characters at most), else the leader format with the team's name (32
// characters at most); "MISSING TEXT" for a missing text. The colour is
// the no-leader one, or ours or theirs by the local team.
void HudSuddenDeath_Text(uint32_t winningTeam, uint32_t localTeam, const char16_t* noLeader, const char16_t* leaderFormat,
                         const char16_t* teamName, char16_t* out, uint32_t size, uint32_t* colour);

// The weapon images of the selection wheel ("Qel.HUD.RenderWeaponInSlot"):
// the picture key of a weapon's blueprint, and the image of an empty
// pistol place and of the other empty places.
constexpr uint32_t kHudWeaponImageKey = 0x602B7D68u;
constexpr uint32_t kHudEmptyPistolImage = 0x854A3C1Bu;
constexpr uint32_t kHudEmptyWeaponImage = 0xF7A4D9DBu;

// The colours of the sudden-death text (ARGB).
constexpr uint32_t kHudSuddenDeathNoLeader = 0xFFDBBA91u;
constexpr uint32_t kHudSuddenDeathOurTeam = 0xFFA0BDFFu;
constexpr uint32_t kHudSuddenDeathTheirTeam = 0xFFD23C00u;
