// Small services the player code and several other subsystems share: the
// game-kind tests, two posture-code tests, a weapon item's clip size, the
// constant turn offsets of the turret-turn test, the idle-animation player
// of a body, footprints, and the ghost image of the player's last known
// position.
//
//   if (Game_IsAdversarial()) ...
//   FootprintTable_Build();                 // level start (through GameCharactersLevelSteps)
//   FootprintState_ProbeFoot(&state, 0);    // on a foot-step event
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "entity/objects/services/object_model.h"

struct Actor;
struct HudMarker;
struct WeaponHolder;

bool Game_IsAdversarial();
bool Game_IsCoop();

// The posture codes of an actor (`Actor_GetPostureCode`): where it stands
// towards a cover. The two side edges are side 1 and side 2.
enum ActorPostureCode : uint32_t {
  kPostureFree = 0,               // free movement
  kPostureCoverSide1 = 1,         // standing at one side edge of a cover
  kPostureCoverSide2 = 2,         // standing at the other side edge
  kPostureRisingFromCover = 3,    // the cover emerge move's own code early in its animation
  kPostureEmergedOver = 4,        // emerged over the cover, moved by the cover driver
  kPostureEmergedFromSide2 = 5,   // emerged out of side posture 2
  kPostureEmergedFromSide1 = 6,   // emerged out of side posture 1
  kPostureLeavingCover = 7,       // the exit-cover move or a climb move runs
  kPostureClimbPastHalf = 8,      // a climb has passed half of its animation
  kPostureEnteringCover = 9,      // the enter-cover move runs
  kPostureInCoverNoSide = 11,     // in cover without a side
  kPostureHeadingToSide2 = 12,    // heading to the side of posture 2
  kPostureHeadingToSide1 = 13,    // heading to the side of posture 1
};

// Leaving a posture (the exit-cover move or a climb runs).
bool Actor_IsPosture7(const Actor* actor);
// Emerged from cover: over it or out of either side (codes 4 to 6).
bool Actor_IsPosture4To6(const Actor* actor);
// The posture tests of the cover moves and the context movement: at either
// side edge; at side 1 or heading there; at side 2 or heading there; emerged
// over the cover; entering cover.
bool Actor_IsPosture1Or2(const Actor* actor);
bool Actor_IsPosture1Or13(const Actor* actor);
bool Actor_IsPosture2Or12(const Actor* actor);
bool Actor_IsPosture4(const Actor* actor);
bool Actor_IsPosture9(const Actor* actor);

// The HUD world marker of an entity (the HUD's marker registry); null for
// none.
HudMarker* HudMarkerRegistry_Find(uint32_t entityId);

// Integer property 0x1DFDA195 (default 10) of the item's attribute set, else
// the item's stored clip size.
int32_t WeaponItem_GetClipSize(WeaponHolder* holder, uint32_t itemId);

// The three offsets {x, 0, z, 0} of the turret-turn test.
extern const Vec4 TurnOffsets[3];

// ---- idle animations ----------------------------------------------------------------------------

constexpr uint32_t kIdleLayerMask = 0x3400;
constexpr uint32_t kIdlePlayFlags = 0x1C00007;
constexpr uint32_t kIdleDefaultAnim = 0xC1FF0752u;

// The gesture component of a body: owned by its animation controller, made
// on first use, it plays the body's idle set once the body has stood idle
// long enough (0.5 s for an AI body, 3.0 s for any other), and restarts the
// wait whenever the model's animation layers change.
class IdleAnimPlayer {
 public:
  explicit IdleAnimPlayer(Actor* owner);
  virtual ~IdleAnimPlayer();
  virtual void Update(float dt);

  Actor* owner;
  AnimComponentBase* component = nullptr;  // owned, made on first use
  AnimLayerList snapshot;  // the layers last seen
  int32_t idleIndex = -1;
  float startTime = 0.0f;
  float idleTime = 0.0f;
};

// The per-frame step over what the body reports: whether it stands idle,
// its current layers and its idle set index (-1 none). Answers the idle
// index to play, -1 while waiting.
int32_t IdleAnimPlayer_Step(IdleAnimPlayer* player, bool idle, const AnimLayerList& layers, int32_t setIndex,
                            float dt);
void IdleAnimPlayer_Update(IdleAnimPlayer* player, float dt);
// How long the body's report must stay unchanged before an idle plays: 0.5 s
// for an AI body, 3.0 s for any other (also without an owner).
float IdleAnimPlayer_Wait(const IdleAnimPlayer* player);
// True while the idle animation plays: the wait has passed (a settled time
// equal to it counts), a component exists and its animation has not
// finished. No side effects. The look and aim blending of the body's
// animation controller centre while it holds.
bool IdleAnimComponent_IsPlaying(const IdleAnimPlayer* player);
void IdleAnimPlayer_CreateComponent(IdleAnimPlayer* player);
// The body's idle set index: the integer "IdleSet" of its own blueprint
// entry (the animation asset its idle plays), -1 without one.
int32_t IdleAnimPlayer_SetIndex(const IdleAnimPlayer* player);
// Plays the animation (0: the default idle) on the owner's model with the
// idle flags and layer mask, blending in and out over 0.2 s.
void IdleAnimPlayer_PlayAnim(IdleAnimPlayer* player, uint32_t animKey);
// The idle player of a body (made on first use by Gesture_Create).
IdleAnimPlayer* IdleAnimPlayer_Of(const Actor* actor);

// ---- footprints ---------------------------------------------------------------------------------

struct FootprintEntry {
  uint32_t setKey = 0;
  int32_t surfaceKey = 0;
  uint32_t decalKey = 0;        // other bodies
  uint32_t playerDecalKey = 0;  // the player
  uint8_t leaveFootprints = 0;  // the feet leave prints after this surface
  uint8_t takesPrints = 0;
  int32_t printsLeft = 0;
};

struct FootprintTable {
  FootprintEntry* entries = nullptr;  // owned
  uint32_t count = 0;
  bool built = false;
};

struct FootprintFoot {
  uint32_t entry = 0, previousEntry = 0;
  int32_t surface = 0, previousSurface = 0;
  int32_t printsToLeave = 0;
};

struct FootprintState {
  Actor* owner = nullptr;
  FootprintFoot feet[2];
};

constexpr float kFootprintDefaultRange = 40.0f;
constexpr int32_t kFootprintDefaultSurface = 0;

FootprintTable* Footprints_Table();
// Once per run, from the blueprint "footprints": one entry for each set
// with `surfaces` true.
void FootprintTable_Build();
void FootprintTable_Release();
// `footprintdistancethreshold` of its "Settings" set (40.0 until read).
void Footprints_LoadSettings();
float Footprints_Range();
// The switch that lets the player leave prints without a count.
void Footprints_SetGlobalSwitch(bool on);

// On a foot-step event of foot 0 or 1: bodies not player-controlled and
// farther than the range from the view camera only clear their records;
// otherwise a ray down from the foot finds the surface.
// The footprint state of a body (made on first use; bodies are few), and
// its release as the body goes.
FootprintState* FootprintState_Of(Actor* actor);
void FootprintState_Release(const Actor* actor);
void FootprintState_ProbeFoot(FootprintState* state, uint32_t foot);
void FootprintState_OnSurface(FootprintState* state, uint32_t foot, int32_t surfaceKey, const Vec3& point,
                              const Matrix3& orientation);
// Places one print; false when the decal set is absent or nothing placed.
bool Footprint_Place(uint32_t foot, uint32_t decalKey, const Vec3& point, const Matrix3& orientation);

// ---- ghost image --------------------------------------------------------------------------------

struct GhostImageLink {
  uint32_t entityId = 999;
  uint32_t playerId = 999;  // the player's Character the ghost stands for
  uint8_t visible = 0;
  Vec3 position{0, 0, 0};
  Matrix3 orientation = Matrix3_Identity();
};

void GhostImage_Create(GhostImageLink* link, uint32_t playerId);
void GhostImage_Update(GhostImageLink* link);
