// World markers: the HUD's marks on tagged characters and vehicles and on
// pinged spots. A marker follows its target, appears, stays shown, and
// disappears once its target is finished (dead, destroyed) or gone, and
// answers the rows of the tag information panel. Markers live in
// registries keyed by target id (a ping by its kind); the tagging manager
// creates, steps and deletes them.
//
//   HudMarker* m = new CharacterTagMarker(6000, owner, 5.0f);
//   if (!CharacterTagMarker_Register(m)) delete m;   // a duplicate id
//   HudMarker_Step(m, dt);                           // pending state, update
//   if (m->state == 3) delete m;                     // after the walk
//
// Main thread.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/math/vec.h"

struct MenuElement;

struct HudMarker {
 public:
  HudMarker(uint32_t entityId, uint32_t ownerId, float lifetime);
  // Leaves every registry it joined and clears the target's marker flag.
  virtual ~HudMarker();
  virtual void PrintInfoRow(int32_t row) = 0;
  virtual bool IsFinished() = 0;
  virtual uint32_t LabelSlot() const;
  virtual uint32_t EdgeSlot() const;
  virtual void EnterAppearing();
  virtual void EnterDisappearing();
  virtual void LeaveAppearing();
  virtual void Update(float dt);
  virtual void Draw();
  // The appearing state's drawing: Draw, then, on screen, the label
  // element placed as the marker's own.
  virtual void DrawAppearing();

  int32_t state = 3;
  int32_t requestedState = 0;
  uint32_t target;
  uint32_t owner;
  float lifetime;
  float stateTimer = 0.0f;
  float distance = 1.0e30f;
  uint8_t remote = 0;
  uint8_t onScreen = 0;
  Vec3 position{0, 0, 0};
  // Where the last Draw projected the position (pixels).
  float screenX = 0.0f, screenY = 0.0f;
  uint32_t classHash = 0;
  // The marker image of in-game page 7 (not owned: the page keeps it).
  MenuElement* element = nullptr;
  bool registered = false;
  // The game time the marker was made at.
  float createdAt = 0.0f;
  // The appear and disappear sounds of the tagging settings (0: none).
  uint32_t appearSound = 0, disappearSound = 0;
};

struct CharacterTagMarker : HudMarker {
 public:
  // The class is the one the character's blueprint names.
  CharacterTagMarker(uint32_t entityId, uint32_t ownerId, float lifetime);
  ~CharacterTagMarker() override;
  void PrintInfoRow(int32_t row) override;
  bool IsFinished() override;
  void Draw() override;
};

struct VehicleTagMarker : HudMarker {
 public:
  VehicleTagMarker(uint32_t entityId, uint32_t ownerId, float lifetime, uint16_t vehicleClass);
  ~VehicleTagMarker() override;
  void PrintInfoRow(int32_t row) override;
  bool IsFinished() override;
  uint32_t LabelSlot() const override;
  uint32_t EdgeSlot() const override;
  std::vector<int32_t> rows;
};

struct PingMarker : HudMarker {
 public:
  PingMarker(uint32_t kind, const Vec3& position, const Vec3& normal);
  ~PingMarker() override;
  void PrintInfoRow(int32_t) override {}
  bool IsFinished() override { return false; }
  uint32_t EdgeSlot() const override;
  void EnterAppearing() override {}
  void EnterDisappearing() override {}
  void LeaveAppearing() override {}
  void DrawAppearing() override { Draw(); }
  void Draw() override;
  void Update(float dt) override;
  Vec3 normal{0, 1, 0};
  // Whether the ping's world effect still runs, and its id (0: the
  // settings name no effect for the kind, and the ping lasts until
  // replaced).
  bool effectAlive = true;
  uint32_t effectId = 0;
};

// Adds a constructed marker to the marker registry and to its class's;
// false (the marker stays the caller's, who destroys it) when one is
// registered under the same id.
bool HudMarker_Register(HudMarker* marker);
bool CharacterTagMarker_Register(HudMarker* marker);
bool VehicleTagMarker_Register(HudMarker* marker);
bool PingMarker_Register(HudMarker* marker);

HudMarker* MarkerRegistry_Find(uint32_t entityId);
HudMarker* PingMarkerRegistry_Find(uint32_t kind);
uint32_t HudMarkerRegistry_Count();
uint32_t CharacterTagRegistry_Count();
// Every live marker, in registry order (a snapshot: safe to delete from).
std::vector<HudMarker*> HudMarkerRegistry_List();
// Calls `fn` for each marker inside a deferred-removal walk: a marker
// deleted inside the walk is purged at its end.
void HudMarkerRegistry_Walk(void (*fn)(HudMarker* marker, void* context), void* context);

// Applies a pending state: the old state's leave handler, the new one's
// enter handler.
void HudMarker_ApplyState(HudMarker* marker);
// One frame: the pending state, then the update of the state.
void HudMarker_Step(HudMarker* marker, float dt);
// The draw of the state.
void HudMarker_DrawState(HudMarker* marker);

// |length / speed| of an animation, 0 for speed 0.
float HudMarker_AnimLength(float length, float speed);

// What the markers read of the world (replaceable for tests; null fields
// fall back to the game's).
struct HudMarkerWorld {
  // The local player's position; false without one.
  bool (*playerPosition)(Vec3* out) = nullptr;
  // The appear (22) or disappear (21) animation's length of an element;
  // negative when the element has no such child animation.
  float (*eventLength)(MenuElement* element, uint32_t eventId) = nullptr;
  // Plays a sound event (a marker's appear and disappear sounds).
  void (*playSound)(uint32_t soundKey) = nullptr;
  // Starts a ping's effect (its id, 0 when none started) and answers
  // whether an effect still runs.
  uint32_t (*spawnEffect)(uint32_t effectKey, const Vec3& position, const Vec3& normal) = nullptr;
  bool (*effectRunning)(uint32_t effectId) = nullptr;
};
void HudMarker_SetWorld(const HudMarkerWorld* world);

// An edge arrow of size ew x eh for the projected point (x, y) outside the
// frame (left, top, right, bottom): its top-left corner on the frame's
// border, half of it inside, and its rotation.
struct HudMarkerEdge {
  float left = 0, top = 0, rotation = 0;
};
HudMarkerEdge HudMarker_PlaceEdge(const float frame[4], float ew, float eh, float x, float y);

// The distance factor of the marker drawn last ("Qel.HUD.Tagging.
// CurrentTagDistance"): distance × 0.02 clamped to 0..1.
float& HudMarker_CurrentTagDistance();
float HudMarker_DistanceFactor(float distance);
