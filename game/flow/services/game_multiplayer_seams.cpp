// The null defaults of the multiplayer rules' seams and the installed pointers.
#include "game/flow/services/game_multiplayer_answers.h"

namespace {
// Holds the one process-wide table through which the game reaches the multiplayer rules, split
// into separate seams. Each seam pairs a default object with a pointer that starts at that
// default. The Get functions return the pointer and the Install functions replace it, with null
// meaning the seam's own default, so callers can use the result without a null test. One combined
// installer points the whole table at a single object. Installed objects are borrowed: nothing
// here deletes them, so whoever installs one must keep it alive until it is replaced.
struct GameMultiplayerSeams {
  GameMultiplayerMatch defaultGameMultiplayerMatch;
  // The pointer refers to a sibling member of the same struct, so a copied struct would still
  // point at the defaults of the instance it was copied from. Keep to the single global instance.
  GameMultiplayerMatch* gameMultiplayerMatch = &defaultGameMultiplayerMatch;
  GameMultiplayerSocial defaultGameMultiplayerSocial;
  GameMultiplayerSocial* gameMultiplayerSocial = &defaultGameMultiplayerSocial;
  GameMultiplayerSetup defaultGameMultiplayerSetup;
  GameMultiplayerSetup* gameMultiplayerSetup = &defaultGameMultiplayerSetup;
  GameMultiplayerStats defaultGameMultiplayerStats;
  GameMultiplayerStats* gameMultiplayerStats = &defaultGameMultiplayerStats;
  GameMultiplayerDifficulty defaultGameMultiplayerDifficulty;
  GameMultiplayerDifficulty* gameMultiplayerDifficulty = &defaultGameMultiplayerDifficulty;
  GameMultiplayerPlayerManagers defaultGameMultiplayerPlayerManagers;
  GameMultiplayerPlayerManagers* gameMultiplayerPlayerManagers = &defaultGameMultiplayerPlayerManagers;
  GameMultiplayerFlags defaultGameMultiplayerFlags;
  GameMultiplayerFlags* gameMultiplayerFlags = &defaultGameMultiplayerFlags;
  GameMultiplayerScores defaultGameMultiplayerScores;
  GameMultiplayerScores* gameMultiplayerScores = &defaultGameMultiplayerScores;
  GameMultiplayerServerSettings defaultGameMultiplayerServerSettings;
  GameMultiplayerServerSettings* gameMultiplayerServerSettings = &defaultGameMultiplayerServerSettings;
  GameMultiplayerGameSettings defaultGameMultiplayerGameSettings;
  GameMultiplayerGameSettings* gameMultiplayerGameSettings = &defaultGameMultiplayerGameSettings;
  GameMultiplayerBulletCam defaultGameMultiplayerBulletCam;
  GameMultiplayerBulletCam* gameMultiplayerBulletCam = &defaultGameMultiplayerBulletCam;
  GameMultiplayerTeams defaultGameMultiplayerTeams;
  GameMultiplayerTeams* gameMultiplayerTeams = &defaultGameMultiplayerTeams;
  GameMultiplayerBodies defaultGameMultiplayerBodies;
  GameMultiplayerBodies* gameMultiplayerBodies = &defaultGameMultiplayerBodies;
  GameMultiplayerOutcome defaultGameMultiplayerOutcome;
  GameMultiplayerOutcome* gameMultiplayerOutcome = &defaultGameMultiplayerOutcome;
};
// Plain shared state without a lock: an Install that runs while another thread calls Get on the
// same seam is a data race.
GameMultiplayerSeams g_gameMultiplayerSeams;
}  // namespace

// Fetch the pointer again after an Install; a caller that kept the earlier result goes on talking
// to the replaced object. The match default keeps no state: after MP_Start, its MP_Started still
// answers false.
GameMultiplayerMatch* GameMultiplayerMatch_Get() { return g_gameMultiplayerSeams.gameMultiplayerMatch; }
void GameMultiplayerMatch_Install(GameMultiplayerMatch* service) {
  // The previous service is dropped without being told or destroyed, and installing the same
  // object twice changes nothing.
  g_gameMultiplayerSeams.gameMultiplayerMatch = service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerMatch;
}
GameMultiplayerSocial* GameMultiplayerSocial_Get() { return g_gameMultiplayerSeams.gameMultiplayerSocial; }
void GameMultiplayerSocial_Install(GameMultiplayerSocial* service) {
  g_gameMultiplayerSeams.gameMultiplayerSocial =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerSocial;
}
GameMultiplayerSetup* GameMultiplayerSetup_Get() { return g_gameMultiplayerSeams.gameMultiplayerSetup; }
void GameMultiplayerSetup_Install(GameMultiplayerSetup* service) {
  g_gameMultiplayerSeams.gameMultiplayerSetup = service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerSetup;
}
GameMultiplayerStats* GameMultiplayerStats_Get() { return g_gameMultiplayerSeams.gameMultiplayerStats; }
void GameMultiplayerStats_Install(GameMultiplayerStats* service) {
  g_gameMultiplayerSeams.gameMultiplayerStats = service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerStats;
}
// The default's blueprint getters answer null, so the seam pointer needs no test but the
// blueprints it returns do.
GameMultiplayerDifficulty* GameMultiplayerDifficulty_Get() { return g_gameMultiplayerSeams.gameMultiplayerDifficulty; }
void GameMultiplayerDifficulty_Install(GameMultiplayerDifficulty* service) {
  g_gameMultiplayerSeams.gameMultiplayerDifficulty =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerDifficulty;
}
GameMultiplayerPlayerManagers* GameMultiplayerPlayerManagers_Get() {
  return g_gameMultiplayerSeams.gameMultiplayerPlayerManagers;
}
// Null here does not silence the seam: several of this default's methods, such as
// CreateLocalPlayerManager and PlayerManagers_Update, are defined with real bodies outside the
// class and run again once the default is back.
void GameMultiplayerPlayerManagers_Install(GameMultiplayerPlayerManagers* service) {
  g_gameMultiplayerSeams.gameMultiplayerPlayerManagers =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerPlayerManagers;
}
// With the default installed, Flag_BasePosition answers false and leaves the position unwritten,
// so test the result before reading it.
GameMultiplayerFlags* GameMultiplayerFlags_Get() { return g_gameMultiplayerSeams.gameMultiplayerFlags; }
void GameMultiplayerFlags_Install(GameMultiplayerFlags* service) {
  g_gameMultiplayerSeams.gameMultiplayerFlags = service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerFlags;
}
// The default forgets what it is given: a ScoreRecord_Put followed by ScoreRecord_Get for the same
// player still answers false.
GameMultiplayerScores* GameMultiplayerScores_Get() { return g_gameMultiplayerSeams.gameMultiplayerScores; }
void GameMultiplayerScores_Install(GameMultiplayerScores* service) {
  g_gameMultiplayerSeams.gameMultiplayerScores =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerScores;
}
GameMultiplayerServerSettings* GameMultiplayerServerSettings_Get() {
  return g_gameMultiplayerSeams.gameMultiplayerServerSettings;
}
void GameMultiplayerServerSettings_Install(GameMultiplayerServerSettings* service) {
  g_gameMultiplayerSeams.gameMultiplayerServerSettings =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerServerSettings;
}
// The default's answers are not uniformly off: GameSettings_LoadoutSwitch answers true, while
// GameSettings_PhotoModeAllowed answers false.
GameMultiplayerGameSettings* GameMultiplayerGameSettings_Get() {
  return g_gameMultiplayerSeams.gameMultiplayerGameSettings;
}
void GameMultiplayerGameSettings_Install(GameMultiplayerGameSettings* service) {
  g_gameMultiplayerSeams.gameMultiplayerGameSettings =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerGameSettings;
}
// The default lets every shot start the bullet camera, since PlayerManager_ShouldStartBulletCam
// answers true whatever the score.
GameMultiplayerBulletCam* GameMultiplayerBulletCam_Get() { return g_gameMultiplayerSeams.gameMultiplayerBulletCam; }
void GameMultiplayerBulletCam_Install(GameMultiplayerBulletCam* service) {
  g_gameMultiplayerSeams.gameMultiplayerBulletCam =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerBulletCam;
}
GameMultiplayerTeams* GameMultiplayerTeams_Get() { return g_gameMultiplayerSeams.gameMultiplayerTeams; }
void GameMultiplayerTeams_Install(GameMultiplayerTeams* service) {
  g_gameMultiplayerSeams.gameMultiplayerTeams = service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerTeams;
}
GameMultiplayerBodies* GameMultiplayerBodies_Get() { return g_gameMultiplayerSeams.gameMultiplayerBodies; }
void GameMultiplayerBodies_Install(GameMultiplayerBodies* service) {
  g_gameMultiplayerSeams.gameMultiplayerBodies =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerBodies;
}
// Setting code 7 on the default and reading it back gives 0, and its winning team is 4, meaning
// none.
GameMultiplayerOutcome* GameMultiplayerOutcome_Get() { return g_gameMultiplayerSeams.gameMultiplayerOutcome; }
void GameMultiplayerOutcome_Install(GameMultiplayerOutcome* service) {
  g_gameMultiplayerSeams.gameMultiplayerOutcome =
      service ? service : &g_gameMultiplayerSeams.defaultGameMultiplayerOutcome;
}

// Replaces any service installed into a single seam earlier, so a seam that needs its own object
// must be installed after this call.
void GameMultiplayerAnswers_Install(GameMultiplayerAnswers* service) {
  // Each call converts the pointer to a different base class, which may shift its address to that
  // base's part of the object. A null pointer stays null through the conversion, so null restores
  // the default in each seam.
  GameMultiplayerMatch_Install(service);
  GameMultiplayerSocial_Install(service);
  GameMultiplayerSetup_Install(service);
  GameMultiplayerStats_Install(service);
  GameMultiplayerDifficulty_Install(service);
  GameMultiplayerPlayerManagers_Install(service);
  GameMultiplayerFlags_Install(service);
  GameMultiplayerScores_Install(service);
  GameMultiplayerServerSettings_Install(service);
  GameMultiplayerGameSettings_Install(service);
  GameMultiplayerBulletCam_Install(service);
  GameMultiplayerTeams_Install(service);
  GameMultiplayerBodies_Install(service);
  // A new seam needs its own call in this list as well as a base in GameMultiplayerAnswers;
  // without the call it would stay on its default while the others switch.
  GameMultiplayerOutcome_Install(service);
}
