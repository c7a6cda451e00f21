// The equipment of one owner (a Character, its Actor body, a turret or a
// vehicle): a WeaponHolder of WeaponSlots keyed by slot name hash, each
// slot holding WeaponItems keyed by item id, and the holder's cache of
// ammunition definitions. Holders, slots and items keep their children in
// id-keyed AvlMaps walked through snapshots, so a callee may add or remove
// children during a walk (removals wait for the walk's end).
//
//   WeaponHolder* h = WeaponHolder_Create();
//   WeaponHolder_ConstructForCharacter(h, character);
//   WeaponSlot* weapons = WeaponSlot_Create(h, kWeaponGroupWeapon, 0, true);
//   int32_t n = 3;  WeaponSlot_GiveItem(weapons, grenadeId, &n, false, 0);
//   WeaponSlot_Select(weapons, grenadeId, true);
//   WeaponHolder_Update(h);  WeaponHolder_CallSlotsEvent11(h);   // each frame
//   WeaponHolder_Free(h);       // owners call WeaponHolder_Destroy, which ends here
//
// Authority: flags bit 0, decided when the holder's state is read. With it
// this machine runs the slots and items and tells the others by message;
// without it requests go to the owner's machine and received messages are
// applied.
#pragma once
#include <cstdint>

#include "animation/services/game_weapons_records.h"
#include "foundation/containers/avl_map.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/items/weapon_def.h"

class GameEntity;
class Character;
class ChildObjectTable;
class GameEntityBody;
struct Actor;
struct NetMessage;
struct AttribSet;
class WeaponSlot;
class WeaponItem;

constexpr uint32_t kWeaponHolderVersion = 3;
constexpr uint32_t kWeaponSlotVersion = 8;
constexpr uint32_t kWeaponItemVersion = 6;
// The blueprint class of the items' attachment entries on the owner body.
constexpr uint32_t kAttachmentBlueprintClass = 0x843A3731u;
constexpr uint32_t kWeaponHolderAuthority = 0x1u;
// Message types of the equipment.
enum : uint16_t {
  kMsgItemSubState = kGameMsgItemSubState,
  kMsgItemRequest = kGameMsgItemRequest,
  kMsgItemAction = kGameMsgItemAction,
  kMsgItemUse = kGameMsgItemUse,
  kMsgItemFire = kGameMsgItemFire,
  kMsgSlotSwitch = kGameMsgSlotSwitch,
  kMsgSlotSwitchNow = kGameMsgSlotSwitchNow,
  kMsgSlotSelect = kGameMsgSlotSelect,
  kMsgSlotSelectNow = kGameMsgSlotSelectNow,
  kMsgSlotGive = kGameMsgSlotGive,
  kMsgItemEmptied = kGameMsgItemEmptied,
};

struct WeaponHolder {
  uint32_t ownerId = kEntityGuidNone;
  GameEntityBody* ownerBody = nullptr;
  GameEntity* ownerEntity = nullptr;
  Actor* actor = nullptr;
  Character* character = nullptr;
  WeaponDefTable* definitions = nullptr;
  AvlMap slots;  // slot id -> WeaponSlot*
  uint32_t checkpointWord = 0;
  Vec3 pointA{0, 0, 0};
  Vec3 pointB{0, 0, 0};
  Matrix3 basis = Matrix3_Identity();
  uint32_t flags = 0;
  // The owner's run of shots that killed (a shot hitting no entity ends it).
  int32_t shotStreak = 0;
  // The owner character's auxiliary float: each finished shot adds its
  // firearm's end-of-shot value (when 0 or more); nothing here reads it.
  float shotAuxiliary = 0.0f;
};

// A holder for no owner yet; one of the ConstructFor calls names it.
WeaponHolder* WeaponHolder_Create();
void WeaponHolder_ConstructForBody(WeaponHolder* h, GameEntityBody* body);
void WeaponHolder_ConstructForEntity(WeaponHolder* h, GameEntity* entity);
void WeaponHolder_ConstructForActor(WeaponHolder* h, Actor* actor);
void WeaponHolder_ConstructForCharacter(WeaponHolder* h, Character* character);
// Frees the definitions, the slots and their items and the holder (the
// weapon service's answer to the owners' WeaponHolder_Destroy).
void WeaponHolder_Free(WeaponHolder* h);
// Deletes every slot of the holder, or every item of one slot.
void WeaponHolder_DeleteAllSlots(WeaponHolder* h);
void WeaponSlot_DeleteAllItems(WeaponSlot* s);
inline bool WeaponHolder_HasAuthority(const WeaponHolder* h) { return (h->flags & kWeaponHolderAuthority) != 0; }
void WeaponHolder_SetAuthority(WeaponHolder* h, bool on);

void WeaponHolder_Update(WeaponHolder* h);
bool WeaponHolder_CallSlotsEvent4(WeaponHolder* h, bool on);
void WeaponHolder_CallSlotsEvent8(WeaponHolder* h);
void WeaponHolder_CallSlotsEvent9(WeaponHolder* h);
void WeaponHolder_CallSlotsEvent11(WeaponHolder* h);
// Routes an entity or network message to the slots (see the .cpp); the OR
// of their answers. Messages from other machines are checked for their
// sender and length first (item_messages.cpp).
bool WeaponHolder_HandleMessage(WeaponHolder* h, NetMessage* m);

WeaponSlot* WeaponHolder_FindSlot(const WeaponHolder* h, uint32_t slotId);
WeaponItem* WeaponHolder_FindItem(WeaponHolder* h, uint32_t itemId);
WeaponItem* WeaponHolder_FindItemByQuery(WeaponHolder* h, uint32_t key);
bool WeaponHolder_IsOwnerLocal(const WeaponHolder* h);
bool WeaponHolder_OwnerQueryA(const WeaponHolder* h);
bool WeaponHolder_OwnerQueryB(const WeaponHolder* h);
// The holder is a network client's copy of a body another machine decides
// for (a client's copy of the level's soldiers, of another player's body):
// the owner's machine fires its shots and sends their records, the copy
// takes them and flies none itself.
bool WeaponHolder_IsOtherMachinesCopy(const WeaponHolder* h);
// Sets the authority bit as reading a state decides it: never for a
// Character's holder; for a body's, when its owner is the local player, or
// when it is no player's body, a network game runs and the body is not
// another machine's (a client's copy of the host's soldier has none).
void WeaponHolder_ComputeAuthority(WeaponHolder* h);

// Streams. The readers measure the whole record first: a record that cannot
// be read to its end (cut short, a count beyond the bytes left, a version
// this build does not know) is refused with a console message naming the
// owner, and the holder is left as it was.
void WeaponHolder_Save(WeaponHolder* h, ChunkWriter* w);
bool WeaponHolder_Load(WeaponHolder* h, ChunkReader* r);
void WeaponHolder_WriteState(WeaponHolder* h, ChunkWriter* w);
bool WeaponHolder_ReadState(WeaponHolder* h, ChunkReader* r);

// The generic child lookup of holders and slots.
void* ItemContainer_FindById(const AvlMap* children, uint32_t id);

// ---- the slot ---------------------------------------------------------------------

class WeaponSlot {
 public:
  WeaponSlot(WeaponHolder* holder, uint32_t slotId, uint32_t kind);
  virtual ~WeaponSlot();
  virtual bool ReadCheckpoint(ChunkReader* r);
  virtual void WriteCheckpoint(ChunkWriter* w);
  virtual void Update();
  virtual bool Activate(bool on);
  virtual void ReadyCurrent();
  virtual void PollCurrent();
  virtual bool HandleMessage(NetMessage* m);
  virtual void SwitchStep();
  virtual int32_t GetItemCount(uint32_t itemId);
  virtual int32_t SecondCount(uint32_t /*itemId*/) { return 0; }
  virtual bool CanSelect(uint32_t itemId, bool flag);
  virtual bool GiveNewItem(uint32_t itemId, int32_t* inOutCount, bool flag);
  virtual void OnStateChange(uint32_t oldState, uint32_t newState);
  virtual WeaponItem* CreateItem(uint32_t kind, uint32_t itemId);
  virtual bool MaySwitch() { return true; }

  WeaponHolder* holder;
  uint32_t slotId;
  float switchDelay = 0.0f;
  uint32_t previousItem = 0;
  uint32_t currentItem = 0;
  uint32_t pendingItem = 0;
  uint32_t preferredItem = 0;
  uint32_t retryItem = 0;
  AvlMap items;  // item id -> WeaponItem*
  uint32_t state = 0;
  uint32_t nextState = 0;
  uint32_t kind;
  uint32_t flags = 0;  // bit 0 change pending, bit 1 weapon-slot variant, bit 2 transient
  uint8_t sent = 0;
  float stateTime = 0.0f;
  bool inHolder = false;  // false when the holder's map refused it
};

constexpr uint32_t kSlotChangePending = 0x1u;
constexpr uint32_t kSlotWeaponVariant = 0x2u;
constexpr uint32_t kSlotTransient = 0x4u;

// A plain slot (variant false, kind 1 by the loadout) or the weapon-slot
// variant (kind 0, flag bit 1), inserted into the holder under slotId.
WeaponSlot* WeaponSlot_Create(WeaponHolder* h, uint32_t slotId, uint32_t kind, bool variant);
void WeaponSlot_Construct(WeaponSlot* slot, WeaponHolder* h, uint32_t slotId, uint32_t kind);
bool WeaponSlot_Select(WeaponSlot* s, uint32_t itemId, bool immediate);
bool WeaponSlot_Switch(WeaponSlot* s, uint32_t itemId, bool immediate, bool broadcast, bool takeOverDrawn);
bool WeaponSlot_GiveItem(WeaponSlot* s, uint32_t itemId, int32_t* inOutCount, bool flag, int32_t mode);
bool WeaponSlot_CanTakeMore(WeaponSlot* s, uint32_t itemId, bool flag);
WeaponItem* WeaponSlot_FindItemByStoredId(const WeaponSlot* s, uint32_t itemId);
bool WeaponSlot_RemoveItem(WeaponSlot* s, uint32_t itemId);
uint32_t WeaponSlot_FindItemIdByClass(WeaponSlot* s, int32_t value);
WeaponItem* WeaponSlot_FindItemOfKind2(WeaponSlot* s);
WeaponItem* WeaponSlot_FindItemByQuery(WeaponSlot* s, uint32_t key);
uint32_t WeaponSlot_FirstItem(WeaponSlot* s);
uint32_t WeaponSlot_LastItem(WeaponSlot* s);
uint32_t WeaponSlot_NextItem(WeaponSlot* s, uint32_t itemId);
uint32_t WeaponSlot_PreviousItem(WeaponSlot* s, uint32_t itemId);
uint32_t WeaponSlot_NextSelectable(WeaponSlot* s, uint32_t itemId, bool wrap, bool flag);
uint32_t WeaponSlot_PreviousSelectable(WeaponSlot* s, uint32_t itemId, bool wrap, bool flag);
void WeaponSlot_WriteState(WeaponSlot* s, ChunkWriter* w);
bool WeaponSlot_ReadState(WeaponSlot* s, ChunkReader* r);
// The id a record stores as current: retry, else pending, else current.
uint32_t WeaponSlot_StoredCurrent(const WeaponSlot* s);

// ---- the item ------------------------------------------------------------------

// Items are busy in states 5 to 7, in request phase 6, or after an action
// request of type 6 outside states 0 and 3.
class WeaponItem {
 public:
  WeaponItem(uint32_t kind, WeaponSlot* slot, uint32_t id);
  virtual ~WeaponItem();
  virtual void Update() {}
  virtual void ApplyBlueprint();
  // Position 3: the item's model leaves the owner body (position 48) when
  // the body has an attachment table.
  virtual void Detach();
  virtual bool ReadCheckpoint(ChunkReader* r);
  virtual void WriteCheckpoint(ChunkWriter* w);
  virtual bool ReadState(ChunkReader* r);
  virtual void WriteState(ChunkWriter* w);
  virtual bool RequestUse(uint32_t a, uint32_t b);
  // Selectable while it has a count.
  virtual bool IsSelectable(bool /*flag*/) { return !IsEmpty(); }
  virtual bool HandleMessage(NetMessage* m);
  virtual void Step();
  virtual const AttribSet* BlueprintEntry() const;
  virtual bool MayRequest(bool /*immediate*/, uint32_t /*param*/) { return true; }
  virtual bool CanAct(uint32_t a, uint32_t b);
  virtual bool MatchesQuery(uint32_t /*key*/) { return false; }
  virtual int32_t TakeCount(int32_t n);
  virtual int32_t AddCountCapped(int32_t n);
  virtual int32_t AddCount(int32_t n, int32_t mode);
  virtual bool CanTakeMore();
  virtual void SetCount(int32_t v);
  virtual int32_t GetCount();
  // The loaded count that item messages carry: the count itself (weapons
  // carry their clip).
  virtual void SetSubStateValue(uint32_t value) { SetCount(int32_t(value)); }
  virtual uint32_t SubStateValue() { return uint32_t(GetCount()); }
  virtual int32_t MaxCount() { return maxCount; }
  virtual void SetMaxCount(int32_t n) { maxCount = n; }
  virtual bool IsEmpty();
  virtual bool IsFull();
  virtual bool MayClearSubState() { return false; }
  // The action: a sub-state request from the current state.
  virtual void Action(uint32_t a, uint32_t b);
  virtual void OnStateChange(uint32_t oldState, uint32_t newState);
  virtual void UpdateOnBody() {}
  virtual void UpdateOnEntity() {}
  // Position 42: moves the item's attachment to another attach point
  // (WeaponItem_SetAttachmentState); 47 and 48: the item's model put on
  // and taken off the owner body (WeaponItem_LoadAttachment and
  // WeaponItem_UnloadAttachment for the base).
  virtual void SetAttachmentKey(uint32_t value);
  virtual void AttachModel(uint32_t bpClass);
  virtual void DetachModel();
  // The ammunition definition key of a weapon (0 for other items).
  virtual uint32_t AmmunitionKey() { return 0; }
  // Positions 35 and 36: whether the item takes its body's drawing step now,
  // and that step (the trip mine's wire preview follows the hand).
  virtual bool TakesBodySteps() { return false; }
  virtual void BodyStep() {}

  WeaponSlot* slot;
  uint32_t id;
  uint32_t linkedId = kEntityGuidNone;
  int32_t priority = 0;
  uint32_t attachment = 0;
  uint32_t attachmentState = 0;
  uint32_t secondKey = 0;
  int32_t weaponType = 0;
  const char16_t* displayName = nullptr;
  const char16_t* secondName = nullptr;
  uint32_t storedValue = 0;
  int32_t count = 1;
  int32_t maxCount = 1;
  uint8_t unlimited = 0;
  uint32_t kind;
  float lastMessageTime = 0.0f;
  uint32_t capabilities = 0x9;
  float stateTime = 0.0f;
  uint32_t useFlags = 0;
  uint32_t state = 0;
  uint32_t secondWord = 0;
  bool inSlot = false;
  // ---- the class of the item for IsA tests (0: a base item; the weapon
  // classes set theirs, weapon_base.h).
  uint32_t typeId = 0;
};

// State word fields.
inline uint32_t WeaponItem_S(const WeaponItem* i) { return (i->state >> 4) & 0xF; }
inline uint32_t WeaponItem_R(const WeaponItem* i) { return (i->state >> 8) & 0xF; }
inline bool WeaponItem_Latched(const WeaponItem* i) { return (i->state & 0x1000u) != 0; }
inline uint32_t WeaponItem_Type(const WeaponItem* i) { return (i->state >> 13) & 0xF; }
inline uint32_t WeaponItem_Phase(const WeaponItem* i) { return (i->state >> 17) & 0xF; }

// The item factory: by the definition's WeaponType; null for id 0, a
// missing definition or a type this build makes no item for.
WeaponItem* WeaponItem_Create(uint32_t itemId, WeaponSlot* slot);
// Latches state change k when capability bit k allows it.
bool WeaponItem_SetCode(WeaponItem* i, uint32_t k);
bool WeaponItem_GetState(WeaponItem* i, bool immediate);
uint32_t WeaponItem_PollState(WeaponItem* i, bool immediate);
bool WeaponItem_Request(WeaponItem* i, uint32_t type, bool immediate, uint32_t param, bool send);
bool WeaponItem_RequestSubState(WeaponItem* i, uint32_t type, uint32_t a, uint32_t b);
bool WeaponItem_RequestAction(WeaponItem* i, uint32_t a, uint32_t b);
uint32_t WeaponItem_AdvanceFrom(WeaponItem* i);
uint32_t WeaponItem_AdvanceAfter4(WeaponItem* i);
uint32_t WeaponItem_AdvanceToRest(WeaponItem* i);
bool WeaponItem_IsBusy(const WeaponItem* i);
// The item's attachment in the owner body's attachment table, keyed by the
// item's `Attachment` key; the entry's state is the attach point (bone) it
// sits at. The table of the holder's owner body, null when it has none.
ChildObjectTable* WeaponItem_AttachmentTable(const WeaponItem* i);
// Adds a child made from an entry under a key at a bone (0: the entry's
// own) to the owner body's attachment table and tells it 3551; false when
// there is no table or entry, or the table refused or already held the key.
bool WeaponItem_AddAttachment(WeaponItem* i, const AttribSet* entry, uint32_t key, uint32_t bone);
// Makes the attachment from the item's entry in blueprint class bpClass,
// tells it 3551 and reads its attach point into attachmentState (0 when
// there is no entry).
void WeaponItem_LoadAttachment(WeaponItem* i, uint32_t bpClass);
// Moves the attachment to another attach point when it sits elsewhere;
// attachmentState follows.
void WeaponItem_SetAttachmentState(WeaponItem* i, uint32_t value);
uint32_t WeaponItem_GetAttachmentState(const WeaponItem* i);
bool WeaponItem_HasAttachment(const WeaponItem* i);
// Deletes the attachment from the table; attachmentState becomes 0.
void WeaponItem_UnloadAttachment(WeaponItem* i);
// The item has an owner body whose hands hold it: the point its model hangs
// at (reported) is its in-hand point (reference), a weapon's first view
// variant. False without an owner body, without the model on it, or for
// items that have no in-hand point.
bool WeaponItem_HandPoints(const WeaponItem* i, uint32_t* reported, uint32_t* reference);
bool WeaponItem_IsInHand(const WeaponItem* i);
const char16_t* WeaponItem_GetDisplayName(WeaponItem* i);
const char16_t* WeaponItem_GetSecondName(WeaponItem* i);
// Skips one item record of the base layout by its version word; false when
// the record is cut short or of a version not known.
bool WeaponItem_SkipCheckpoint(ChunkReader* r);
// Bytes after the version word of a checkpoint item record; -1 for a
// version not known. A network item record is always kWeaponItemStateBytes.
int64_t WeaponItem_CheckpointRecordBytes(uint32_t version);
constexpr uint32_t kWeaponItemStateBytes = 17;
bool WeaponItem_SkipState(ChunkReader* r);

// The seconds a step adds to the state times: the frame clock's, unless a
// test has set its own (negative restores the clock).
float WeaponItems_FrameDelta();
void WeaponItems_SetFrameDelta(float seconds);

// Posts an equipment message to the holder's owner (destination and target
// the owner id, reliable); nothing when the pool has no message.
void WeaponHolder_PostToOwner(const WeaponHolder* h, uint16_t type, const void* payload, uint32_t size,
                              uint32_t destination);
// Whether a message from another machine may change this holder (sender and
// length); local messages always may. Prints why when it may not.
bool WeaponHolder_AcceptMessage(const WeaponHolder* h, const NetMessage* m);
