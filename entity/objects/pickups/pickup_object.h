// PickupObject: the in-world part of an item a character can take (entity
// class 92). It keeps the pickup's state word (bit 0 = taken), shows or
// hides its visual by that state, plays the idle, taken and respawn effects
// its definition names, creates the definition's child objects at start and
// belongs to the pickup set, over which the pickup tree (pickup_tree.h) is
// kept. The engine makes no pickups itself: the game's class derives.
//
//   class Medkit : public PickupObject {
//    public:
//     Medkit(EntityGuid id) : EntityCore(kPickupObjectClassId, id), GameObject(id), PickupObject(id) {}
//     bool AcceptsChildEntry(uint32_t index) override { return index < 2; }
//   };
//   PickupObject_SetState(medkit, medkit->state | kPickupStateTaken);
#pragma once
#include <cstdint>

#include "entity/objects/game_object.h"
#include "entity/objects/pickups/pickup_body_part.h"
#include "entity/objects/pickups/pickup_defs.h"

class ChunkReader;
struct EntitySet;
struct IdList;

constexpr uint32_t kPickupStateTaken = 0x1u;

// Definition attributes.
constexpr uint32_t kPickupAttrTakenEffect = 0x62358047u;
constexpr uint32_t kPickupAttrIdleEffect = 0xD180E532u;
constexpr uint32_t kPickupAttrRespawnEffect = 0x485710BDu;
constexpr uint32_t kPickupAttrChildBlueprint = 0xB14A15CFu;
constexpr uint32_t kPickupAttrChildList = 0x8AF75923u;

// The visual's id lists: shown ("on") and hidden ("Hidden").
constexpr uint32_t kPickupIdShown = 0x00000DDFu;
constexpr uint32_t kPickupIdHidden = 0xB76E9DAAu;

// The state, visual and effects are the pickup body part's
// (pickup_body_part.h).
class PickupObject : public virtual GameObject, public PickupBodyPart {
 public:
  // The most-derived class builds the core and the game object first.
  explicit PickupObject(EntityGuid guid);
  ~PickupObject() override;

  // The pickup's own operations.
  virtual void ReadState(ChunkReader* reader);
  virtual void ShowVisual();
  virtual void HideVisual();
  virtual void GetDefaultIdList(IdList* out);
  // Which entries of the definition's child list to create (default: all).
  virtual bool AcceptsChildEntry(uint32_t /*index*/) { return true; }

  PickupObject* AsPickupObject() override { return this; }
  void SubmitForRender() override;
  void RequestDestroy() override { RuntimeObject::RequestDestroy(); }
  void OnDestroyNotice() override { GameObject_OnDestroyNotice(this); }
  // The game class handles the messages.
  bool HandleMessage(NetMessage* /*message*/) override { return false; }
  void Update() override;
  bool GetPosition(float* outXyz) override { return PlacedObject::GetPosition(outXyz); }
  void ApplyBlueprint(const AttribSet* blueprint) override;
  void EnableUpdates() override { GameObject_EnableUpdates(this); }
  void DisableUpdates() override { PlacedObject_DisableUpdates(this); }
  void Start() override;

};

// The pickup set (16 buckets, unique by GUID; runtime kind).
EntitySet* EntitySets_Pickups();

void PickupObject_Construct(PickupObject* object);
void PickupObject_Destruct(PickupObject* object);
void PickupObject_SetState(PickupObject* object, uint32_t newState);
// Spawns the effect named by a definition attribute at the pickup; the
// effect id, or 0 (no definition, no template, no effect).
uint32_t PickupObject_SpawnDefinitionEffect(PickupObject* object, uint32_t attributeHash);
void PickupObject_Update(PickupObject* object);
void PickupObject_Start(PickupObject* object);
// The pickup's definition (blueprint key, entry), or null.
const AttribSet* PickupObject_Definition(const PickupObject* object);
