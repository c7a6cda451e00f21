// The Character's "ENTI" class data (versions 3 to 27, written as 27), its
// blueprint attributes and the loadout it is equipped from.
#include <cstring>
#include <initializer_list>

#include "animation/services/game_flow_view.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "app/console.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/characters/actor/actor.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_appearance.h"
#include "foundation/streams/record_reader.h"
#include "game/flow/profile/loadout.h"
#include "entity/objects/physical/physical_services.h"
#include "game/flow/services/ai_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_difficulty.h"
#include "game/flow/services/game_multiplayer_setup.h"
#include "network/base/net_message.h"
#include "physics/characters/box_shapes.h"
#include "physics/characters/char_physics.h"
#include "resources/blueprint.h"

namespace {
// The Character's own fields of a record, taken over only once the whole
// record was read.
struct CharacterRecord {
  // The initial values are what a Character gets when its record is too old to hold a field: one
  // of version 11 leaves squadId at none and postureType at 0, crouching.
  uint32_t stateFlags = 0;
  EntityGuid playerInfoId = 1000;  // records before version 5 name none
  uint32_t activeMask = 0;
  Vec3 homePosition{0, 0, 0};
  Matrix3 homeOrientation = Matrix3_Identity();
  uint32_t deadPoseAnim = 0;
  EntityGuid squadId = kEntityGuidNone;
  EntityGuid linkedNodeId = kEntityGuidNone;
  uint32_t postureType = 0;
  EntityGuid vehicleId = kEntityGuidNone;
  EntityGuid spawnerId = kEntityGuidNone;
  uint32_t seatFlags = 0;
  uint8_t homeFromBody = 0;
  uint8_t deathAnnounced = 0;
  EntityGuid partnerId = kEntityGuidNone;
  EntityGuid carrierId = kEntityGuidNone;
  EntityGuid seatVehicleId = kEntityGuidNone;
};

bool ReadWeaponHolderBlock(Character* c, ChunkReader* r) {
  // Without a holder the block still has to be read past: a holder of the
  // weapons' service reads it (the default takes the empty block).
  return GameWeaponsHolders_Get()->WeaponHolder_Load(c->weaponHolder, r);
}

// Reads the fields in stream order, each gated by the versions that hold it. Plain values land in
// rec and the loadout in its own argument, while the holder block is loaded into the Character's
// holder as it is met. A value that is no longer used must still be read past, or everything after
// it shifts.
bool ReadOwnFields(Character* c, ChunkReader* r, uint32_t version, CharacterRecord* rec, Loadout* loadout,
                   bool* hasLoadout) {
  RecordReader in{r};
  rec->stateFlags = in.U32();
  if (version >= 4 && version <= 13) in.U32();
  if (version >= 5) {
    rec->playerInfoId = in.U32();
    rec->activeMask = in.U32();
  }
  if (version >= 7) {
    rec->homePosition = in.V3();
    for (uint32_t row = 0; row < 3; ++row)
      for (uint32_t col = 0; col < 3; ++col) rec->homeOrientation.m[row][col] = in.F32();
  }
  if (version >= 8) rec->deadPoseAnim = in.U32();
  // The holder block is read from r directly, past the RecordReader, so a failure so far has to be
  // caught before it.
  if (!in.ok) return false;
  // Versions from 17 on always hold the block, version 9 has a byte that says whether it follows,
  // and the others have none.
  bool holderBlock = version >= 17;
  if (version == 9) holderBlock = in.U8() != 0;
  if (!in.ok) return false;
  if (holderBlock && !ReadWeaponHolderBlock(c, r)) {
    Console_PrintfNarrow("Character %u: weapon holder block not read", c->guid);
    return false;
  }
  // Dropped data of older versions, differing in size: version 12 skips 88 + 20 + 12 = 120 bytes,
  // version 13 skips 88 + 24 + 12 = 124, and version 16 only 24.
  if (version >= 11 && version <= 14) in.Skip(4 + 4 + 16 + 20 + 12 + 32);
  if (version >= 11 && version <= 12) in.Skip(5 * 4);
  if (version >= 13 && version <= 20) in.Skip(6 * 4);
  if (version >= 11 && version <= 14) in.Skip(12);
  if (version >= 12) rec->squadId = in.U32();
  if (version >= 14) rec->linkedNodeId = in.U32();
  if (!in.ok) return false;
  if (version >= 16) {
    if (!Loadout_Read(loadout, r)) return false;
    *hasLoadout = true;
  }
  if (version >= 17) rec->postureType = in.U32();
  if (version >= 18) rec->vehicleId = in.U32();
  if (version >= 19) rec->spawnerId = in.U32();
  // Version 22 has both this unused byte and the seat flags after it.
  if (version >= 20 && version <= 22) in.U8();
  if (version >= 22) rec->seatFlags = in.U32();
  if (version >= 24) rec->homeFromBody = in.U8() != 0 ? 1 : 0;
  if (version >= 25) rec->deathAnnounced = in.U8() != 0 ? 1 : 0;
  if (version >= 26) {
    rec->partnerId = in.U32();
    rec->carrierId = in.U32();
  }
  if (version >= 27) rec->seatVehicleId = in.U32();
  return in.ok;
}
}  // namespace

// Checks the version, reads the entity block and the Character's own fields, and only then copies
// the fields over. Role, physics and posture follow in that order, since each step builds on the
// one before.
bool Character_Load(Character* c, ChunkReader* r) {
  RecordReader in{r};
  const uint32_t version = in.U32();
  if (!in.ok || version < kCharacterOldestVersion || version > kCharacterVersion) {
    Console_PrintfNarrow("Character %u: record version %u not known (%u to %u)", c->guid, version,
                         kCharacterOldestVersion, kCharacterVersion);
    return false;
  }
  // Versions 6 to 10 keep the entity block behind the Character's own fields, all others in front,
  // so exactly one of the two GameEntity_Load calls runs.
  const bool entityBlockLast = version >= 6 && version <= 10;
  if (!entityBlockLast && !GameEntity_Load(c, r)) return false;
  CharacterRecord rec;
  Loadout loadout;
  bool hasLoadout = false;
  if (!ReadOwnFields(c, r, version, &rec, &loadout, &hasLoadout)) {
    // The local loadout may already be partly filled, so the failing paths from here on reset it
    // before they return.
    Loadout_Reset(&loadout);
    Console_PrintfNarrow("Character %u: record of version %u cut short; its fields are kept", c->guid, version);
    return false;
  }
  if (entityBlockLast && !GameEntity_Load(c, r)) {
    Loadout_Reset(&loadout);
    return false;
  }
  c->stateFlags = rec.stateFlags;
  c->homePosition = rec.homePosition;
  c->homeOrientation = rec.homeOrientation;
  // An older record must not wipe the pose that Character_ApplyAttributes may have taken from the
  // blueprint.
  if (version >= 8) c->deadPoseAnim = rec.deadPoseAnim;
  c->squadId = rec.squadId;
  c->linkedNodeId = rec.linkedNodeId;
  if (hasLoadout) {
    // The old loadout is reset before it is overwritten. The local one is not reset on this path,
    // as c->loadout now holds its contents.
    Loadout_Reset(&c->loadout);
    c->loadout = loadout;
  }
  c->vehicleId = rec.vehicleId;
  c->spawnerId = rec.spawnerId;
  c->seatFlags = rec.seatFlags;
  c->homeFromBody = rec.homeFromBody;
  c->deathAnnounced = rec.deathAnnounced;
  c->partnerId = rec.partnerId;
  c->carrierId = rec.carrierId;
  c->seatVehicleId = rec.seatVehicleId;
  // A busy brain gives up the stored seat vehicle, and without seat flags it is also told so by
  // message 42.
  if (version >= 27 && c->behaviour && c->seatVehicleId != kEntityGuidNone &&
      (c->behaviour->flags & kBrainFlagBusy)) {
    c->seatVehicleId = kEntityGuidNone;
    if (c->seatFlags == 0) {
      // Message 42 straight to the brain, as the Character's handler hands
      // it on: byte 4 is 0.
      uint8_t payload[8] = {};
      // Message and payload live on the stack and end with this block, so the brain is called
      // directly and nothing may hold on to them.
      NetMessage m{};
      m.type = 42;
      m.subtype = c->classId;
      m.target = m.destination = c->guid;
      m.payload = payload;
      m.payloadLength = sizeof(payload);
      m.sender = kNetMachineLocal;
      c->behaviour->HandleMessage(&m);
    }
  }
  if (Character_IsPlayer(c)) {
    Character_BecomePlayer(c, rec.playerInfoId);
    // The player's Character comes back with full health, whatever it had when the state was
    // saved.
    c->health = c->maxHealth;
  } else {
    Character_BecomeAI(c, kEntityGuidNone);
  }
  if (c->physics) {
    const bool player = Character_IsPlayer(c);
    if (const BoxShapeEntry* box = BoxShapeBlueprint_Get(player ? kPlayerBox : kSoldierBox))
      CharPhysics_SetupBody(c->physics, player ? 1 : 0, box->shape, CharPhysics_ResponseForClass(c->classId, player),
                            c->collisionGroup);
    // Only the low eight bits of the stored mask are used.
    CharPhysics_SetFlagMask(c->physics, uint8_t(rec.activeMask));
  }
  // Comes after the body setup because it replaces the starting box with the one for the stored
  // posture. A stored value above 3 changes nothing.
  Character_SetPosture(c, rec.postureType);
  return true;
}

void Character_Save(Character* c, ChunkWriter* w) {
  // The player's Character stands where its living body is when the state is
  // taken: a checkpoint's body is made again from the Character, and gives
  // the player back where the checkpoint was taken.
  if (Character_IsPlayer(c)) {
    Actor* body = Character_FindBody(c);
    if (body && !Actor_IsDead(body)) c->SetTransform(body->GetPosition(), body->GetOrientation(), false);
  }
  // The order from here on has to match ReadOwnFields for version 27. A new field needs a higher
  // version number and its own gate there, or existing records would be misread.
  ChunkWriter_WriteU32(w, kCharacterVersion);
  GameEntity_Save(c, w);
  ChunkWriter_WriteU32(w, c->stateFlags);
  ChunkWriter_WriteU32(w, c->playerInfoId);
  // Bit 1 of the mask is left out of the record, and a Character without physics writes 0.
  // Character_Load hands the value to CharPhysics_SetFlagMask.
  ChunkWriter_WriteU32(w, c->physics ? (c->physics->kinematicMask & ~0x2u) : 0u);
  ChunkWriter_WriteVec3(w, &c->homePosition.x);
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t col = 0; col < 3; ++col) ChunkWriter_WriteF32(w, c->homeOrientation.m[row][col]);
  ChunkWriter_WriteU32(w, c->deadPoseAnim);
  GameWeaponsHolders_Get()->WeaponHolder_Save(c->weaponHolder, w);
  ChunkWriter_WriteU32(w, c->squadId);
  ChunkWriter_WriteU32(w, c->linkedNodeId);
  Loadout_Write(&c->loadout, w);
  ChunkWriter_WriteU32(w, c->postureType);
  ChunkWriter_WriteU32(w, c->vehicleId);
  ChunkWriter_WriteU32(w, c->spawnerId);
  ChunkWriter_WriteU32(w, c->seatFlags);
  ChunkWriter_WriteU8(w, c->homeFromBody);
  ChunkWriter_WriteU8(w, c->deathAnnounced);
  ChunkWriter_WriteU32(w, c->partnerId);
  ChunkWriter_WriteU32(w, c->carrierId);
  ChunkWriter_WriteU32(w, c->seatVehicleId);
}

void Character::Load(ChunkReader* reader) { Character_Load(this, reader); }
void Character::Save(ChunkWriter* writer) { Character_Save(this, writer); }

// ---- attributes ----------------------------------------------------------------------------

void Character_SetLoadoutKey(Character* c, const AttribSet* set) {
  // Stays 0 when the set names no loadout, and Character_EquipLoadoutOf then works without a
  // blueprint entry.
  c->loadout.blueprintKey = AttribSet_GetHash(set, kLoadoutBlueprint, 0);
}

void Character_ApplyAttributes(Character* c, const AttribSet* set) {
  c->GameEntity::ApplyBlueprint(set);
  // Without a set only the GameEntity part runs, and the values below keep what they had.
  if (!set) return;
  c->tuning1 = AttribSet_GetFloat(set, 0x98BEF1D6u, 1.0f);
  c->incapacitatedTime = AttribSet_GetFloat(set, 0x972806B9u, 20.0f);
  c->tuning2 = AttribSet_GetFloat(set, 0xCA24F0EDu, 100.0f);
  // The soldiers' counterpart of incapacitatedTime: Character_SetIncapacitatedTime gives them 15
  // by default, the player's Character 20.
  c->tuning3 = AttribSet_GetFloat(set, 0x05F6D915u, 15.0f);
  c->tuning4 = AttribSet_GetFloat(set, 0xB800FC3Bu, 30.0f);
  c->tuning5 = AttribSet_GetFloat(set, 0x16CE3877u, 40.0f);
  // One of two revive lengths: Character_StartRevive takes this one with useFirst set, else
  // resuscitationTime, 8 against 10 by default.
  c->tuning6 = AttribSet_GetFloat(set, 0xE639B647u, 8.0f);
  c->resuscitationTime = AttribSet_GetFloat(set, 0x19D5C472u, 10.0f);
  c->tuning7 = AttribSet_GetFloat(set, 0x3B6B2AA2u, 2.0f);
  c->maxHealth = AttribSet_GetFloat(set, 0x4DB5A07Cu, 100.0f);
  c->health = c->maxHealth;
  // Kept level with health; a higher old value would look like damage to
  // Character_UpdateRegeneration and restart its wait.
  c->lastHealth = c->GetHealth();
  // A pose that is already set, for instance from a record, wins over the blueprint's.
  if (c->deadPoseAnim == 0) c->deadPoseAnim = AttribSet_GetHash(set, 0x85595743u, 0);
  c->isSniper = AttribSet_GetBool(set, 0xA61A6641u, false) ? 1 : 0;
  c->coverHold = AttribSet_GetFloat(set, 0xE8C42A11u, 4.0f);
  c->coverRetry = AttribSet_GetFloat(set, 0xC5958D7Cu, 0.5f);
  c->coverWait = AttribSet_GetFloat(set, 0x78270AD6u, 7.5f);
  if (AttribSet_GetBool(set, 0xE1CF125Au, false)) c->modeFlags |= kCharModeAttrib13;
  else c->modeFlags &= ~kCharModeAttrib13;
  Character_SetLoadoutKey(c, set);
  Character_ChooseBodySet(c, set);
}

void Character::ApplyBlueprint(const AttribSet* set) { Character_ApplyAttributes(this, set); }

// ---- the loadout ------------------------------------------------------------------------------

namespace {
// Room for a holder's state handed to the body.
constexpr uint32_t kHolderHandOverBytes = 4096;
// Indexed by loadout slot. There are four weapon keys but three ammunition keys, so slot 3 has no
// ammunition entry.
constexpr uint32_t kSlotWeaponKeys[4] = {0x73A104C6u, 0x163EC7F5u, 0x8C12610Eu, 0x38E1084Au};
constexpr uint32_t kSlotAmmoKeys[3] = {0x7398D996u, 0x16369CC5u, 0x8C0A35DEu};
constexpr uint32_t kLoadoutUnlimitedItem = 0xE1232EE3u;
constexpr uint32_t kLoadoutItemList = 0x00317B13u;       // "item"
constexpr uint32_t kLoadoutItemCountList = 0x8096C9DCu;  // "itemcount"
constexpr uint32_t kDifficultyRifleCap = 0xC9FDCC36u;
constexpr uint32_t kWeaponSlot2Cap = 0x1DFDA195u;
constexpr uint32_t kDifficultySlot2Factor = 0x658C6EEDu;

class IntListVisitor : public AttribListVisitor {
 public:
  static constexpr uint32_t kMax = 64;
  bool Item(uint32_t /*index*/, NameHash /*key*/, const AttribValue& value) override {
    // The array holds 64 values; the next one is refused instead of written past its end.
    if (count == kMax) return false;
    values[count++] = value.i;
    return true;
  }
  int32_t values[kMax] = {};
  uint32_t count = 0;
};

void HandHolderToBody(Character* c) {
  // A body made from an announcement sent before this loadout (the player's
  // announces itself while its level loads) takes the holder's state now,
  // as the announcement would have carried it.
  Actor* body = Character_FindBody(c);
  if (!body || !body->weaponHolder || !c->weaponHolder) return;
  MemoryStream* ms = MemoryStream_Create(kHolderHandOverBytes);
  if (!ms) return;
  MemoryStreamWriter writer(ms);
  GameWeaponsHolders* weapons = GameWeaponsHolders_Get();
  weapons->WeaponHolder_WriteNetState(c->weaponHolder, &writer);
  // A state that did not fit into the buffer is not handed over at all, so the body keeps its
  // holder as it was.
  if (!ms->overflowed) {
    MemReadStream stream(ms->Data(), ms->BytesWritten());
    ChunkReader_EnterBody(&stream, ms->BytesWritten());
    if (!weapons->WeaponHolder_ReadNetState(body->weaponHolder, &stream))
      Console_PrintfNarrow("Character %u: its body did not take the weapon holder's state", c->guid);
  }
  // Only now, since the reading stream works on this buffer's memory; an overflow ends up here as
  // well.
  MemoryStream_Destroy(ms);
}
}  // namespace

// Every negative ammunition count is passed on as -1, and a weapon that could not be created gets
// no count.
void Character_AddWeapon(Character* c, uint32_t key, int32_t ammunition) {
  GameWeaponsSlots* weapons = GameWeaponsSlots_Get();
  if (!weapons->Weapon_Create(c->weaponHolder, key)) return;
  weapons->WeaponDef_SetAmmunition(c->weaponHolder, key, ammunition < 0 ? -1 : ammunition);
}

void Character_AddItem(Character* c, uint32_t id, int32_t count) {
  GameWeaponsSlots_Get()->WeaponSlot_AddItem(c->weaponHolder, kWeaponGroupItem, id, count < 0 ? -1 : count);
}

void Character_EquipLoadout(Character* c) { Character_EquipLoadoutOf(c, c->playerInfoId); }

// Rebuilds the holder from nothing: clear it, add and select the weapons, add and select the
// items, then copy the result to the body. The player id serves only to look up the side in game
// type 13.
void Character_EquipLoadoutOf(Character* c, uint32_t playerInfoId) {
  if (!c->weaponHolder) return;
  WeaponHolder* holder = c->weaponHolder;
  const Loadout& l = c->loadout;
  GameWeaponsHolders_Get()->WeaponHolder_DeleteAllSlots(holder);
  // Without a blueprint entry no weapons are added, not even chosen ones, while the items of an
  // explicit choice still are.
  const AttribSet* entry = l.blueprintKey ? Blueprint_FindProperty(kLoadoutBlueprint, l.blueprintKey) : nullptr;
  GameWeaponsHolders_Get()->WeaponDefTable_Clear(holder);
  GameWeaponsSlots_Get()->WeaponSlot_Construct(holder, kWeaponGroupWeapon, 0, true);
  if (entry) {
    const bool sides = GameFlowView_Get()->GameType() == 13;
    uint8_t side = 0;
    const bool hasSide = sides && GameMultiplayerSetup_Get()->PlayerList_Side(playerInfoId, &side);
    for (uint32_t j = 0; j < 4; ++j) {
      uint32_t key = l.explicitChoice ? l.weapons[j] : AttribSet_GetHash(entry, kSlotWeaponKeys[j], 0);
      // In game type 13 side 0 goes without slot 0 and the other side without slots 1 and 2; slot
      // 3 stays for both. A player with no known side keeps all four.
      if (hasSide && ((side == 0 && j == 0) || (side != 0 && (j == 1 || j == 2)))) key = 0;
      if (key == 0) continue;
      // The count comes from the blueprint entry even when the weapon was chosen explicitly.
      int32_t ammunition = j < 3 ? AttribSet_GetInt(entry, kSlotAmmoKeys[j], -1) : -1;
      const AttribSet* difficulty = GameMultiplayerDifficulty_Get()->Difficulty_GetWeaponBlueprint();
      if (j == 0 && difficulty) {
        AttribValue cap{};
        // Looked up first to learn whether the difficulty sets a cap at all. With a cap of 60, 120
        // becomes 60, while -1 is below the cap and stays -1.
        if (AttribSet_Find(difficulty, kDifficultyRifleCap, &cap)) {
          const int32_t limit = AttribSet_GetInt(difficulty, kDifficultyRifleCap, ammunition);
          if (ammunition > limit) ammunition = limit;
        }
        AttribValue_FreeString(&cap);
      } else if (j == 2) {
        const AttribSet* weapon = Blueprint_FindProperty(kWeaponBlueprint, key);
        const int32_t base = AttribSet_GetInt(weapon, kWeaponSlot2Cap, 10);
        const int32_t factor = difficulty ? AttribSet_GetInt(difficulty, kDifficultySlot2Factor, 1) : 1;
        // The weapon's own cap, 10 by default, times the difficulty's factor: 30 with a base of 10
        // and a factor of 2 ends at 20. Without a difficulty set the factor is 1, so this cap
        // still applies.
        const int32_t limit = base * factor;
        if (ammunition > limit) ammunition = limit;
      }
      Character_AddWeapon(c, key, ammunition);
    }
  }
  uint32_t current = 0;
  // The order is the preference: a class 0 weapon is taken in hand first, then class 2, then class
  // 1. With none of them, the holder's current item is selected again.
  for (uint32_t cls : {0u, 2u, 1u}) {
    current = GameWeaponsSlots_Get()->WeaponSlot_FindItemIdByClass(holder, kWeaponGroupWeapon, cls);
    if (current) break;
  }
  if (!current) current = GameWeaponsSlots_Get()->WeaponSlot_CurrentItem(holder, kWeaponGroupWeapon);
  GameWeaponsSlots_Get()->WeaponSlot_Select(holder, kWeaponGroupWeapon, current, true);
  GameWeaponsSlots_Get()->WeaponSlot_Construct(holder, kWeaponGroupItem, 1, false);
  if (l.explicitChoice) {
    if (l.extraItem) Character_AddItem(c, l.extraItem, -1);
    for (uint32_t i = 0; i < l.itemCount; ++i) {
      // itemCount may be larger than the number of stored entries; the check keeps the reads
      // inside them and passes 0 for the rest.
      const int32_t id = i < l.itemsStored ? l.itemIds[i] : 0;
      const int32_t count = i < l.itemsStored ? l.itemCounts[i] : 0;
      Character_AddItem(c, uint32_t(id), count);
    }
  } else if (entry) {
    if (const uint32_t unlimited = AttribSet_GetHash(entry, kLoadoutUnlimitedItem, 0))
      Character_AddItem(c, unlimited, -1);
    IntListVisitor ids, counts;
    AttribSet_ReadNumberedList(entry, kLoadoutItemList, &ids);
    AttribSet_ReadNumberedList(entry, kLoadoutItemCountList, &counts);
    // Ids and counts belong together by position, so lists of unequal length add nothing. Ids A
    // and B with counts 2 and 0 add only A.
    if (ids.count == counts.count)
      for (uint32_t i = 0; i < ids.count; ++i)
        if (counts.values[i] != 0) Character_AddItem(c, uint32_t(ids.values[i]), counts.values[i]);
  }
  if (const uint32_t first = GameWeaponsSlots_Get()->WeaponSlot_FirstItem(holder, kWeaponGroupItem))
    GameWeaponsSlots_Get()->WeaponSlot_Select(holder, kWeaponGroupItem, first, true);
  // Last, so that the body receives the finished holder with its selections.
  HandHolderToBody(c);
}

