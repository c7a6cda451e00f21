// Every seam of the multiplayer rules' answers as the scope found it, put back when the
// scope ends; the constructor installs one answers object (a test double)
// into all of them.
#pragma once
#include "game/flow/services/game_multiplayer_answers.h"

// Swaps one answers object into the multiplayer seams for the length of a scope. The fields read
// the current pointer of each seam as the object is built, the constructor body then installs the
// new object, and the destructor hands the saved pointers back. The guard holds raw pointers and
// deletes none of them, so the objects behind them must live at least until it ends.
class ScopedGameMultiplayerAnswers {
 public:
  // Field initializers run before this body, so the fields already hold the earlier pointers when
  // the install replaces them.
  explicit ScopedGameMultiplayerAnswers(GameMultiplayerAnswers* answers) { GameMultiplayerAnswers_Install(answers); }
  // A seam added to the answers needs both a field and a line here; without them the double would
  // stay installed after the scope.
  ~ScopedGameMultiplayerAnswers() {
    GameMultiplayerMatch_Install(gameMultiplayerMatch_);
    GameMultiplayerSocial_Install(gameMultiplayerSocial_);
    GameMultiplayerSetup_Install(gameMultiplayerSetup_);
    GameMultiplayerStats_Install(gameMultiplayerStats_);
    GameMultiplayerDifficulty_Install(gameMultiplayerDifficulty_);
    GameMultiplayerPlayerManagers_Install(gameMultiplayerPlayerManagers_);
    GameMultiplayerFlags_Install(gameMultiplayerFlags_);
    GameMultiplayerScores_Install(gameMultiplayerScores_);
    GameMultiplayerServerSettings_Install(gameMultiplayerServerSettings_);
    GameMultiplayerGameSettings_Install(gameMultiplayerGameSettings_);
    GameMultiplayerBulletCam_Install(gameMultiplayerBulletCam_);
    GameMultiplayerTeams_Install(gameMultiplayerTeams_);
    GameMultiplayerBodies_Install(gameMultiplayerBodies_);
    GameMultiplayerOutcome_Install(gameMultiplayerOutcome_);
  }
  // A copy would run the destructor a second time and could put old pointers back over a later
  // install.
  ScopedGameMultiplayerAnswers(const ScopedGameMultiplayerAnswers&) = delete;
  ScopedGameMultiplayerAnswers& operator=(const ScopedGameMultiplayerAnswers&) = delete;

 private:
  GameMultiplayerMatch* gameMultiplayerMatch_ = GameMultiplayerMatch_Get();
  GameMultiplayerSocial* gameMultiplayerSocial_ = GameMultiplayerSocial_Get();
  GameMultiplayerSetup* gameMultiplayerSetup_ = GameMultiplayerSetup_Get();
  GameMultiplayerStats* gameMultiplayerStats_ = GameMultiplayerStats_Get();
  GameMultiplayerDifficulty* gameMultiplayerDifficulty_ = GameMultiplayerDifficulty_Get();
  GameMultiplayerPlayerManagers* gameMultiplayerPlayerManagers_ = GameMultiplayerPlayerManagers_Get();
  GameMultiplayerFlags* gameMultiplayerFlags_ = GameMultiplayerFlags_Get();
  GameMultiplayerScores* gameMultiplayerScores_ = GameMultiplayerScores_Get();
  GameMultiplayerServerSettings* gameMultiplayerServerSettings_ = GameMultiplayerServerSettings_Get();
  GameMultiplayerGameSettings* gameMultiplayerGameSettings_ = GameMultiplayerGameSettings_Get();
  GameMultiplayerBulletCam* gameMultiplayerBulletCam_ = GameMultiplayerBulletCam_Get();
  GameMultiplayerTeams* gameMultiplayerTeams_ = GameMultiplayerTeams_Get();
  GameMultiplayerBodies* gameMultiplayerBodies_ = GameMultiplayerBodies_Get();
  GameMultiplayerOutcome* gameMultiplayerOutcome_ = GameMultiplayerOutcome_Get();
};
