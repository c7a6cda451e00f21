// The game's pickup body: its registry, the state stream and record, the
// claim, the looks of flags and tags by side, the base markers and the
// notice of a flag placed after the start countdown.
#include <cstring>
#include <new>

#include "app/console.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/physical/physical_services.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "entity/objects/pickups/pickup_object.h"
#include "entity/placed/transform_history.h"
#include "animation/services/net_service.h"
#include "foundation/math/matrix3.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/streams/bit_stream.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/time/clock.h"
#include "game/entities/objects/physics_object.h"
#include "game/entities/objects/pickup.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_notices.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "game/flow/services/game_multiplayer_game_settings.h"
#include "game/player/context/context_move.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"

namespace {

constexpr uint32_t kAttrBoolA = 0x38B4F3C8u;
constexpr uint32_t kAttrBoolB = 0x15F3C80Fu;
constexpr uint32_t kAttrTagEffect = 0x09793BA4u;
constexpr uint32_t kAttrTagEffectRaise = 0x417B221Eu;
// The flag's effects by side: friendly and enemy, home (unowned) and away.
constexpr uint32_t kAttrFriendlyHome = 0xE593789Bu;
constexpr uint32_t kAttrFriendlyAway = 0x86608849u;
constexpr uint32_t kAttrEnemyHome = 0xA403E5BCu;
constexpr uint32_t kAttrEnemyAway = 0xC28D08EAu;
constexpr uint32_t kFlagPlacedSound = 0x2D498787u;
// Distance that PickupRaised takes off y for a flag's effect. OnActivated's ray of 0.1 starts from
// the same point, so it reaches 0.05 past the body's own position.
constexpr float kFlagEffectRaise = 0.05f;
// Valid collected indices run from 0 to 99. The default collectibleIndex of -1 and anything from
// 100 up count as not collected.
constexpr uint32_t kCollectedTableSize = 100;
// The words of the state stream after the game-entity bits.
constexpr int32_t kClassStateBits = 13 * 32 + 8 + 8 + 32 + 32 + 8;

EntitySet* PickupBodies() {
  static EntitySet set;
  // The comma expression runs the set's initialiser once, on the first call, and later calls skip
  // it. The 5 gives 2^5 = 32 buckets.
  static bool made = (EntitySet_InitRuntime(&set, 5), true);
  (void)made;
  return &set;
}

// The state of the in-world halves comes only from the host (this
// machine's own messages included).
bool PickupFromHost(const NetMessage* m) {
  // The machine's own messages are accepted first, and the host test is made only for the rest.
  return NetGame_FromThisMachine(m) || NetService_Get()->IsHostMachine(m->sender);
}

const AttribSet* PickupBodyDefinition(const CorvanePickupObjectBody* b) { return PickupBodyPart_Definition(b); }

bool PickupIsCollected(int32_t index) {
  return index >= 0 && uint32_t(index) < kCollectedTableSize &&
         GameMultiplayerFlags_Get()->Collected_IsSet(uint32_t(index));
}

// Answers 4 (no team) when the local player has no info or no record yet. A caller that compares
// it with a real team then gets "not the same side".
uint32_t PickupLocalTeam() {
  PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
  return info && info->record ? info->record->team : kPickupTeamNone;
}

Vec3 PickupRaised(CorvanePickupObjectBody* b, float by) {
  Vec3 p = b->GetPosition();
  // The offset is subtracted, so the effect point lies on the negative y side of the body. The ray
  // in OnActivated runs along +y from there, back toward the body.
  p.y -= by;
  return p;
}

uint32_t PickupStartEffect(uint32_t key, const Vec3& at, const Matrix3& orientation) {
  // An effect key of 0 means none. The returned id 0 is the same "no effect" value that
  // PickupEndEffect and the destructor test for.
  if (key == 0) return 0;
  return Fx_SpawnEffect(at, orientation, key, kFxKindObject, kEntityGuidNone);
}

void PickupEndEffect(CorvanePickupObjectBody* b) {
  // Only queues the finish and leaves effectId as it is. A caller that starts another effect must
  // do so after this call, because the new id overwrites the old one.
  if (b->effectId != 0) Fx_QueueFinish(b->effectId, true);
}

// The side's effects of a flag: enemy or friendly.
void PickupReadFlagEffects(CorvanePickupObjectBody* b, const AttribSet* def, bool enemy) {
  // Both keys are read together, since the flag can go between home and away later without the
  // definition being looked up again. A word the definition lacks gives 0, which starts no effect.
  b->awayEffectKey = AttribSet_GetHash(def, enemy ? kAttrEnemyAway : kAttrFriendlyAway, 0);
  b->homeEffectKey = AttribSet_GetHash(def, enemy ? kAttrEnemyHome : kAttrFriendlyHome, 0);
}

uint32_t PickupFlagStateEffect(const CorvanePickupObjectBody* b) {
  return (b->bodyPickupFlags & kPickupBodyUnowned) ? b->homeEffectKey : b->awayEffectKey;
}

// True only in a networked adversarial game while the start countdown runs. OnActivated uses it to
// put the notice off and Update to find the moment to post it.
bool PickupNoticeWaits() {
  return NetGame_IsNetworked() && GameType_IsAdversarial() &&
         GameMultiplayerGameSettings_Get()->StartCountdown_Running();
}

// The side's model: `modelHash` names the definition's word of the side
// (enemy or friendly), whose model the body's model instance takes; a side
// whose word is unset keeps the model it has.
void PickupShowSideModel(CorvanePickupObjectBody* b, const AttribSet* def) {
  const uint32_t model = def ? AttribSet_GetHash(def, b->modelHash, 0) : 0;
  if (model != 0) ObjectModel_SetModel(b->renderModel.modelInstance, model, 0);
}

void PickupSwapSideModel(CorvanePickupObjectBody* b) {
  // This flips the side and does not work it out from the teams, so it must run once for each
  // change of side: a second call undoes the first. A modelHash of 0 becomes the enemy word.
  b->modelHash = b->modelHash == kPickupEnemyModel ? kPickupFriendlyModel : kPickupEnemyModel;
  PickupShowSideModel(b, PickupBodyDefinition(b));
}

// The definition is looked up in the pickup category by the entity's entry,
// whatever the base's state readers left in the keys.
void PickupKeepDefinition(CorvanePickupObjectBody* b) {
  b->blueprintKey = kPickupCategory;
  b->blueprintEntry = b->definitionKey;
}

}  // namespace

// ---- registry ------------------------------------------------------------------------------

CorvanePickupObjectBody* CorvanePickupObjectBodyRegistry_Find(EntityGuid guid) {
  if (guid == kEntityGuidNone || EntityLevel_IsClearing()) return nullptr;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(PickupBodies(), guid);
  if (!o || EntityCore_IsPending(o)) return nullptr;
  return static_cast<CorvanePickupObjectBody*>(o);
}

void CorvanePickupObjectBodyRegistry_Clear() { EntitySet_Clear(PickupBodies()); }

uint32_t CorvanePickupObjectBodies_List(CorvanePickupObjectBody** out, uint32_t max) {
  uint32_t n = 0;
  EntitySetListWalk walk(PickupBodies(), true);
  // The walk goes on past a full array without writing, so the result is the number stored, not
  // the number alive. With 300 bodies and a max of 256 it answers 256.
  while (void* member = walk.Next())
    if (n < max) out[n++] = static_cast<CorvanePickupObjectBody*>(static_cast<RuntimeObject*>(member));
  return n;
}

// ---- construction --------------------------------------------------------------------------

CorvanePickupObjectBody::CorvanePickupObjectBody()
    : EntityCore(kCorvanePickupClassId, kEntityGuidNone), GameEntityBody(kCorvanePickupClassId, kEntityGuidNone) {
  // The body is passed twice because it is both the engine pickup part and the object that owns
  // the part. The other part calls that take both follow the same pattern.
  PickupBodyPart_Construct(this, this);
  // The insert fails when the GUID is already held. The answer is kept because a constructor
  // cannot refuse: Create reads it and deletes the body, and the destructor reads it to know
  // whether there is an entry to remove.
  inRegistry = EntitySet_InsertRuntimeUnique(PickupBodies(), this);
}

CorvanePickupObjectBody::~CorvanePickupObjectBody() {
  // The effect is not owned by the body's memory, so its removal is queued here, or it could
  // outlive the pickup.
  if (effectId != 0) Fx_QueueRemove(&effectId);
  if (inRegistry) EntitySet_RemoveRuntimeBoth(PickupBodies(), this);
  inRegistry = false;
  PickupBodyPart_Destruct(this, this);
}

RuntimeObject* CorvanePickupObjectBody_Create(NetMessage* message) {
  CorvanePickupObjectBody* b = new (std::nothrow) CorvanePickupObjectBody();
  if (!b) return nullptr;
  // Both registrations must have succeeded, this class's own set and the base's. The check comes
  // before the message is handled, so a refused body applies no state.
  if (!b->inRegistry || !b->registered) {
    Console_PrintfNarrow("Pickup body %u: a live body has this GUID; not made", b->guid);
    delete b;
    return nullptr;
  }
  Pickups_Trace("pickup body", b->guid);
  if (message) b->HandleMessage(message);
  // Sets the transform to its own current values, after the message, so that the virtual
  // SetTransform runs with the position and orientation the message may have brought.
  b->SetTransform(b->GetPosition(), b->GetOrientation());
  return b;
}

void CorvanePickupObjectBody::ApplyBlueprint(const AttribSet* blueprint) {
  // Takes just the definition id from the blueprint. A null blueprint resets it to 0.
  definitionId = blueprint ? AttribSet_GetHash(blueprint, kPickupAttrDefinitionId, 0) : 0;
}

void CorvanePickupObjectBody::SubmitForRender() {
  // The pickup part gets the first chance to draw. The base draws only when the part answers
  // false.
  if (!PickupBodyPart_SubmitForRender(this)) GameEntityBody::SubmitForRender();
}

// ---- state stream and record ---------------------------------------------------------------

bool CorvanePickupObjectBody::ReadState(ChunkReader* stream, float time) {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  // On success the byte buffer belongs to this function, so every return below must free it first.
  if (!GameEntityBody_ReadStateBytes(this, stream, &bytes, &count)) return false;
  if (count < 4) {
    Console_PrintfNarrow("Pickup body %u: state of %u bytes holds no state word; not read", guid, count);
    Heap_Free(bytes);
    return false;
  }
  BitReader r;
  BitReader_Init(&r, bytes, count * 8);
  // The pickup state word comes first in the stream, ahead of the base's bits, but it is held back
  // until the end: whether it needs the taken bit depends on kind and collectibleIndex, which are
  // read last.
  const uint32_t word = BitReader_ReadBits(&r, 32);
  GameEntityBody_ReadStateBits(this, &r, time);
  // The base reader has just filled blueprintEntry. It must be copied before PickupKeepDefinition,
  // which writes definitionKey back over blueprintEntry.
  definitionKey = blueprintEntry;
  PickupKeepDefinition(this);
  // The class fields need 13 * 32 + 88 = 504 bits, or 63 bytes. They are checked in one go so that
  // the fields are read whole or not at all. On failure the base state and definitionKey have
  // already changed, while the state word is not applied.
  if (r.bitsLeft < kClassStateBits) {
    Console_PrintfNarrow("Pickup body %u: state cut short; the pickup's fields are kept", guid);
    Heap_Free(bytes);
    return false;
  }
  uint32_t w[13];
  for (uint32_t& v : w) v = BitReader_ReadBits(&r, 32);
  weaponKey = w[0];
  itemKey = w[1];
  ammoKey = w[2];
  kind = int32_t(w[3]);
  valueA = int32_t(w[4]);
  valueB = int32_t(w[5]);
  quantity = int32_t(w[6]);
  ownerId = w[7];
  collectibleIndex = int32_t(w[8]);
  altPickupSoundKey = w[9];
  pickupSoundKey = w[10];
  effectKeyB = w[11];
  effectKeyC = w[12];
  // Clears just the bits this stream carries. The two definition bools, the claimed bit and the
  // pending notice are set elsewhere and must survive a new state.
  uint32_t flags = bodyPickupFlags & ~(kPickupBodySpawned | kPickupBodyVanishAtRest | kPickupBodyTeamMask |
                                       kPickupBodyUnowned);
  if (BitReader_ReadBits(&r, 8)) flags |= kPickupBodySpawned;
  if (BitReader_ReadBits(&r, 8)) flags |= kPickupBodyVanishAtRest;
  // The mask keeps the team inside its three bits, so a bad value cannot spill into the notice bit
  // above. Team 2 becomes 2 << 6 = 0x80, and 4 (none) becomes 0x100.
  flags |= (BitReader_ReadBits(&r, 32) & 7u) << kPickupBodyTeamShift;
  // This word goes to the shared multiplayer flags, not to the body. It still has to be read here,
  // in stream order, or the unowned byte after it would be taken from the wrong place.
  GameMultiplayerFlags_Get()->FlagDrop_SetTimeWord(BitReader_ReadBits(&r, 32));
  if (BitReader_ReadBits(&r, 8)) flags |= kPickupBodyUnowned;
  bodyPickupFlags = flags;
  Heap_Free(bytes);
  // A collectible that this machine has already collected is shown as taken even when the host's
  // word says it is not. SetState runs last because the kind and index must be the new ones.
  PickupBodyPart_SetState(this, this, PickupIsCollected(collectibleIndex) && kind == kPickupKindCollectible
                                          ? word | kPickupStateTaken
                                          : word);
  return true;
}

bool CorvanePickupObjectBody_ApplyStateRecord(CorvanePickupObjectBody* b, const void* record, uint32_t length,
                                              float time) {
  // The length is checked before any byte is used, so a short record changes nothing. The unowned
  // byte and the flags word both lie within the checked size.
  if (!record || length < kCorvanePickupRecordBytes) {
    Console_PrintfNarrow("Pickup body %u: state record of %u bytes dropped (%u needed)", b->guid, length,
                         kCorvanePickupRecordBytes);
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  uint32_t word = 0;
  // Copied byte by byte because the payload need not be aligned for a 32-bit read.
  std::memcpy(&word, bytes + kCorvanePickupFlagsAt, 4);
  if (b->kind == kPickupKindCollectible && PickupIsCollected(b->collectibleIndex)) word |= kPickupStateTaken;
  PickupBodyPart_SetState(b, b, word);
  GameEntityBody_ApplyStateShort(b, record, length, time);
  // Must follow the base's reader, which may have changed the blueprint keys. Without it the next
  // definition lookup could use the wrong category or entry.
  PickupKeepDefinition(b);
  if (b->kind == kPickupKindFlag) {
    const bool was = (b->bodyPickupFlags & kPickupBodyUnowned) != 0;
    const bool now = bytes[kCorvanePickupUnownedAt] != 0;
    if (now) b->bodyPickupFlags |= kPickupBodyUnowned;
    else b->bodyPickupFlags &= ~kPickupBodyUnowned;
    // Acts on the change to unowned, not on the value, because the record can arrive many times
    // while the flag stands at home and the effect and notice should start once. The change to
    // owned just clears the bit here; OnPickedUp handles the away marker.
    if (now && !was) {
      PickupEndEffect(b);
      b->effectId = PickupStartEffect(b->homeEffectKey, PickupRaised(b, kFlagEffectRaise), Matrix3_Identity());
      GameMultiplayerFlags_Get()->FlagBase_RemoveMarker(CorvanePickupObjectBody_Team(b));
      if (GameType_Current() == 8) {
        HudNotices_Get()->Notice_PostModeEvent(false, 0, 1, b->guid, -1.0f, 1);
        b->claimerId = kEntityGuidNone;
      }
    }
  }
  if (b->kind == kPickupKindTag && (b->state & kPickupStateTaken)) PickupEndEffect(b);
  return true;
}

bool CorvanePickupObjectBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  // A message of these types from another machine is dropped but answered with true, so it counts
  // as handled and is not passed on to the base.
  if ((m->type == 152 || m->type == 153 || m->type == 184) && !PickupFromHost(m)) {
    Console_PrintfNarrow("Message %u for pickup body %u from machine %u dropped: only the host sends it",
                         uint32_t(m->type), guid, m->sender);
    return true;
  }
  if (m->type == 152) {
    // The result is ignored: a record that was too short is still a handled message.
    CorvanePickupObjectBody_ApplyStateRecord(this, m->payload, m->payloadLength, m->time);
    return true;
  }
  if (m->type == 153) {
    GameEntityBody_HandleMessage(this, m);
    return true;
  }
  // Clears the claim and then falls through, so the base class also sees message 184.
  if (m->type == 184 && kind == kPickupKindFlag) bodyPickupFlags &= ~kPickupBodyClaimed;
  return GameEntityBody_HandleMessage(this, m);
}

// ---- activation and frame ------------------------------------------------------------------

void CorvanePickupObjectBody::OnActivated() {
  const AttribSet* def = PickupBodyDefinition(this);
  // Runs only on a client of a networked game, for a fixed prop that has no physics handle yet.
  // The handle test also keeps a second activation from making another one.
  if (kind == kPickupKindFixed && NetGame_IsNetworked() && !NetGame_IsHost() && !physicsHandle) {
    physicsHandle = PhysicsHandle_Create(kPhysicsBodyStatic);
    if (physicsHandle) {
      GameEntityBody::SetTransform(GetPosition(), GetOrientation());
      PhysicsHandle_SetPosition(physicsHandle, GetPosition());
      PhysicsHandle_SetOrientation(physicsHandle, GetOrientation());
      // The owner GUID lets a hit on the physics body be traced back to this pickup.
      if (PhysicsBody* body = physicsHandle->body) body->owner = guid;
      if (modelHash)
        if (BoxVolume* shape = ModelTableService_Get()->CollisionShape(modelHash))
          PhysicsHandle_SetShape(physicsHandle, shape);
      if (def) PhysicsHandle_SetShapeKind(physicsHandle, AttribSet_GetInt(def, kCorvanePickupAttrShapeKind, 0));
    }
  }
  // A static body does not move, so its transform history is given up. The pointer is cleared so
  // that this branch is not entered again with freed memory.
  if (physicsHandle && physicsHandle->type == kPhysicsBodyStatic && history) {
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
  }
  // Applied again at activation, before the part starts, so that a collected item starts out taken
  // and suppressed.
  if (kind == kPickupKindCollectible && PickupIsCollected(collectibleIndex)) {
    state |= kPickupStateTaken;
    PlacedObject_SetSuppressed(this, 0, true);
  }
  if (def) {
    // The definition can only set these two bits. A false or absent word leaves them as they were.
    if (AttribSet_GetBool(def, kAttrBoolA, false)) bodyPickupFlags |= kPickupBodyBoolA;
    if (AttribSet_GetBool(def, kAttrBoolB, false)) bodyPickupFlags |= kPickupBodyBoolB;
  }
  // The lambda captures nothing, so it can serve as a plain callback. The cast holds because the
  // owner passed in the same call is this body.
  PickupBodyPart_Start(this, this, [](GameObject* owner, uint32_t index) {
    return CorvanePickupObjectBody_IsIndexEnabled(static_cast<CorvanePickupObjectBody*>(owner), index);
  });
  GameEntityBody::OnActivated();
  const uint32_t team = CorvanePickupObjectBody_Team(this);
  if (kind == kPickupKindFlag) {
    objectFlags |= kGameObjIgnoreNetRender;
    if (GameType_Current() == 12) GameMultiplayerGameSettings_Get()->GameMode_SetFlag(team, guid);
    if (quantity != 0) {
      // A nonzero quantity asks for the placement notice. During the countdown it is left to
      // Update, which posts it once the wait is over.
      if (PickupNoticeWaits()) bodyPickupFlags |= kPickupBodyNoticePending;
      else
        HudNotices_Get()->Notice_PostModeEvent(false, 1, 0, kEntityGuidNone, -1.0f, 0);
    }
    if (team != kPickupTeamNone && def) {
      // If the local team is not known, PickupLocalTeam gives 4, so a flag of team 1 is shown as
      // an enemy flag. OnLocalTeamChanged can flip it later.
      const bool enemy = team != PickupLocalTeam();
      // Must be set before PickupShowSideModel, which uses it as the name of the definition word
      // to read.
      modelHash = enemy ? kPickupEnemyModel : kPickupFriendlyModel;
      PickupShowSideModel(this, def);
      PickupReadFlagEffects(this, def, enemy);
      if (const uint32_t effect = PickupFlagStateEffect(this)) {
        const Vec3 at = PickupRaised(this, kFlagEffectRaise);
        Vec3 normal{0, 0, 0};
        // Looks for a surface within 0.1 along +y. If one is found, the effect is turned to its
        // normal so that it lies flat on a slope; otherwise it keeps the identity orientation.
        const float d = ContextMove_RayTest(at, 0.1f, Vec3{0, 1, 0}, 4, -1, 0.0f, true, &normal);
        Matrix3 orientation = Matrix3_Identity();
        if (d <= 0.1f) Matrix3_FromForward(&orientation, normal);
        effectId = PickupStartEffect(effect, at, orientation);
      }
    }
  }
  if (kind == kPickupKindTag && def) {
    objectFlags |= kGameObjIgnoreNetRender;
    const uint32_t type = GameType_Current();
    bool change = false, friendly = false;
    // In game type 9 the side depends on the owner: the player's own tags are friendly and all
    // others enemy. In type 10 it depends on the team, and other types keep the definition's own
    // model.
    if (type == 9) {
      change = true;
      friendly = Game_GetLocalPlayerId() == ownerId;
    } else if (type == 10 && team != kPickupTeamNone) {
      PlayerInfo* info = PlayerInfo_FindById(Game_GetLocalPlayerId());
      // Unlike a flag, a tag whose local player has no record yet keeps modelHash 0 and its own
      // model, instead of being shown as an enemy tag.
      if (info && info->record) {
        change = true;
        friendly = info->record->team == team;
      }
    }
    if (change) {
      modelHash = friendly ? kPickupFriendlyModel : kPickupEnemyModel;
      PickupShowSideModel(this, def);
    }
    const uint32_t effect = AttribSet_GetHash(def, kAttrTagEffect, 0);
    effectId = PickupStartEffect(effect, PickupRaised(this, AttribSet_GetFloat(def, kAttrTagEffectRaise, 0.0f)), Matrix3_Identity());
  }
}

void CorvanePickupObjectBody::Update() {
  // The attached node follows the taken bit each frame through a list of one id, hidden or shown,
  // so no separate call is needed when the state changes.
  if (holder.node) {
    IdList list;
    list.count = 1;
    list.ids[0] = (state & kPickupStateTaken) ? kPickupIdHidden : kPickupIdShown;
    if (ModelComponent* c = AttachNodeHolder_Component(&holder)) ModelComponent_SetIdList(c, list, holder.node);
    AttachNodeHolder_Update(&holder);
  }
  GameEntityBody::Update();
  if (!(bodyPickupFlags & kPickupBodyNoticePending) || PickupNoticeWaits()) return;
  // The sound is tied to the notice and plays only if the notice was queued. The pending bit is
  // cleared either way, so a notice that was refused is not tried again.
  if (HudNotices_Get()->Notice_Queue(kEntityGuidNone, 5, 6, 1)) {
    AudioVoices* audio = AudioVoices_Get();
    if (const AudioSoundDefinition* sound = audio->FindDefinition(kFlagPlacedSound)) {
      int32_t voice = -1;
      audio->Play(sound, &voice, Vec3{0, 0, 0}, 1.0f, kEntityGuidNone);
    }
  }
  bodyPickupFlags &= ~kPickupBodyNoticePending;
}

// ---- the characters' and player records' calls ---------------------------------------------

void CorvanePickupObjectBody_OnPickedUp(CorvanePickupObjectBody* b, uint32_t flagWord) {
  // A nonzero word clears the markers of every base. Zero marks this flag's own base with its away
  // effect, the sign that the flag is gone. In both cases the body's own effect is then ended.
  if (flagWord != 0)
    GameMultiplayerFlags_Get()->FlagBase_RemoveAllMarkers();
  else
    GameMultiplayerFlags_Get()->FlagBase_ShowMarker(CorvanePickupObjectBody_Team(b), b->awayEffectKey);
  PickupEndEffect(b);
}

void CorvanePickupObjectBody_RefreshFlagVisuals(CorvanePickupObjectBody* b) {
  const AttribSet* def = PickupBodyDefinition(b);
  const uint32_t team = CorvanePickupObjectBody_Team(b);
  if (b->kind != kPickupKindFlag || team == kPickupTeamNone || !def) return;
  // The order matters: the swap sets modelHash, the effect keys are chosen from it, and the new
  // effect is started from those keys after the old one is told to finish.
  PickupSwapSideModel(b);
  PickupReadFlagEffects(b, def, b->modelHash == kPickupEnemyModel);
  PickupEndEffect(b);
  b->effectId = PickupStartEffect(PickupFlagStateEffect(b), PickupRaised(b, kFlagEffectRaise), Matrix3_Identity());
  // A flag that is away also has a marker at its base in the old side's effect, so the marker is
  // taken down and shown again with the new key.
  if (!(b->bodyPickupFlags & kPickupBodyUnowned)) {
    GameMultiplayerFlags_Get()->FlagBase_RemoveMarker(team);
    GameMultiplayerFlags_Get()->FlagBase_ShowMarker(team, b->awayEffectKey);
  }
}

void CorvanePickupObjectBody_RefreshTagModel(CorvanePickupObjectBody* b) {
  if (b->kind != kPickupKindTag || GameType_Current() != 10) return;
  if (CorvanePickupObjectBody_Team(b) == kPickupTeamNone || !PickupBodyDefinition(b)) return;
  // Changes only the model. A tag's effect comes from a single word with no side, so it can keep
  // running.
  PickupSwapSideModel(b);
}

void CorvanePickupObjectBodies_OnLocalTeamChanged() {
  const uint32_t type = GameType_Current();
  CorvanePickupObjectBody* bodies[256];
  // The list call stops writing at 256, so n cannot pass the end of the array.
  const uint32_t n = CorvanePickupObjectBodies_List(bodies, 256);
  for (uint32_t i = 0; i < n; ++i) {
    if ((type == 8 || type == 12) && bodies[i]->kind == kPickupKindFlag)
      CorvanePickupObjectBody_RefreshFlagVisuals(bodies[i]);
    if (type == 10 && bodies[i]->kind == kPickupKindTag) CorvanePickupObjectBody_RefreshTagModel(bodies[i]);
  }
}

bool CorvanePickupObjectBody_IsIndexEnabled(CorvanePickupObjectBody* b, uint32_t index) {
  // The override byte is passed on as a bool: any nonzero value turns it on.
  return CorvanePickup_IsIndexEnabled(PickupBodyDefinition(b), b->indexOverride != 0, index);
}

// ---- class rows ----------------------------------------------------------------------------

void Pickups_RegisterClasses() {
  // Both rows use the same class id, one for the game entity and one for its in-world body, so
  // each half is made by its own create callback.
  EntityRegistry_RegisterEntity(EntityClassEntry{kCorvanePickupClassId, kPickupObjectClassName,
                                                 &CorvanePickupObject_Create,
                                                 &CorvanePickupObject_BuildStateRecordDescriptor});
  EntityRegistry_RegisterRuntime(RuntimeClassEntry{kCorvanePickupClassId, kPickupObjectClassName, nullptr,
                                                   &CorvanePickupObjectBody_Create, nullptr});
}

void Pickups_Trace(const char* what, EntityGuid guid) {
  if (PhysicsObjects_IsTracing()) Console_PrintfNarrow("Corvane.TraceObjects: %s %u created (class 92)", what, guid);
}
