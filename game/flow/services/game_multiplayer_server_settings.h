// The server settings bullets, firearms and the bullet camera read, and
// the match settings; the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerServerSettings {
 public:
  virtual ~GameMultiplayerServerSettings() = default;
  // ---- the server settings bullets read: drop (on by default), wind
  // strength (0 off, 1 to 3 levels, -1 the level's own: the default) and
  // trails (on by default).
  virtual bool ServerSettings_BulletDrop() { return true; }
  // The aiming aid switch (on by default), which the HUD's bullet-drop
  // marker needs.
  virtual bool ServerSettings_AimAssist() { return true; }
  virtual int32_t ServerSettings_WindStrength() { return -1; }
  virtual bool ServerSettings_BulletTrails() { return true; }
  // The session's tag-value display: the HUD labels the dropped tags of
  // the Tag Harvest types only while it is set (on by default).
  virtual bool ServerSettings_MultiTagDisplay() { return true; }
  // ---- the server setting `SingleBulletReload` the firearms read (the
  // null default: on in a single-player game).
  virtual bool ServerSettings_SingleBulletReload();
  // ---- the server setting `InfinitePistolAmmo` the firearms read: a
  // pistol's reserve never runs out (the null default: off).
  virtual bool ServerSettings_InfinitePistolAmmo() { return false; }
  // ---- the server settings a bullet's hits read: only headshots damage
  // characters, every rifle hit on a body kills, team-mates are enemies
  // too (the null default: all off).
  virtual bool ServerSettings_HeadShotsOnly() { return false; }
  // The spotting option: a client marks the enemy players it aims at
  // through a scope (null: off).
  virtual bool ServerSettings_Spotting() { return false; }
  // The tagging switch ("Corvane.Settings.Tagging"): while it is off the
  // tagging neither steps nor tags, and no ping is placed (null: on).
  virtual bool ServerSettings_Tagging() { return true; }
  virtual bool ServerSettings_OneShotKills() { return false; }
  virtual bool ServerSettings_FriendlyFire() { return false; }
  // ---- a player's shot that qualifies for the bullet camera: the server
  // setting `BulletCam` (on by default), the ramp of the local manager's
  // bullet-camera score (1 once it has run its length), whether its count
  // of bullet cameras is below its limit, and the start: the rule set of
  // the key found in "BulletCam", the time scale 1.0, the camera settings
  // of the source body's player camera copied into the director and the
  // director's shot started without a record. The null default has no
  // manager's rules and starts the shot at once through the camera service.
  virtual bool ServerSettings_BulletCam() { return true; }
  // The match settings' attribute set (null none) and whether game type
  // 1's end-phase timer has run out (the null default has no end phase).
  virtual const AttribSet* MatchSettings() { return nullptr; }
};

GameMultiplayerServerSettings* GameMultiplayerServerSettings_Get();
void GameMultiplayerServerSettings_Install(GameMultiplayerServerSettings* service);
