// Tagging: the player tags and untags enemies and vehicles; a tagged
// target carries a world marker for the tag lifetime, the information
// panel reveals its rows while the player looks at it, co-op players ping
// spots, and tags travel to the other machines as message 32878.
//
//   TaggingManager m;
//   Tagging_Create(&m, localPlayerId);        // the local player's record
//   Tagging_TagEntityById(&m, 6000, localPlayerId, false, true);
//   Tagging_Update(&m, dt);                   // every frame
//   Tagging_Reset(&m);                        // before the record goes
//
// Main thread.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct AttribSet;

class GameEntityBody;
struct HudMarker;
struct NetMessage;

struct TaggingManager {
  uint32_t aimTarget = 999;
  uint32_t lookedAt = 999, previousLookedAt = 999;
  float revealTime = 1.0f;
  float tagLifetime = 5.0f;
  int32_t autoTagCap = 5;
  float tagWindow = 10.0f;
  float revealAllTime = 120.0f;
  // The settings record the manager read (null: the defaults).
  const AttribSet* settings = nullptr;
  bool inputLatch = false;
};

// The panel and reveal state of the one manager.
struct TaggingState {
  uint32_t localPlayerId = 999;
  int32_t rowsRevealed = 0;
  float lookTimer = 0.0f, lookCooldown = 0.0f;
  float revealAllCountdown = 0.0f;
  bool revealAllDue = false, revealAllDone = false;
  bool rowShown[6] = {};
  bool lookingAtTag = false, isTagging = false;
  float tagTimer = 0.0f;
  // "Qel.HUD.Tagging.Trace": pings placed, received, replaced and ended
  // are printed.
  bool trace = false;
};
TaggingState& Tagging_State();
// The published manager (null before Tagging_Create and after Reset).
TaggingManager* Tagging_Manager();

void Tagging_Create(TaggingManager* manager, uint32_t localPlayerId);
// The settings record of the current game ("Tagging" blueprint: the
// adversarial record in adversarial games), null without one.
const AttribSet* Tagging_SettingsRecord();
// Reads the manager's settings from its record; a missing record or
// attribute keeps the default.
void Tagging_LoadSettings(TaggingManager* manager);
void Tagging_Reset(TaggingManager* manager);
void Tagging_Update(TaggingManager* manager, float dt);

// The marker made (null: none made: a body with a marker, no body, or a
// class that takes none).
HudMarker* Tagging_TagEntityById(TaggingManager* manager, uint32_t entityId, uint32_t ownerId, bool remote, bool keep);
void Tagging_Untag(uint32_t entityId);
void Tagging_UntagAll();
void Tagging_UntagOwnedBy(uint32_t playerId);
HudMarker* Tagging_PlacePing(const Vec3& position, const Vec3& normal, uint32_t kind);
HudMarker* Tagging_OnRemotePing(const Vec3& position, const Vec3& normal);
void Tagging_DrawAll();

// The tag action's value this frame (action 33 of the player controller,
// 0 while blocked): once per press the aim target is tagged, or untagged
// when the player's own tag is on it.
void Tagging_ApplyTagAction(TaggingManager* manager, float value);
void Tagging_HandleInput(TaggingManager* manager);

// The optics' aim: the body under the binoculars' ray becomes the aim
// target (999: none), with the tag or untag prompt offered for it.
void Tagging_UpdateAimTarget(TaggingManager* manager);
// What the optics find this frame in place of the ray (tests): the aim
// target's id, 999 for none; null restores the binoculars' ray.
void Tagging_SetAimSource(uint32_t (*aim)());
// The prompt for the aim target: the once-only tutorial 3, else action 3
// (tag) or 81 (untag: never in adversarial games); nothing for an
// automatic tag.
void Tagging_OfferAimPrompt(TaggingManager* manager);
// A living, running character (not downed) or one of the four vehicle
// classes with health left.
bool Tagging_IsTaggableBody(GameEntityBody* body);
// The point a marker or the aim indicator stands on: a character's marker
// point (0 when downed), a vehicle's position, else (0, 0, 0).
Vec3 Tagging_GetTargetPoint(GameEntityBody* body);
// The ray to a taggable body (its id becomes the aim target) and the ping
// ray to any surface (the hit point and the unit normal, a zero normal
// kept); false without a hit.
bool Tagging_TraceTarget(const Vec3& origin, const Vec3& direction, TaggingManager* manager);
bool Tagging_TracePing(const Vec3& origin, const Vec3& direction, Vec3* position, Vec3* normal);
// Raised while the tagging ray runs.
bool Tagging_ProbeActive();
// The aim indicator (slot 67 of page 7) above an untagged aim target.
void Tagging_DrawAimIndicator(TaggingManager* manager);

// The looked-at panel's next row: row 5 first, then random hidden rows.
void Tagging_RevealNextRow();
void Tagging_ClearPanel();

// The tag of a body for the weapon code: its automatic-tag flag (1: an
// automatic tag) and the player who tagged it; false without a marker.
bool Tagging_FindTag(uint32_t entityId, uint8_t* automatic, uint32_t* taggerId);
// How long ago the body's marker was made (game time); false without one.
bool Tagging_MarkerAge(uint32_t entityId, float* age);

// ---- the tag message
struct TagMessage {
  uint32_t entity = 999, tagger = 999;
  Vec3 position{0, 0, 0}, normal{0, 0, 0};
  uint32_t flags = 0;
};
void TagMessage_Write(const TagMessage& message, uint8_t out[36]);
// False for a payload shorter than 36 bytes.
bool TagMessage_Read(const uint8_t* payload, uint32_t size, TagMessage* out);
// Whether a message read from machine `sender` may be applied here: the
// host takes a tagger of the sending machine or its own server's relay
// (sender kNetMachineLocal), a client only the host's; a
// ping needs a finite position and normal; entity 999 only with the ping
// bit. `sameMachine` answers whether a player plays on a machine (null:
// the machine's own player id).
struct TagAcceptance {
  bool host = true;
  uint32_t hostPlayerId = 0;
  bool (*sameMachine)(uint32_t playerId, uint32_t machine) = nullptr;
};
bool TagMessage_Accepts(const TagMessage& message, uint32_t sender, const TagAcceptance& rules);
// Applies a received message 32878 (tag, untag or ping); false, with a
// console line, when it is dropped.
bool Tagging_OnMessage(const uint8_t* payload, uint32_t size, uint32_t sender, const TagAcceptance& rules);

void Tagging_SendTagMessage(uint32_t entityId, bool tag);
void Tagging_SendPingMessage(const Vec3& position, const Vec3& normal);

// The console variables, "Qel.HUD.Tagging.PopulateTagInfo" and the test
// hook "Corvane.Test.TagCharacter".
void Tagging_RegisterVariables();
// The frame step of the local player's manager (from the HUD's update),
// made here once the local player is there until the player manager owns
// one.
void Tagging_FrameStep();
// Resets and frees the local player's manager (level teardown).
void Tagging_ReleaseHookManager();
