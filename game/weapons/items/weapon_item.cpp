// The item base: blueprint fields, counts, the state word with its latched
// requests and capability mask, the item messages and records.
#include <climits>
#include <cstring>
#include <initializer_list>
#include <new>

#include "entity/objects/child_object_table.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/entities/base/game_entity_body.h"
#include "game/weapons/items/weapon_base.h"
#include "game/weapons/items/weapon_holder.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/trap_item_classes.h"
#include "network/base/net_message.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"

namespace {
constexpr uint32_t kWeaponTypeKey = 0x51DDE356u;  // "WeaponType"
constexpr uint32_t kMaxCountKey = 0x28B065EFu;
constexpr uint32_t kCountKey = 0x1A7037CFu;
constexpr uint32_t kSecondKey = 0x8B16AD2Fu;
constexpr uint32_t kSecondNameKey = 0x8CB0589Fu;
constexpr uint32_t kStateMask = 0xF0u;
constexpr uint32_t kPhaseMask = 0xF0000u << 1;  // bits 17-20
constexpr uint32_t kTypeMask = 0xFu << 13;
constexpr uint32_t kMaxStepsPerFrame = 16;
constexpr uint32_t kItemAttachmentLoaded = 3551;  // told to a new attachment
const char16_t kUnknownName[] = u"????";
float g_frameDeltaOverride = -1.0f;

int32_t TruncToInt(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int32_t(f);
}

void SetPhase(WeaponItem* i, uint32_t p) { i->state = (i->state & ~kPhaseMask) | (p << 17); }
void SetType(WeaponItem* i, uint32_t t) { i->state = (i->state & ~kTypeMask) | ((t & 0xF) << 13); }
void SetSecond(WeaponItem* i, uint32_t shift, uint32_t v) {
  i->secondWord = (i->secondWord & ~(0xFu << shift)) | ((v & 0xF) << shift);
}
uint32_t Second(const WeaponItem* i, uint32_t shift) { return (i->secondWord >> shift) & 0xF; }
bool Cap(const WeaponItem* i, uint32_t k) { return (i->capabilities >> k) & 1u; }
// The first of the codes the capabilities allow, latched; false when none.
bool FirstCode(WeaponItem* i, std::initializer_list<uint32_t> codes) {
  for (uint32_t k : codes)
    if (WeaponItem_SetCode(i, k)) return true;
  return false;
}
// The put-away code: 4, else 8, else 0; ~0 when none is allowed.
uint32_t HolsterChoice(const WeaponItem* i) {
  if (Cap(i, 4)) return 4;
  if (Cap(i, 8)) return 8;
  if (Cap(i, 0)) return 0;
  return ~0u;
}

WeaponHolder* HolderOf(const WeaponItem* i) { return i->slot->holder; }
bool Authority(const WeaponItem* i) { return WeaponHolder_HasAuthority(HolderOf(i)); }

void PostItemWord(const WeaponItem* i, uint16_t type, uint32_t word2, uint32_t destination) {
  const uint32_t payload[4] = {i->slot->slotId, i->id, word2, 0};
  WeaponHolder_PostToOwner(HolderOf(i), type, payload, sizeof(payload), destination);
}

// A received item message relayed on for the owner's body and the other
// machines; a relayed copy is not relayed again.
void Forward(const WeaponItem* i, const NetMessage* m) {
  if (m->flags & kNetMessageForwarded) return;
  NetMessage* copy = NetMessage_Clone(m);
  if (!copy) return;
  copy->flags |= kNetMessageForwarded;
  copy->destination = kNetDestLocalObject;
  if (HolderOf(i)->ownerId != kEntityGuidNone) copy->target = HolderOf(i)->ownerId;
  copy->sender = kNetMachineLocal;
  NetMessage_Route(copy, true, false);
}

const char16_t* LookUpName(const WeaponItem* i, uint32_t key) {
  const AttribSet* entry = i->BlueprintEntry();
  const uint32_t hash = entry ? AttribSet_GetHash(entry, key, 0) : 0;
  // Table id 0 searches every loaded table.
  const char16_t* text = hash ? TextTable_FindByRef(TextRef{hash, 0}) : nullptr;
  return text ? text : kUnknownName;
}
}  // namespace

float WeaponItems_FrameDelta() {
  return g_frameDeltaOverride >= 0.0f ? g_frameDeltaOverride : FrameClock_Get().frameDelta;
}
void WeaponItems_SetFrameDelta(float seconds) { g_frameDeltaOverride = seconds; }

WeaponItem::WeaponItem(uint32_t k, WeaponSlot* s, uint32_t itemId) : slot(s), id(itemId), kind(k) {
  if (itemId) inSlot = AvlMap_Insert(&s->items, itemId, this) != nullptr;
}

WeaponItem::~WeaponItem() {
  if (!inSlot) return;
  if (void** v = AvlMap_Find(&slot->items, id); v && *v == this) *v = nullptr;
  AvlMap_Remove(&slot->items, id);
}

const AttribSet* WeaponItem::BlueprintEntry() const { return Blueprint_FindProperty(kItemDefinitionBlueprint, id); }

void WeaponItem::ApplyBlueprint() {
  const AttribSet* e = BlueprintEntry();
  if (!e) return;
  static const uint32_t kAttachment = NameHash_Compute("Attachment");
  static const uint32_t kPriority = NameHash_Compute("Priority");
  attachment = AttribSet_GetHash(e, kAttachment, 0);
  maxCount = TruncToInt(AttribSet_GetFloat(e, kMaxCountKey, 1.0f));
  count = TruncToInt(AttribSet_GetFloat(e, kCountKey, 1.0f));
  weaponType = AttribSet_GetInt(e, kWeaponTypeKey, 0);
  secondKey = AttribSet_GetHash(e, kSecondKey, 0);
  priority = AttribSet_GetInt(e, kPriority, 0);
}

WeaponItem* WeaponItem_Create(uint32_t itemId, WeaponSlot* slot) {
  if (!itemId) return nullptr;
  const AttribSet* e = Blueprint_FindProperty(kItemDefinitionBlueprint, itemId);
  if (!e) return nullptr;
  uint32_t kind, caps;
  switch (AttribSet_GetInt(e, kWeaponTypeKey, 0)) {
    case 0: kind = 3; caps = 0xE9; break;               // plain item
    case 5: case 7: case 12: kind = 2; caps = 0xE9; break;  // thrown items
    case 8: case 10: kind = 4; caps = 0x49; break;      // traps
    case 9: kind = 4; caps = 0xE9; break;               // the trip mine
    default: return nullptr;  // firearms are made by the weapon classes
  }
  WeaponItem* i;
  if (kind == 3) i = new (std::nothrow) PlainItem(slot, itemId);
  else if (kind == 2) i = new (std::nothrow) ThrownItem(slot, itemId);
  else if (kind == 4 && caps == 0xE9) i = new (std::nothrow) TripMineItem(slot, itemId);
  else if (kind == 4) i = new (std::nothrow) TrapItem(slot, itemId);
  else i = new (std::nothrow) WeaponItem(kind, slot, itemId);
  if (!i) return nullptr;
  if (!i->inSlot) {
    delete i;
    return nullptr;
  }
  i->capabilities = caps;
  i->ApplyBlueprint();
  return i;
}

// ---- counts ------------------------------------------------------------------------

int32_t WeaponItem::GetCount() { return unlimited ? maxCount : count; }
void WeaponItem::SetCount(int32_t v) {
  if (!unlimited) count = v;
}
int32_t WeaponItem::TakeCount(int32_t n) {
  const int32_t c = GetCount();
  SetCount(n < c ? c - n : 0);
  return GetCount();
}
int32_t WeaponItem::AddCountCapped(int32_t n) {
  int64_t next = int64_t(GetCount()) + n;
  if (next > maxCount) next = maxCount;
  SetCount(int32_t(next));
  return GetCount();
}
int32_t WeaponItem::AddCount(int32_t n, int32_t /*mode*/) {
  const int32_t before = GetCount();
  return AddCountCapped(n) - before;
}
bool WeaponItem::CanTakeMore() { return !IsFull(); }
bool WeaponItem::IsEmpty() { return GetCount() == 0; }
bool WeaponItem::IsFull() { return GetCount() >= maxCount; }

// ---- the state word ------------------------------------------------------------------

bool WeaponItem_SetCode(WeaponItem* i, uint32_t k) {
  if (k > 8 || !Cap(i, k)) return false;
  i->state = (i->state & ~0x1F00u) | 0x1000u | (k << 8);
  return true;
}

bool WeaponItem_IsBusy(const WeaponItem* i) { return WeaponItem_IsInUse(i->state, false); }

bool WeaponItem::CanAct(uint32_t /*a*/, uint32_t /*b*/) {
  // The actor's moves may refuse an action once they answer for it; until
  // then only the item's own business does.
  return !WeaponItem_IsBusy(this);
}

bool WeaponItem_GetState(WeaponItem* i, bool immediate) {
  const uint32_t s = WeaponItem_S(i);
  if (s >= 1 && s <= 7) {
    if (WeaponItem_Phase(i) == 0 && i->MayRequest(immediate, 0)) SetPhase(i, 3);
    return true;
  }
  if (s == 0 || s == 8) return WeaponItem_Request(i, s, immediate, 0, true);
  return false;
}

uint32_t WeaponItem_PollState(WeaponItem* i, bool immediate) {
  const uint32_t s = WeaponItem_S(i);
  if (s == 0) {
    i->state &= ~(0xF00u | 0x1000u | kPhaseMask);
    WeaponSlot* slot = i->slot;
    if (slot->currentItem == i->id && slot->state == 0 && slot->nextState == 4) {
      slot->flags &= ~kSlotChangePending;
      slot->state = 4;
    }
    return 1;
  }
  if (s == 8) return WeaponItem_Latched(i) ? 0 : 1;
  if (s > 8) return 0;
  uint32_t code = ~0u;
  if (immediate) {
    if (Cap(i, 0)) code = 0;
  } else {
    switch (s) {
      case 1: code = Cap(i, 3) ? 3 : HolsterChoice(i); break;
      case 3: code = HolsterChoice(i); break;
      case 5:
        if (Cap(i, 6)) {
          code = 6;
          break;
        }
        [[fallthrough]];
      case 6:
        code = Cap(i, 7) ? 7 : Cap(i, 2) ? 2 : Cap(i, 3) ? 3 : HolsterChoice(i);
        break;
      default: break;
    }
  }
  if (code == ~0u || !WeaponItem_SetCode(i, code)) return 0;
  SetSecond(i, 4, 0);
  SetType(i, s);
  SetPhase(i, 0);
  return 1;
}

bool WeaponItem_Request(WeaponItem* i, uint32_t type, bool immediate, uint32_t param, bool send) {
  if (!i->MayRequest(immediate, param)) return false;
  const bool actionOk = i->kind > 1 || Second(i, 0) != 1 || !immediate;
  switch (type) {
    case 0:
      if (!immediate) {
        if (!FirstCode(i, {1, 2, 3})) return false;
        break;
      }
      if (!WeaponItem_SetCode(i, 3)) return false;
      break;
    case 4:
      if (!(immediate ? WeaponItem_SetCode(i, 3) : FirstCode(i, {2, 3}))) return false;
      break;
    case 3:
      if (WeaponItem_Phase(i) != 6 || !i->MayClearSubState()) return false;
      i->state &= ~0x1000u;
      SetSecond(i, 0, 0);
      break;
    case 5:
      if (actionOk) {
        if (!(Cap(i, 6) && !HolderOf(i)->ownerEntity && WeaponItem_SetCode(i, 6)) && !FirstCode(i, {7, 2, 3}))
          return false;
      } else if (!WeaponItem_SetCode(i, 3)) {
        return false;
      }
      break;
    case 6: {
      const bool ok = actionOk ? FirstCode(i, {7, 2, 3}) : WeaponItem_SetCode(i, 3);
      i->secondWord = (i->secondWord & ~0xF0000u) | (Second(i, 0) << 16);
      if (!ok) return false;
      break;
    }
    default:
      return false;
  }
  if (Authority(i) && type != 0) {
    const uint32_t word = (param & 0xFF) | (Second(i, 0) << 8) | ((i->SubStateValue() & 0x3FF) << 16) |
                          (send ? 1u << 27 : 0u);
    PostItemWord(i, kMsgItemRequest, word, HolderOf(i)->ownerId);
  }
  SetType(i, type);
  SetPhase(i, 3);
  SetSecond(i, 4, param);
  return true;
}

bool WeaponItem_RequestSubState(WeaponItem* i, uint32_t type, uint32_t a, uint32_t b) {
  if (WeaponItem_Phase(i) == 0) return false;
  if (Authority(i) && !i->CanAct(a, b)) return false;
  switch (type) {
    case 0:
    case 8:
      if (!(WeaponItem_Latched(i) && WeaponItem_R(i) == 3)) WeaponItem_GetState(i, true);
      [[fallthrough]];
    case 1:
      SetSecond(i, 8, a);
      SetSecond(i, 12, b);
      return true;
    case 2:
    case 7:
      SetSecond(i, 8, a);
      return true;
    case 3:
      if (!FirstCode(i, {4, 5, 6})) return false;
      SetSecond(i, 0, a);
      SetSecond(i, 8, 0);
      break;
    case 6:
      if (a == Second(i, 0)) {
        SetSecond(i, 8, 0);
      } else {
        if (!FirstCode(i, {7, 2, 3, 4, 5, 6})) return false;
        SetSecond(i, 8, a);
      }
      break;
    default:
      return false;
  }
  if (Authority(i)) {
    const uint32_t word = (b & 0xFF) | ((a & 0xFF) << 8) | ((i->SubStateValue() & 0x3FF) << 16) | (1u << 27);
    PostItemWord(i, kMsgItemSubState, word, HolderOf(i)->ownerId);
  }
  SetType(i, type);
  SetPhase(i, 6);
  SetSecond(i, 4, b);
  return true;
}

void WeaponItem::Action(uint32_t a, uint32_t b) { WeaponItem_RequestSubState(this, WeaponItem_S(this), a, b); }

bool WeaponItem_RequestAction(WeaponItem* i, uint32_t a, uint32_t b) {
  if (Authority(i)) {
    i->Action(a, b);
    return true;
  }
  if (!HolderOf(i)->ownerEntity) return false;
  PostItemWord(i, kMsgItemAction, (b & 0xFF) | ((a & 0xFF) << 8) | (1u << 27), kNetDestLocalObject);
  return true;
}

bool WeaponItem::RequestUse(uint32_t a, uint32_t b) {
  if (Authority(this)) {
    const uint32_t s = WeaponItem_S(this);
    return s != 0 ? WeaponItem_Request(this, s, a != 0, b, true) : true;
  }
  if (!HolderOf(this)->ownerEntity) return false;
  PostItemWord(this, kMsgItemUse, (b & 0xFF) | ((a & 1u) << 26) | (1u << 27), kNetDestLocalObject);
  return true;
}

void WeaponItem::Step() {
  WeaponHolder* h = HolderOf(this);
  for (uint32_t n = 0; n < kMaxStepsPerFrame; ++n) {
    if (WeaponItem_Latched(this)) {
      state &= ~0x1000u;
      stateTime = 0.0f;
      const uint32_t from = WeaponItem_S(this), to = WeaponItem_R(this);
      OnStateChange(from, to);
      if (!WeaponItem_Latched(this)) state = (state & ~(0xFu | kStateMask)) | from | (to << 4);
    } else {
      stateTime += WeaponItems_FrameDelta();
    }
    if (h->ownerEntity) UpdateOnEntity();
    else if (h->ownerBody) UpdateOnBody();
    if (!WeaponItem_Latched(this)) return;
  }
}

void WeaponItem::OnStateChange(uint32_t /*oldState*/, uint32_t newState) {
  if (newState != 3) return;
  SetSecond(this, 0, 0);
  const uint32_t a = Second(this, 8), b = Second(this, 12);
  if (a) WeaponItem_RequestSubState(this, 3, a, b);
}

uint32_t WeaponItem_AdvanceFrom(WeaponItem* i) {
  switch (WeaponItem_S(i)) {
    case 8:
      if (WeaponItem_SetCode(i, 0)) return 1;
      [[fallthrough]];
    case 0: return FirstCode(i, {1, 2, 3}) ? 1 : 0;
    case 1:
    case 7: return FirstCode(i, {2, 3}) ? 1 : 0;
    case 2: return WeaponItem_SetCode(i, 3) ? 1 : 0;
    case 6: return FirstCode(i, {7, 2, 3}) ? 1 : 0;
    default: return 0;
  }
}

uint32_t WeaponItem_AdvanceAfter4(WeaponItem* i) {
  switch (WeaponItem_S(i)) {
    case 4: return FirstCode(i, {5, 6}) ? 1 : 0;
    case 5: return WeaponItem_SetCode(i, 6) ? 1 : 0;
    default: return 0;
  }
}

uint32_t WeaponItem_AdvanceToRest(WeaponItem* i) {
  switch (WeaponItem_S(i)) {
    case 4:
    case 7: return FirstCode(i, {8, 0}) ? 1 : 0;
    case 8: return WeaponItem_SetCode(i, 0) ? 1 : 0;
    default: return 0;
  }
}

bool WeaponItem_HandPoints(const WeaponItem* i, uint32_t* reported, uint32_t* reference) {
  const WeaponBase* w = i ? WeaponBase_Cast(const_cast<WeaponItem*>(i)) : nullptr;
  ChildObjectTable* t = w && w->attachment ? WeaponItem_AttachmentTable(i) : nullptr;
  if (!t || !ChildObjectTable_Find(t, w->attachment)) return false;
  *reported = ChildObjectTable_GetBone(t, w->attachment);
  *reference = w->viewKeys[0];
  return true;
}

bool WeaponItem_IsInHand(const WeaponItem* i) {
  uint32_t reported = 0, reference = 0;
  return WeaponItem_HandPoints(i, &reported, &reference) && reported == reference;
}

// ---- the item's attachment on the owner body ----------------------------------------------

ChildObjectTable* WeaponItem_AttachmentTable(const WeaponItem* i) {
  GameEntityBody* body = HolderOf(i)->ownerBody;
  return body ? body->childTable : nullptr;
}

bool WeaponItem_AddAttachment(WeaponItem* i, const AttribSet* entry, uint32_t key, uint32_t bone) {
  ChildObjectTable* t = WeaponItem_AttachmentTable(i);
  // A key the table already holds keeps its entry; only a new one is told.
  if (!t || !entry || !key || t->AddChild(entry, key, bone, 0) == 0) return false;
  if (ChildObject* c = ChildObjectTable_Find(t, key)) c->SetValue(kItemAttachmentLoaded, 0);
  return true;
}

void WeaponItem_LoadAttachment(WeaponItem* i, uint32_t bpClass) {
  if (!WeaponItem_AttachmentTable(i)) return;
  const AttribSet* entry = i->attachment ? Blueprint_FindProperty(bpClass, i->attachment) : nullptr;
  WeaponItem_AddAttachment(i, entry, i->attachment, 0);
  i->attachmentState = WeaponItem_GetAttachmentState(i);
}

void WeaponItem_SetAttachmentState(WeaponItem* i, uint32_t value) {
  ChildObjectTable* t = WeaponItem_AttachmentTable(i);
  if (!t || !i->attachment) return;
  ChildObjectTable_MoveChildToBone(t, i->attachment, value);  // nothing when already there
  i->attachmentState = WeaponItem_GetAttachmentState(i);
}

uint32_t WeaponItem_GetAttachmentState(const WeaponItem* i) {
  ChildObjectTable* t = WeaponItem_AttachmentTable(i);
  return t && i->attachment ? ChildObjectTable_GetBone(t, i->attachment) : 0;
}

bool WeaponItem_HasAttachment(const WeaponItem* i) {
  ChildObjectTable* t = WeaponItem_AttachmentTable(i);
  return t && i->attachment && ChildObjectTable_Find(t, i->attachment) != nullptr;
}

void WeaponItem_UnloadAttachment(WeaponItem* i) {
  ChildObjectTable* t = WeaponItem_AttachmentTable(i);
  if (t && i->attachment) ChildObjectTable_Delete(t, i->attachment);
  i->attachmentState = 0;
}

void WeaponItem::Detach() {
  if (WeaponItem_AttachmentTable(this)) DetachModel();
}
void WeaponItem::SetAttachmentKey(uint32_t value) { WeaponItem_SetAttachmentState(this, value); }
void WeaponItem::AttachModel(uint32_t bpClass) { WeaponItem_LoadAttachment(this, bpClass); }
void WeaponItem::DetachModel() { WeaponItem_UnloadAttachment(this); }

const char16_t* WeaponItem_GetDisplayName(WeaponItem* i) {
  static const uint32_t kVisibleName = NameHash_Compute("VisibleName");
  if (!i->displayName) i->displayName = LookUpName(i, kVisibleName);
  return i->displayName;
}

const char16_t* WeaponItem_GetSecondName(WeaponItem* i) {
  if (!i->secondName) i->secondName = LookUpName(i, kSecondNameKey);
  return i->secondName;
}

// ---- messages --------------------------------------------------------------------

bool WeaponItem::HandleMessage(NetMessage* m) {
  if (m->time < lastMessageTime) return true;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  uint32_t word = 0;
  if (p && m->payloadLength >= 12) std::memcpy(&word, p + 8, 4);
  const uint32_t b8 = word & 0xFF, b9 = (word >> 8) & 0xFF, value = (word >> 16) & 0x3FF;
  const bool authority = Authority(this);
  WeaponHolder* h = HolderOf(this);
  switch (m->type) {
    case kMsgItemSubState:
      if (!authority) {
        Action(b9, b8);
        SetSubStateValue(value);
        lastMessageTime = m->time;
      }
      if (h->ownerEntity) Forward(this, m);
      return true;
    case kMsgItemRequest:
      if (!authority) {
        WeaponItem_Request(this, WeaponItem_S(this), false, b8, true);
        SetSubStateValue(value);
        lastMessageTime = m->time;
      }
      if (h->ownerEntity && (authority || (word & (1u << 27)))) Forward(this, m);
      return true;
    case kMsgItemAction:
      if (authority) {
        WeaponItem_RequestAction(this, b9, b8);
        lastMessageTime = m->time;
      }
      return true;
    case kMsgItemUse:
      if (authority) {
        RequestUse((word >> 26) & 1u, b8);
        lastMessageTime = m->time;
      }
      return true;
    case kMsgSlotGive:
      if (!authority) {
        SetCount(int32_t(word & 0x3FF));
        lastMessageTime = m->time;
      }
      return true;
    case kMsgItemEmptied:
      unlimited = 0;
      SetCount(0);
      lastMessageTime = m->time;
      return true;
    case kGameMsgWeaponQuietA:
    case kGameMsgWeaponQuietB:
      return true;
    default:
      return false;
  }
}

// ---- records -------------------------------------------------------------------------

int64_t WeaponItem_CheckpointRecordBytes(uint32_t version) {
  switch (version) {
    case 6: return 13;
    case 5:
    case 4: return 12;
    case 3: return 16;
    default: return -1;
  }
}

void WeaponItem::WriteCheckpoint(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kWeaponItemVersion);
  ChunkWriter_WriteU32(w, storedValue);
  ChunkWriter_WriteU32(w, uint32_t(count));
  ChunkWriter_WriteU32(w, uint32_t(maxCount));
  ChunkWriter_WriteU8(w, unlimited);
}

bool WeaponItem::ReadCheckpoint(ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || WeaponItem_CheckpointRecordBytes(version) < 0) return false;
  const uint32_t stored = in.U32();
  int32_t c, m;
  uint8_t u = unlimited;
  if (version >= 5) {
    c = int32_t(in.U32());
    m = int32_t(in.U32());
    if (version == 6) u = in.U8() ? 1 : 0;
  } else {
    if (version == 3) in.U32();
    c = TruncToInt(in.F32());
    m = TruncToInt(in.F32());
  }
  if (!in.ok) return false;
  storedValue = stored;
  count = c;
  maxCount = m;
  unlimited = u;
  return true;
}

void WeaponItem::WriteState(ChunkWriter* w) {
  ChunkWriter_WriteU32(w, Second(this, 0));
  ChunkWriter_WriteU32(w, storedValue);
  ChunkWriter_WriteU32(w, uint32_t(count));
  ChunkWriter_WriteU32(w, uint32_t(maxCount));
  ChunkWriter_WriteU8(w, unlimited);
}

bool WeaponItem::ReadState(ChunkReader* r) {
  RecordReader in{r};
  const uint32_t sub = in.U32();
  const uint32_t stored = in.U32();
  const int32_t c = int32_t(in.U32());
  const int32_t m = int32_t(in.U32());
  const uint8_t u = in.U8() ? 1 : 0;
  if (!in.ok) return false;
  storedValue = stored;
  count = c;
  maxCount = m;
  unlimited = u;
  if (sub) WeaponItem_RequestSubState(this, 0, sub, 0);
  return true;
}

bool WeaponItem_SkipCheckpoint(ChunkReader* r) {
  RecordReader in{r};
  const int64_t bytes = WeaponItem_CheckpointRecordBytes(in.U32());
  if (!in.ok || bytes < 0) return false;
  in.Skip(uint64_t(bytes));
  return in.ok;
}

bool WeaponItem_SkipState(ChunkReader* r) {
  RecordReader in{r};
  in.Skip(kWeaponItemStateBytes);
  return in.ok;
}
