// The firearm's ammunition: reload, the reserve, the player's input, the
// ammunition-state messages and the firearm's records.
#include "game/weapons/firing/firearm_ammo.h"

#include <cstring>

#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/record_reader.h"
#include "foundation/time/random.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_prompts.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_server_settings.h"
#include "game/player/controller/player_controller.h"
#include "entity/objects/child_object_table.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/firing/firearm_properties.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/firing/weapon_fx.h"
#include "game/weapons/items/weapon_actor_ops.h"
#include "game/weapons/items/weapon_base.h"
#include "network/base/net_message.h"

namespace {
// Ten bits per count, so the clip and the reserve each need to stay at or below 1023 to arrive
// unchanged; 1024 would arrive as 0.
constexpr uint32_t kPackedMask = 0x3FFu;
constexpr int32_t kPistolType = 2;

// The slot is followed without a null check, and nearly every helper and operation below goes
// through here, so the firearm must sit in a slot before they are called.
WeaponHolder* AmmoHolder(const Firearm* f) { return f->slot->holder; }
bool AmmoAuthority(const Firearm* f) { return WeaponHolder_HasAuthority(AmmoHolder(f)); }
bool AmmoPlayerOwned(const Firearm* f) { return WeaponHolder_OwnerQueryA(AmmoHolder(f)); }
bool AmmoAiOwned(const Firearm* f) { return WeaponHolder_OwnerQueryB(AmmoHolder(f)); }
uint32_t AmmoSubState(const Firearm* f) { return f->secondWord & 0xFu; }

// The reserve is no field of the firearm: it is reached through the holder's table by
// props.ammoType, so a change of that type switches the reserve that is read and written. Null
// without a table, which callers have to test.
WeaponDef* AmmoDef(const Firearm* f) {
  WeaponDefTable* t = AmmoHolder(f)->definitions;
  return t ? WeaponDefTable_Get(t, f->props.ammoType) : nullptr;
}
// Widened to signed 64 bits so that the sums and differences built on it cannot wrap; a missing
// definition counts as an empty reserve.
int64_t AmmoReserve(const WeaponDef* def) { return def ? int64_t(WeaponDef_CurrentAmmo(def)) : 0; }

// The clip set to n, kept within [0, capacity].
void AmmoSetClip(Firearm* f, int64_t n) {
  const int64_t cap = Weapon_GetClipCapacity(f);
  if (n > cap) n = cap;
  // The floor is applied after the cap, so even a negative capacity ends at 0.
  if (n < 0) n = 0;
  Weapon_SetClipRounds(f, int32_t(n));
}

// The aim mode of the local player owning the firearm; -1 for other owners.
int32_t AmmoOwnerAimMode(const Firearm* f) {
  PlayerController* pc = Actor_GetControllerIfPlayer(AmmoHolder(f)->ownerId);
  return pc ? int32_t(pc->viewMode) : -1;
}

float AmmoInputValue(const PlayerController* pc, uint32_t slot) {
  // The end-to-end runs' trigger pull holds the trigger and the fire press.
  if (pc->testFire && (slot == kActWeaponAlt || slot == kActFire)) return 1.0f;
  // A blocked action reads as 0, which the callers' "> 0" tests take as not pressed. The test
  // press above has already returned, so a block does not stop it.
  return PlayerCtrl_IsActionBlocked(pc, slot) ? 0.0f : PlayerController_GetActionValue(pc, slot);
}
}  // namespace

bool Firearm_HasInfiniteAmmo(const Firearm* f) {
  return f->weaponType == kPistolType && GameMultiplayerServerSettings_Get()->ServerSettings_InfinitePistolAmmo();
}

// With 4 rounds in a clip of 10 and 3 in reserve, g is 6. A player's firearm gets e = 3, leaving a
// clip of 7 and an empty reserve; an AI owner's gets e = 6, a full clip, and the reserve also ends
// at 0.
bool Firearm_Reload(Firearm* f) {
  const int64_t d = f->clipRounds, c = Weapon_GetClipCapacity(f);
  const int64_t g = Firearm_IsSingleRoundReload(f) ? 1 : c - d;
  if (g <= 0) return false;
  WeaponDef* def = AmmoDef(f);
  const int64_t store = AmmoReserve(def);
  int64_t e = store;
  // AI owners never run dry, and neither do pistols with infinite ammunition.
  if (e >= g || !AmmoPlayerOwned(f) || Firearm_HasInfiniteAmmo(f)) e = g;
  // Where e was raised above the store, the reserve stops at 0 instead of wrapping: 3 - 6 would be
  // a huge unsigned count. A free refill smaller than the store is still deducted.
  if (def && !def->unlimited) def->ammo = uint32_t(e < store ? store - e : 0);
  AmmoSetClip(f, d + e);
  return e > 0;
}

bool Firearm_CanReload(Firearm* f) {
  if (f->clipRounds >= Weapon_GetClipCapacity(f)) return false;
  if (AmmoReserve(AmmoDef(f)) >= 1) return true;
  return Firearm_HasInfiniteAmmo(f) || AmmoAiOwned(f);
}

bool Firearm_AutoReloadAllowed(Firearm* f) {
  if (!Profile_Get().options.optionE) return false;  // the player's automatic reload option
  if (!(f->flagWord & kFirearmAutoReload)) return false;
  if (float(f->clipRounds) > f->props.lowAmmoThreshold) return false;
  // For owners other than a local player the aim mode is -1, so the trigger and the half-second
  // wait do not apply to them.
  if (AmmoOwnerAimMode(f) == 3) return !f->IsTriggerHeld() && f->lowAmmoTime > 0.5f;
  return true;
}

bool Firearm_TryAutoReload(Firearm* f) {
  if (!AmmoAuthority(f) || AmmoAiOwned(f) || !Firearm_AutoReloadAllowed(f) || !AmmoDef(f)) return false;
  if (AmmoReserve(AmmoDef(f)) < 1 && !Firearm_HasInfiniteAmmo(f)) return false;
  // This only requests the action; the rounds move later, in Firearm_Reload.
  if (!WeaponItem_RequestAction(f, kFirearmSubReload, 0)) return false;
  // Set only once the request was accepted. Firearm_UpdatePlayerInput clears it when the sub-state
  // is no longer reload.
  f->autoReloadPending = 1;
  HudPrompts_Get()->HudPrompt_ShowImmediate(1, kEntityGuidNone);
  return true;
}

// Giving 30 to a reserve of 50 with a maximum of 60 and a clip of 5 out of 20: the reserve takes
// 10, the clip is asked to hold 30 + 5 - 10 = 25 and stops at 20, so 15 go in. The result is 25,
// and the last 5 rounds are not taken.
int32_t Weapon_AddAmmo(Firearm* f, int32_t amount, bool fillClip) {
  WeaponDef* def = AmmoDef(f);
  if (!def || amount <= 0) return 0;
  const int64_t store = def->ammo, max = def->maxAmmo;
  int64_t next = store + amount;
  if (next > max) next = max;
  // A reserve already above its maximum takes nothing, and is not cut down to it either.
  int64_t taken = next > store ? next - store : 0;
  def->ammo = uint32_t(store + taken);
  int64_t toClip = 0;
  if (fillClip && taken < amount) {
    const int64_t before = f->clipRounds;
    AmmoSetClip(f, int64_t(amount) + before - taken);
    toClip = f->clipRounds - before;
    // A thrown weapon's round shows in the hand once the clip holds one;
    // the owner's attachment table takes it away with the presentation.
  }
  // A clip that stood above its capacity is lowered by the clamp, which makes toClip negative; it
  // then counts as nothing taken.
  const int64_t result = taken + (toClip > 0 ? toClip : 0);
  return int32_t(result > amount ? amount : result);
}

bool Weapon_CanTakeAmmo(Firearm* f, bool fillClip) {
  WeaponDef* def = AmmoDef(f);
  if (!def) return true;
  // An unlimited reserve never counts as having room, so for it only a clip with space can accept
  // ammunition.
  if (!def->unlimited && def->ammo < def->maxAmmo) return true;
  return fillClip && f->clipRounds < Weapon_GetClipCapacity(f);
}

// ---- the ammunition state ---------------------------------------------------------

uint32_t Firearm_PackAmmoState(Firearm* f) {
  // A reserve of 90 and a clip of 17 pack to 90 + 17 * 1024 = 17498.
  const uint32_t store = uint32_t(AmmoReserve(AmmoDef(f))) & kPackedMask;
  return store | ((uint32_t(f->clipRounds) & kPackedMask) << 10);
}

void Firearm_ApplyAmmoState(Firearm* f, uint32_t packed) {
  // Both counts are replaced, not added to, so applying the same word twice gives the same result.
  // The clip is clamped again to the capacity known here.
  AmmoSetClip(f, (packed >> 10) & kPackedMask);
  WeaponDef* def = AmmoDef(f);
  if (def && !def->unlimited) def->ammo = packed & kPackedMask;
}

void Firearm_SendAmmoState(Firearm* f) {
  WeaponHolder* h = AmmoHolder(f);
  if (!WeaponHolder_HasAuthority(h)) return;
  // The reload comes before the packing below, so the word carries the new counts. The message
  // goes out even when no round was loaded.
  if (Firearm_Reload(f))
    CombatTrace_Reload(h->ownerId, f->id, f->clipRounds, int32_t(AmmoReserve(AmmoDef(f))));
  // The holder routes by the slot's id, so the first word names the slot.
  const uint32_t payload[3] = {f->slot->slotId, f->id, Firearm_PackAmmoState(f)};
  WeaponHolder_PostToOwner(h, kMsgItemFire, payload, sizeof(payload), h->ownerId);
}

bool Firearm_ShowGlint(Firearm* f) {
  // The glint belongs to the presentation; without one the owner entity
  // is told.
  if (f->fx) return ScopeGlint_Update(static_cast<WeaponFx*>(f->fx));
  WeaponHolder* h = AmmoHolder(f);
  if (!h->ownerEntity) return false;
  WeaponHolder_PostToOwner(h, kGameMsgScopeGlint, nullptr, 0, kNetDestLocalObject);
  return true;
}

// "handled" tells whether the message type was the firearm's own; a message that is recognised but
// ignored still counts as handled, so the base item does not see it.
bool Firearm_HandleMessage(Firearm* f, NetMessage* m, bool* handled) {
  *handled = true;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  uint32_t packed = 0;
  // The packed word is the third of three 32-bit words, hence 12 bytes at least and offset 8. A
  // shorter payload changes no counts.
  const bool hasWord = p && m->payloadLength >= 12;
  if (hasWord) std::memcpy(&packed, p + 8, 4);
  switch (m->type) {
    case kMsgItemFire:
    case kMsgSlotGive:
      // The machine with authority keeps its own counts. Elsewhere a message older than the last
      // applied one is dropped, so a late arrival cannot bring back old counts; one with an equal
      // time is still applied.
      if (!hasWord || AmmoAuthority(f) || m->time < f->lastMessageTime) return true;
      Firearm_ApplyAmmoState(f, packed);
      f->lastMessageTime = m->time;
      return true;
    case kGameMsgAmmoResyncA:
    case kGameMsgAmmoResyncB:
      // Resyncs apply whatever their time and leave lastMessageTime as it was.
      if (hasWord && !AmmoAuthority(f)) Firearm_ApplyAmmoState(f, packed);
      return true;
    case kMsgItemEmptied:
      f->clipRounds = 0;
      // A thrown weapon hit in the hand: its round goes too.
      if (f->weaponType == 5 && f->props.roundAttachment)
        if (ChildObjectTable* t = WeaponItem_AttachmentTable(f)) ChildObjectTable_Invoke(t, f->props.roundAttachment);
      return true;
    case kGameMsgScopeGlint:
      // Other weapon types leave the switch here, so the message is reported as not handled and
      // goes on to the base item.
      if (f->weaponType != 1) break;
      Firearm_ShowGlint(f);
      return true;
    default:
      break;
  }
  *handled = false;
  return false;
}

// ---- the player's input -------------------------------------------------------------

void Firearm_UpdatePlayerInput(Firearm* f, Actor* body) {
  // Without a local controller nothing is touched, triggerHeld included.
  PlayerController* pc = Actor_GetControllerIfPlayer(AmmoHolder(f)->ownerId);
  if (!pc) return;
  const bool heldBack = (pc->flags & kFirearmInputHeldBack) != 0;
  const bool held = !heldBack && AmmoInputValue(pc, kActFire) > 0.0f;
  const bool pressed = !heldBack && AmmoInputValue(pc, kActWeaponAlt) > 0.0f;
  const float reload = AmmoInputValue(pc, kActReload);
  WeaponActorOps* ops = WeaponActorOps_Get();
  // With no body, or a body without a move, nothing is forbidden.
  const bool forbiddingMove = body && ops->HasMove(body) && !ops->MoveAllows(body);
  const bool refused = forbiddingMove;
  f->triggerHeld = held && !refused ? 1 : 0;
  const uint32_t sub = AmmoSubState(f);
  if (f->autoReloadPending) {
    if (sub != kFirearmSubReload) f->autoReloadPending = 0;
    // During a round-by-round reload a held trigger can break in as soon as the clip holds a
    // round, without waiting for a full one.
    if (held && Firearm_IsSingleRoundReload(f) && f->clipRounds != 0) {
      f->RequestUse(0, 0);
      f->secondWord &= ~0xF0000u;
    }
  }
  const bool busy = WeaponItem_IsBusy(f);
  // A forbidding move ends firing, but a reload in progress carries on.
  if (refused && busy && sub != kFirearmSubReload) f->OnActionEnd(sub, 0);
  const uint32_t s = WeaponItem_S(f);
  const bool clipFull = f->clipRounds >= Weapon_GetClipCapacity(f);
  // Besides state 3, a reload may cut into single fire, though only for a firearm that has a
  // presentation.
  const bool mayStartReload = s == 3 || (busy && sub == kFirearmSubSingleFire && f->fx);
  // Tested before the trigger, and it returns even when the request is refused, so reload wins
  // when both are pressed in one frame.
  if (reload > 0.0f && f->CanReload() && !forbiddingMove && f->props.canReload && !clipFull && mayStartReload) {
    if (WeaponItem_RequestAction(f, kFirearmSubReload, 0)) f->autoReloadPending = 1;
    return;
  }
  if (s != 3 || refused) return;
  // Single fire needs the press; holding does nothing. Full auto also goes on from a held trigger
  // while the clip has rounds, and with an empty clip only a press still requests it.
  if (!Weapon_IsFullAuto(f)) {
    if (pressed) WeaponItem_RequestAction(f, kFirearmSubSingleFire, 0);
  } else if (pressed || (held && f->clipRounds != 0)) {
    WeaponItem_RequestAction(f, kFirearmSubAutoFire, 0);
  }
}

// ---- the firearm's operations ---------------------------------------------------------

bool Firearm::Reload() { return Firearm_Reload(this); }
bool Firearm::CanReload() { return Firearm_CanReload(this); }
bool Firearm::TryAutoReload() { return Firearm_TryAutoReload(this); }
void Firearm::UpdatePlayerInput(Actor* body) { Firearm_UpdatePlayerInput(this, body); }

void Firearm::OnAction(uint32_t subState) {
  switch (subState) {
    case kFirearmSubReload:
      actionStatus = 0;
      burstCounter = 0;
      break;
    case kFirearmSubAutoFire:
      triggerHeld = 1;
      burstCounter = 0;
      StartFiringFx();
      break;
    case kFirearmSubSingleFire: {
      triggerHeld = 1;
      // An upper limit below the lower one is raised to it, so span is at least 1 and the modulo
      // never divides by zero. With limits 2 and 5, span is 4; a random 14 gives 7 % 4 = 3 and a
      // burst of 5.
      const int32_t lo = props.burstMin, hi = props.burstMax > lo ? props.burstMax : lo;
      const uint32_t span = uint32_t(int64_t(hi) - lo + 1);
      burstLength = burstCounter = lo + int32_t((Random_Next() >> 1) % span);
      StartFiringFx();
      break;
    }
    default:
      break;
  }
}

void Firearm::OnActionEnd(uint32_t subState, uint32_t a) {
  // The second argument matters only for a reload; the firing sub-states ignore it.
  if (subState == kFirearmSubReload) ShowAttachments(a != 0);
  else if (subState == kFirearmSubAutoFire || subState == kFirearmSubSingleFire) UpdateFiringLoop();
}

bool Firearm::IsTriggerHeld() {
  if (!triggerHeld) return false;
  WeaponHolder* h = AmmoHolder(this);
  // Without authority or a body the stored flag alone decides. Otherwise the move is asked again,
  // since it may have begun after the input was read.
  if (!WeaponHolder_HasAuthority(h) || !h->actor) return true;
  WeaponActorOps* ops = WeaponActorOps_Get();
  return !(ops->HasMove(h->actor) && !ops->MoveAllows(h->actor));
}

uint32_t Firearm::GetStateBits() {
  // An idle firearm reports only bits 13 to 16 of its state.
  if (!WeaponItem_IsBusy(this)) return state & 0x1E000u;
  // The low byte is replaced by 1 for a reload and 0 for any other action: 0x30001 stays 0x30001,
  // while 0x30002 becomes 0x30000.
  return (secondWord & ~0xFFu) | ((secondWord & 0xFu) == kFirearmSubReload ? 1u : 0u);
}

bool Firearm::HandleMessage(NetMessage* m) {
  bool handled = false;
  const bool result = Firearm_HandleMessage(this, m, &handled);
  return handled ? result : WeaponItem::HandleMessage(m);
}

// ---- records --------------------------------------------------------------------------

int64_t Firearm_CheckpointRecordBytes(uint32_t version, uint32_t itemVersion) {
  if (version < 4 || version > kFirearmCheckpointVersion) return -1;
  const int64_t item = WeaponItem_CheckpointRecordBytes(itemVersion);
  // Version 4 adds one word to the item's record (the burst), version 5 a second (the ammunition
  // type) and version 6 a third (the clip): 4, 8 and 12 bytes.
  return item < 0 ? -1 : item + 4 * int64_t(version - 3);
}

bool Firearm_SkipCheckpoint(ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  // The item's record opens with its own version, so this word has to be read before the remaining
  // length can be worked out.
  const uint32_t itemVersion = in.U32();
  const int64_t bytes = Firearm_CheckpointRecordBytes(version, itemVersion);
  // A failed read may have left meaningless versions, so the stream is checked before the length
  // is used.
  if (!in.ok || bytes < 0) return false;
  in.Skip(uint64_t(bytes));
  return in.ok;
}

bool Firearm_SkipState(ChunkReader* r) {
  RecordReader in{r};
  in.Skip(kFirearmStateBytes);
  return in.ok;
}

// The order here must match Firearm_ReadCheckpoint, and the number of words
// Firearm_CheckpointRecordBytes. A new field needs a new version in all three.
void Firearm_WriteCheckpoint(Firearm* f, ChunkWriter* w) {
  ChunkWriter_WriteU32(w, kFirearmCheckpointVersion);
  // The qualified call is required: a plain WriteCheckpoint would reach Firearm's own method,
  // which calls back into this function without end.
  f->WeaponItem::WriteCheckpoint(w);
  ChunkWriter_WriteU32(w, uint32_t(f->burstLength));
  ChunkWriter_WriteU32(w, f->props.ammoType);
  ChunkWriter_WriteU32(w, uint32_t(f->clipRounds));
}

bool Firearm_ReadCheckpoint(Firearm* f, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version < 4 || version > kFirearmCheckpointVersion) return false;
  if (!f->WeaponItem::ReadCheckpoint(r)) return false;
  const int32_t burst = int32_t(in.U32());
  const uint32_t ammo = version >= 5 ? in.U32() : 0;
  const int32_t clip = version >= 6 ? int32_t(in.U32()) : f->clipRounds;
  // The firearm's fields are assigned only after every word was read, so a cut-off record leaves
  // them unchanged. The base item has already been read by then and keeps its new values.
  if (!in.ok) return false;
  f->burstLength = burst;
  f->props.ammoType = ammo;
  AmmoSetClip(f, clip);
  return true;
}

// No firearm version is written, so both ends must agree on these three words; they are the 12 in
// kFirearmStateBytes, which Firearm_SkipState relies on.
void Firearm_WriteState(Firearm* f, ChunkWriter* w) {
  f->WeaponItem::WriteState(w);
  ChunkWriter_WriteU32(w, uint32_t(f->burstLength));
  ChunkWriter_WriteU32(w, f->props.ammoType);
  ChunkWriter_WriteU32(w, uint32_t(f->clipRounds));
}

bool Firearm_ReadState(Firearm* f, ChunkReader* r) {
  if (!f->WeaponItem::ReadState(r)) return false;
  RecordReader in{r};
  const int32_t burst = int32_t(in.U32());
  const uint32_t ammo = in.U32();
  const int32_t clip = int32_t(in.U32());
  if (!in.ok) return false;
  f->burstLength = burst;
  f->props.ammoType = ammo;
  // The count from the stream goes through the clamp, so -3 becomes 0 and a count above the
  // capacity becomes a full clip.
  AmmoSetClip(f, clip);
  return true;
}

bool Firearm::ReadCheckpoint(ChunkReader* r) { return Firearm_ReadCheckpoint(this, r); }
void Firearm::WriteCheckpoint(ChunkWriter* w) { Firearm_WriteCheckpoint(this, w); }
bool Firearm::ReadState(ChunkReader* r) { return Firearm_ReadState(this, r); }
void Firearm::WriteState(ChunkWriter* w) { Firearm_WriteState(this, w); }
