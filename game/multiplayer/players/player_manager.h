// The local player's manager in a network game: it follows the player's
// character, counts down the respawn delay after the character is down and
// asks the authority for a new one (message 32833), keeps the player's
// shock and the view fade it drives, and registers the "Player." names.
//
//   PlayerManager_Construct(&m, guid);       // play begins
//   PlayerManager_SetCharacter(&m, bodyId);  // the character changed
//   PlayerManager_Update(&m, world);         // every frame
//   PlayerManager_Destruct(&m);
//
// The countdown reads the world through PlayerWorldState so that it runs on
// any clock; the frame's driver fills it from the game.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

#include "game/player/manager/local_player_manager.h"

struct NetMessage;
struct LoadoutSelection;
struct Actor;
class PlayerManagerObject;
class PlayerCamera;
class EntityFollowCamera;

constexpr uint32_t kPlayerManagerNoCharacter = kEntityGuidNone;
constexpr uint16_t kPlayerMsgRespawnRequest = 32833;
constexpr uint16_t kPlayerMsgReady = 158;
constexpr uint16_t kPlayerMsgLoadout = 32879;

// The highest awareness the enemies have of the co-op players (players
// 1000 and 1001): 0 none, 1..3 the highest alert state among the enemies
// aware of one of them. The HUD's awareness reader takes the level.
struct PlayerAwareness {
  uint32_t level = 0;
  float spare = 0.0f;  // always 0
};
constexpr uint32_t kPlayerAwareOf1000 = 1u << 20;  // an enemy's flag word: aware of player 1000
constexpr uint32_t kPlayerAwareOf1001 = 1u << 21;  // ... of player 1001
constexpr uint32_t kPlayerAwarenessIgnored = 1u << 25;

// One runtime object as the awareness count reads it.
struct PlayerAwarenessObject {
  bool alive = false;       // its health is above 0
  uint32_t posture = 0;     // its posture code (3: down)
  uint32_t flags = 0;       // its flag word
  int32_t alertState = 0;   // 0..3
};

// The lower part is what the lower libraries read of the local player
// (LocalPlayerManager_Get() is the local manager): the player's controller,
// owned, and the body bound.
struct PlayerManager : LocalPlayerManager {
  uint32_t Guid = kPlayerManagerNoCharacter;
  uint8_t HasCharacter = 0;
  uint32_t CharacterId = kPlayerManagerNoCharacter;
  uint8_t RespawnRequested = 0;
  float RespawnTimer = 0.0f;
  float ShockLevel = 0.0f;
  float ShockTimer = 0.0f;
  float FadeValue = 1.0f;
  float FadeElapsed = 0.0f;
  float FadeDuration = 0.0f;
  float PausedTime = 0.0f;
  bool registered = false;
  // The manager's presence among the destination objects (the host's
  // broadcasts reach it there); null when it could not be made.
  PlayerManagerObject* destination = nullptr;
  // The follow camera (death and spectator camera), owned; null when it
  // could not be made.
  EntityFollowCamera* FollowCamera = nullptr;
  uint8_t Camera = 0;  // the last frame's choice (PlayerCameraChoice)
  // The enemies' highest awareness of the co-op players; owned, null when
  // it could not be made.
  PlayerAwareness* Awareness = nullptr;
};

// The camera that drives the view.
enum PlayerCameraChoice : uint8_t {
  kPlayerCameraNone = 0,
  kPlayerCameraDirector = 1,   // the bullet-camera director's shot
  kPlayerCameraFollow = 2,     // the follow camera: death or spectator camera
  kPlayerCameraCharacter = 3,  // the character's own camera
};
const char* PlayerCameraChoice_Name(uint8_t choice);

// What the choice reads of the game.
struct PlayerCameraWorld {
  bool shotRunning = false;    // the director plays a shot
  bool character = false;      // the character exists
  bool characterAlive = false; // its health is above 0
  bool deathFlag = false;      // the character died
  bool adversarial = false;
  bool followAllowed = false;  // the SpectatorCam or DeathCam setting
  bool respawnPending = false;
  bool flyCam = false, fixCam = false, cutscene = false, photoMode = false;
};
PlayerCameraChoice PlayerManager_ChooseCamera(const PlayerCameraWorld& w);
// The fly camera, the fixed camera, a cutscene or photo mode keeps the view.
bool PlayerManager_ViewLeftToOthers(const PlayerCameraWorld& w);
// One frame of the view: the default camera current (far 2000, near 0.1),
// the camera chosen and updated, and, unless others keep the view, copied
// into the view camera. `body` is the character the player controls (null
// without one).
void PlayerManager_UpdateCamera(PlayerManager* m, Actor* body);
// The follow camera made a default player camera of character id: mode 3,
// 5 m away, following nobody yet.
void PlayerManager_ResetFollowCamera(EntityFollowCamera* camera, uint32_t id);
// "Player.FlyCam" switches the fly camera on and off (once per change).
void PlayerManager_ApplyFlyCam();
// The view camera takes the camera (ViewDriver_CopyCamera) over the whole
// screen.
void PlayerManager_CopyView(PlayerCamera* camera);
// The local character died: the follow camera takes the source camera's
// place and watches the target (the killer).
void PlayerManager_StartFollowCamera(PlayerManager* m, const PlayerCamera* source, uint32_t target);

// What one frame of the manager reads of the game.
struct PlayerWorldState {
  bool playStarted = false;     // the start time of play is set
  bool characterUp = false;     // exists, not down, health above 0
  bool matchEnded = false;
  bool adversarial = false;
  bool respawnAllowed = true;   // the player's record allows respawning
  bool buttonPressed = false;   // a press that asks for the respawn
  bool forceRespawn = false;    // the match setting
  bool poolExists = true;       // messages can be sent
  bool paused = false;
  int32_t respawnTimeSecs = 5;  // the match setting
  float realDelta = 0.0f;       // real seconds of this frame
  float scaledDelta = 0.0f;     // game seconds of this frame
  // The one-flag game (type 12): the game time the HUD's last defence
  // notice carried (-1: none), the flag's respawn time and the game time.
  bool oneFlagGame = false;
  float oneFlagNoticeTime = -1.0f;
  float flagRespawnTime = 5.0f;
  float gameTime = 0.0f;
};

// The three display variables the HUD reads.
struct PlayerRespawnDisplay {
  bool displayMessage = false;  // "Corvane.Player.DisplayRespawnMessage"
  bool displayTimer = false;    // "Corvane.Player.DisplayRespawnTimer"
  int32_t timer = 0;            // "Corvane.Player.RespawnTimer"
};
PlayerRespawnDisplay& PlayerManager_Display();

// Sends the respawn request; answers whether a message went. The default
// routes 32833 {1, force} to the authority; tests replace it (null puts the
// default back).
using PlayerRespawnSender = bool (*)(const PlayerManager* manager, bool force, bool reliable);
void PlayerManager_SetRespawnSender(PlayerRespawnSender sender);

void PlayerManager_Construct(PlayerManager* m, uint32_t guid, int32_t respawnTimeSecs);
void PlayerManager_Destruct(PlayerManager* m);
void PlayerManager_ResetForLevel(PlayerManager* m, int32_t respawnTimeSecs);
void PlayerManager_SetCharacter(PlayerManager* m, uint32_t characterId);
// The per-frame step: nothing without a character or before play starts.
void PlayerManager_Update(PlayerManager* m, const PlayerWorldState& w);
// The respawn part of the step.
void PlayerManager_RespawnStep(PlayerManager* m, const PlayerWorldState& w);
// The one-flag game's part: while a defended flag is away, the respawn
// display counts down the seconds until it is set out again.
void PlayerManager_FlagReturnStep(const PlayerWorldState& w);
bool PlayerManager_RequestRespawn(PlayerManager* m, bool force, bool reliable);
// "Player.RequestRespawn": only once the countdown has run out and no
// request is pending.
bool PlayerManager_RequestRespawnNow(PlayerManager* m, const PlayerWorldState& w);
void PlayerManager_AddShock(PlayerManager* m, float strength);
// The awareness level for the co-op players that are up (1000, 1001): the
// highest alert state 1..3 among the live, standing objects aware of an up
// player and not ignored; 0 when none.
uint32_t PlayerManager_AwarenessLevel(const bool playerUp[2], const PlayerAwarenessObject* objects, size_t count);
// The record's step of the frame, from the players' records and the bodies.
void PlayerManager_UpdateAwareness(PlayerManager* m);

// A message that reached the manager as a destination object: the host's
// broadcasts and messages to its GUID. Only the host (or this machine) is
// heard; every payload is read by its length. False: not taken.
bool PlayerManager_HandleMessage(PlayerManager* m, NetMessage* message);
// The ready report (system message 158 {GUID, 0 at offset 5}) to the host.
bool PlayerManager_SendReady(PlayerManager* m);
// Installs the network game's owner query that answers a player's machine
// for his characters (from the first step of a network level on, before
// his machine's first report of his soldier arrives).
void PlayerManager_InstallOwnerQuery();
// The loadout stream of message 32879, written from the loadout page's
// selection (null: nothing chosen; every list empty): the GUID, six choice
// words (loadout id, rifle, pistol, second weapon, two names), the count of
// chosen items, the free capacity, the chosen items' ids and counts, the
// spawn flag and four peer words. Answers the bytes written (0 when `out`
// is too small).
uint32_t PlayerManager_WriteLoadout(const PlayerManager* m, const LoadoutSelection* selection, bool spawnFlag,
                                    uint8_t* out, uint32_t capacity);
bool PlayerManager_SendLoadout(PlayerManager* m, bool spawnFlag);

// The shock decay and the fade of one frame (game seconds).
void PlayerManager_ShockStep(PlayerManager* m, float scaledDelta);

// The registry of managers by GUID; a second live manager of a GUID is
// refused.
void PlayerManagerRegistry_Init();
bool PlayerManagerRegistry_Insert(PlayerManager* m);
bool PlayerManagerRegistry_Remove(PlayerManager* m);
PlayerManager* PlayerManagerRegistry_Find(uint32_t guid);
void PlayerManagerRegistry_Clear();

// The process-wide local manager, made when a level's play begins on a
// machine with a local player (null outside a level). Made, it is the
// local player manager the lower libraries read, with the player's
// controller; it ends being that before it goes.
PlayerManager* PlayerManager_Local();
void PlayerManager_CreateLocal(uint32_t guid);
void PlayerManager_DestroyLocal();
// The game's frame: the manager's body binding (the body bound or let go),
// its camera, then it follows the local player's body.
void PlayerManager_FrameStep();
// Before the entity update (each frame): the HUD's prompts that no entity
// owns are retired, whoever still offers one raises it again this frame;
// the HUD's hit flag is lowered; then, with a character, once play has
// started and while the fly camera is off, the player's controller steps.
void PlayerManager_PreUpdate(PlayerManager* m);
// The manager's draw step: with a character, the HUD's bullet-drop marker,
// damage-direction indicators and awareness model.
void PlayerManager_Draw(PlayerManager* m);

// The "Player." commands and variables (once).
void PlayerManager_RegisterCommands();
bool PlayerManager_FlyCam();
bool PlayerManager_FixCam();
