// The items that place traps: TrapItem (weapon types 8 and 10), placed in
// one go in state 6 in front of the body, and TripMineItem (type 9), placed
// in two steps: the mine at an anchor (state 5, the wire begins as 6 is
// entered), then the wire stretched to a second point (6) and fixed (7).
// Both end in message 32877 to the owner, whose entity makes the placed
// trap; a cancel (request parameter 2) places nothing.
//
//   WeaponItem* i = WeaponItem_Create(trapId, itemSlot);       // a TrapItem
//   if (TrapItem_CanUse(TrapItem_Cast(i))) ...                  // placement passes
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"
#include "game/weapons/items/weapon_holder.h"

class ChildObjectTable;
class ModelInstance;
class TripMineWireStretch;

constexpr uint32_t kTrapItemTypeId = 0x54524150u;      // a TrapItem (or a trip mine)
constexpr uint32_t kTripMineItemTypeId = 0x5452504Du;  // a TripMineItem

class TrapItem : public WeaponItem {
 public:
  TrapItem(WeaponSlot* slot, uint32_t id);
  void ApplyBlueprint() override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  void UpdateOnEntity() override {}
  // Refused while TrapItem_CanUse refuses, then as PlainItem_CanSelect.
  bool CanAct(uint32_t a, uint32_t b) override;

  Vec3 placementPoint{0, 0, 0};
  Quat placementRotation{0, 0, 0, 1};
  uint32_t checkFrame = ~0u;
  bool checkResult = false;
  uint32_t placeFlags = 0;  // bit 0 model attached to the body, bit 1 weapon hidden
  uint32_t placeAnim = 0;      // the placing animation's handle on the body (0: none)
  uint32_t placeAnimName = 0;  // the animation it plays
  float storedA = 4.0f;  // 0x011180d1, kept with the item
  int32_t placementType = 0;
  float storedB = 2.0f;  // 0x3f5b2ee7, kept with the item
  float tolerance = 0.5f;
  uint32_t trapTypeId = kTrapItemTypeId;
};

class TripMineItem : public TrapItem {
 public:
  TripMineItem(WeaponSlot* slot, uint32_t id);
  ~TripMineItem() override;
  void ApplyBlueprint() override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  void UpdateOnBody() override;
  void UpdateOnEntity() override;
  // TripMineItem_CanUse; outside the wire's laying also PlainItem_CanSelect.
  bool CanAct(uint32_t a, uint32_t b) override;
  // The wire preview follows the body's drawing while the mine is busy.
  bool TakesBodySteps() override;
  void BodyStep() override;

  Vec3 anchorPoint{0, 0, 0};
  Quat anchorRotation{0, 0, 0, 1};
  uint32_t secondPartKey = 0;
  bool secondPartAttached = false;
  float minLength = 0.0f;
  float maxLength = 10.0f;
  float overLengthFactor = 1.05f;
  float overLengthTime = 2.0f;
  float overLengthTimer = 0.0f;
  // The preview of the wire being laid (owned; null while not shown): the
  // mine at the anchor, the wire from it, the end at the placement point,
  // and the controller that stretches the wire's last bone to the end.
  ModelInstance* anchorModel = nullptr;
  ModelInstance* wireModel = nullptr;
  ModelInstance* endModel = nullptr;
  TripMineWireStretch* wireStretch = nullptr;
};

inline TrapItem* TrapItem_Cast(WeaponItem* i) {
  return i && (i->typeId == kTrapItemTypeId || i->typeId == kTripMineItemTypeId) ? static_cast<TrapItem*>(i)
                                                                                  : nullptr;
}
inline TripMineItem* TripMineItem_Cast(WeaponItem* i) {
  return i && i->typeId == kTripMineItemTypeId ? static_cast<TripMineItem*>(i) : nullptr;
}

// The placing animation of a state on the body (the trap's state 6, the
// trip mine's 5, 6 and 7; other states play nothing) with its table's play
// flags, sort key and fade-in; whether it plays, and the events it reached
// (every bit when none plays).
void TrapItem_PlayStateAnim(TrapItem* item, uint32_t state);
bool TrapItem_IsAnimPlaying(const TrapItem* item);
uint32_t TrapItem_AnimEvents(const TrapItem* item);
// The items' questions of their owner. Traps: not placing (false only while
// placing, state 6 with request phase 6), whether an argument may interrupt
// (unless it is 1), the use mode (3 while idle, else 0) and whether it is
// throwing (always). The trip mine: the use mode (1 while laying the wire,
// 3 idle, else 0), its second use mode (4 idle, else 0), throwing unless in
// state 6, and the aim value (4.0 while the wire being laid cannot be laid,
// else 0; a trap answers 0). A box grows by the trip mine's mine model's
// bounds (nothing while there is none).
bool TrapItem_NotPlacing(const TrapItem* item);
inline bool TrapItem_MayInterrupt(uint32_t argument) { return argument != 1; }
uint32_t TrapItem_GetUseMode(TrapItem* item);
uint32_t TripMineItem_SecondUseMode(const TripMineItem* item);
bool TrapItem_IsThrowing(const TrapItem* item);
float TrapItem_AimValue(TrapItem* item);
void TripMineItem_GrowBounds(const TripMineItem* item, Aabb* box);
// The body's placement test, at most once per frame (cached).
bool TrapItem_CheckPlacement(TrapItem* item);
// Idle with a count, a body that allows it and a placement that passes.
bool TrapItem_CanUse(TrapItem* item);
// 32877 (32 bytes) to the owner, one unit used, the statistic and the
// shake.
void TrapItem_Place(TrapItem* item);
// While the wire is placed: the placement and a length within min..max;
// otherwise as a trap.
bool TripMineItem_CanUse(TripMineItem* item);
// The anchor of the wire: the placement point with authority, else in front
// of the body by the tolerance.
void TripMineItem_BeginWire(TripMineItem* item);
// The second part (the wire's end) from blueprint class 0x843a3731 into
// the body's attachment table; moved to the attach point a blueprint's
// entry names (0x835f87da) when it sits elsewhere.
void TripMineItem_AttachSecondPart(TripMineItem* item, ChildObjectTable* table);
void TripMineItem_RepointSecondPart(TripMineItem* item, uint32_t blueprintKey, ChildObjectTable* table);
// 32877 (60 bytes: anchor, item id, end) to the owner, one unit used.
void TripMineItem_Place(TripMineItem* item);
// The preview item the local player sees (null: none); an item stops being
// it.
TripMineItem* TripMineItem_Preview();
void TripMineItem_ClearPreviewItem(const TripMineItem* item);

// The wire preview (items/trip_mine_preview.cpp). The preview models are
// built where the wire begins: the mine (the definition's `Skin`) at the
// anchor, and for the local player's mine the wire (0xc467cb82) at the
// mine's wire bone and the end (0x7c0b8283) at the placement point; a
// definition that names debris (0x48fa4770) drops it on the surface under
// the anchor.
void TripMineItem_BuildPreview(TripMineItem* item);
// Moves the models to the anchor and the placement point, lays the wire
// from the mine's wire bone toward the end's and tints it.
void TripMineItem_UpdatePreview(TripMineItem* item);
// The preview item's wire and end red (1.0, 0.4, 0.4) while the wire cannot
// be placed (placing it, or idle), else green (0.4, 1.0, 0.4).
void TripMineItem_PreviewTint(TripMineItem* item);
// Deletes the end model, the stretch, the wire and the mine, in that order;
// the item stops being the preview item.
void TripMineItem_DeletePreview(TripMineItem* item);
// Whether the wire could be laid now (TripMineItem_CanUse while placing
// it): the placement, the length within min..max and nothing in the way of
// the ray from the mine's wire bone (else the anchor) to the end point.
bool TripMineItem_WireClear(TripMineItem* item);

