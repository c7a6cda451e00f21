// The message table of game objects, the effects they start on themselves
// and the sounds that follow them.
#include <cstring>

#include "app/console.h"
#include "entity/core/entity_set.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/game_object.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/ids/entity_ids.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "resources/services/audio_events.h"
#include "resources/services/audio_voices.h"

namespace {
// The index counts 4-byte words, so word 2 starts at byte 8. The copy avoids an unaligned read. No
// length is checked here; GameObject_AcceptMessage has to pass first.
uint32_t GameMsgWord(const NetMessage* m, uint32_t index) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + index * 4, 4);
  return v;
}
float GameMsgFloat(const NetMessage* m, uint32_t index) {
  float v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(m->payload) + index * 4, 4);
  return v;
}
Vec3 GameMsgVec3(const NetMessage* m, uint32_t index) {
  return Vec3{GameMsgFloat(m, index), GameMsgFloat(m, index + 1), GameMsgFloat(m, index + 2)};
}
Quat GameMsgQuat(const NetMessage* m, uint32_t index) {
  return Quat{GameMsgFloat(m, index), GameMsgFloat(m, index + 1), GameMsgFloat(m, index + 2),
              GameMsgFloat(m, index + 3)};
}

// Word 4 says that a start is given (word 5), word 6 that an end is given (word 7). With neither,
// the animation plays by hash, flags and blend alone.
void GameMsgPlayAnim(GameObject* o, const NetMessage* m) {
  const uint32_t hash = GameMsgWord(m, 0);
  uint32_t flags = GameMsgWord(m, 2);
  const float blend = GameMsgFloat(m, 3);
  const bool range = GameMsgWord(m, 4) != 0;
  const float start = GameMsgFloat(m, 5);
  const bool endGiven = GameMsgWord(m, 6) != 0;
  const float rangeEnd = GameMsgFloat(m, 7);
  o->animTime = m->time;
  if (range) {
    float end;
    if (endGiven) {
      // Bit 0x10000 is dropped wherever an explicit end is passed on to a new play.
      end = rangeEnd;
      flags &= ~0x10000u;
    } else {
      // Bit 0x20000 swaps the default ends: start 0.25 without an end runs to 0.0 with the bit and
      // to 1.0 without it. The end-only branch below likewise starts at 1.0 or 0.0.
      end = (flags & 0x20000u) ? 0.0f : 1.0f;
    }
    RenderModel_PlayAnimBlended(&o->renderModel, hash, flags, blend, start, end);
  } else if (endGiven) {
    // If the same animation is already playing, only its end moves, so it goes on from where it is
    // instead of starting again.
    const RenderAnimState playing = RenderModel_PlayingAnim(&o->renderModel);
    if (playing.playing && playing.hash == hash)
      RenderModel_SetAnimEnd(&o->renderModel, rangeEnd);
    else
      RenderModel_PlayAnimBlended(&o->renderModel, hash, flags & ~0x10000u, blend,
                                  (flags & 0x20000u) ? 1.0f : 0.0f, rangeEnd);
  } else {
    RenderModel_PlayAnim(&o->renderModel, hash, flags, blend);
  }
  o->objectFlags |= kGameObjApplyNextTransform;
}

// Bit 0 of the mask selects the index, bit 1 the speed; a mask of 3 sets both. The clock restarts
// only when the index changes, so a repeated message does not make the animation jump.
void GameMsgTextureAnim(GameObject* o, const NetMessage* m) {
  ObjectModel* mesh = o->renderModel.modelInstance;
  if (!mesh) return;
  const uint32_t mask = GameMsgWord(m, 0);
  if (mask & 1) {
    const int32_t index = int32_t(GameMsgWord(m, 1));
    if (index != mesh->texAnimIndex) {
      mesh->texAnimIndex = index;
      mesh->texAnimClock = 0.0f;
    }
  }
  if (mask & 2) mesh->texAnimSpeed = GameMsgFloat(m, 2);
}

void GameMsgHide(GameObject* o) {
  const uint8_t before = o->suppression;
  o->suppression |= kPlacedSuppressQuery;
  // Only the step from unsuppressed to suppressed leaves the query set and notifies. If another
  // suppression bit was already set, just the new bit is added.
  if ((o->placedFlags & kPlacedEnabled) && before == 0) {
    PlacedObject_LeaveQuerySet(o);
    o->OnSuppressionChanged();
  }
}

// Bit 0 of the flags chooses between a spawn at the current place (clear) and a node attached to
// the mesh (set). In both cases bone 0 means the centre of the mesh's bounds.
void GameMsgEffect(GameObject* o, uint32_t templateId, uint32_t bone, uint32_t flags) {
  ObjectModel* mesh = o->renderModel.modelInstance;
  if (!EntityCore_IsRunning(o) || !mesh || templateId == 0) return;
  if (!(flags & 1)) {
    if (bone == 0) {
      Aabb box;
      mesh->GetBounds(&box);
      Fx_SpawnEffect(Aabb_Centre(box), o->GetOrientation(), templateId, kFxKindObject, o->guid);
      return;
    }
    Matrix3 r;
    Vec3 p;
    // An unknown bone hash spawns nothing; there is no fallback to the centre.
    if (ObjectModel_FindBoneByHash(mesh, bone, &r, &p, 1, -1))
      Fx_SpawnEffect(p, r, templateId, kFxKindObject, o->guid);
    return;
  }
  auto* node = new EffectAttachNode();
  node->ownedByMesh = true;
  bool attached;
  if (bone != 0) {
    EffectAttachNode_ConstructBone(node, templateId, o->guid);
    attached = node->AttachTo(mesh, bone, 0);
  } else {
    EffectAttachNode_ConstructPoint(node, templateId, o->guid);
    Aabb box;
    mesh->GetBounds(&box);
    // The node wants an offset from the object, not a world point. Unrotated, a centre of (5, 0,
    // 2) on an object at (5, 0, 1) gives (0, 0, 1).
    const Vec3 local = Vec3_MulMatrix3(Vec3_Sub(Aabb_Centre(box), o->GetPosition()), o->GetOrientation());
    attached = mesh->AttachNodeAtIndex(node, 0, local, Quat_Identity());
  }
  // A refused node belongs to nobody and is freed here. An attached one is left to the mesh, as
  // ownedByMesh announces.
  if (!attached) delete node;
}

void GameMsgPointEffect(GameObject* o, const NetMessage* m) {
  ObjectModel* mesh = o->renderModel.modelInstance;
  const uint32_t templateId = GameMsgWord(m, 0);
  if (!EntityCore_IsRunning(o) || !mesh || templateId == 0) return;
  const int32_t boneIndex = int32_t(GameMsgWord(m, 1));
  const Matrix3& r = mesh->rotation;
  // Words 2 to 4 are a world point and words 5 to 7 a world direction. Both are first brought into
  // the mesh's space, using the mesh's own place rather than the object's, and then into the
  // bone's.
  const Vec3 localPoint = Vec3_MulMatrix3(Vec3_Sub(GameMsgVec3(m, 2), mesh->position), r);
  const Vec3 localDir = Vec3_MulMatrix3(GameMsgVec3(m, 5), r);
  Quat turn;
  Quat_FromTwoVectors(&turn, Vec3{0, 0, 1}, localDir);
  Vec3 bonePoint;
  Quat boneTurn;
  // This test comes before the allocation, so a bone that cannot be resolved leaves nothing to
  // free.
  if (!mesh->TransformByBone(localPoint, turn, boneIndex, &bonePoint, &boneTurn)) return;
  auto* node = new EffectAttachNode();
  node->ownedByMesh = true;
  EffectAttachNode_ConstructPoint(node, templateId, o->guid);
  if (!mesh->AttachNodeAtIndex(node, boneIndex, bonePoint, boneTurn)) delete node;
}

void GameMsgSoundEvent(GameObject* o, uint32_t hash, bool restart) {
  if (hash == 0) return;
  AudioEvents* audio = AudioEvents_Get();
  const SoundEvent* event = audio->FindEvent(hash);
  if (!event) return;
  // A handle whose event has ended is released first; otherwise it would count as playing below
  // and block a message without restart.
  if (o->soundEvent != -1 && !audio->EventAlive(o->soundEvent)) audio->ReleaseEvent(&o->soundEvent);
  if (o->soundEvent != -1 || audio->IsPlaying(o->guid)) {
    if (!restart) return;
    // The stop goes by owner, since the owner may be playing something this handle does not hold.
    // The handle must be -1 again before the trigger fills it.
    audio->StopOwner(o->guid);
    if (o->soundEvent != -1) audio->ReleaseEvent(&o->soundEvent);
  }
  audio->TriggerEvent(event, o->guid, nullptr, &o->soundEvent);
}

void GameMsgSound(GameObject* o, uint32_t hash) {
  if (hash == 0) return;
  AudioVoices* audio = AudioVoices_Get();
  const AudioSoundDefinition* definition = audio->FindDefinition(hash);
  if (!definition) return;
  if (o->voice != -1) {
    // A looped voice is stopped because nothing could end it once the handle is gone; any other is
    // merely let go. An unknown hash has returned earlier and leaves the current voice alone.
    if (audio->VoiceLooped(o->voice))
      audio->StopVoice(&o->voice, -1.0f, 0);
    else
      audio->DetachVoice(&o->voice);
    o->voice = -1;
  }
  audio->Play(definition, &o->voice, o->GetPosition(), 1.0f, o->guid);
}

// Types listed here get the length and sender checks before their payload is read. A new case that
// reads a payload belongs here and in GameObject_MinPayload, as the word readers check nothing.
bool GameMsgIsHandled(uint32_t type) {
  switch (type) {
    case kMessageDestroy: case kMessagePlayAnimation: case kMessageTextureAnimation: case kMessageHide: case kMessageUnhide: case 61: case kMessageSpawnEffect: case 152: case 165: case 178: case 191:
    case 207: case 213:
      return true;
    default:
      return (type >= 123 && type <= 128) || (type >= 179 && type <= 184);
  }
}
}  // namespace

// Each size ends with the last word read: 207 reads up to word 9, bytes 36 to 39, hence 40, while
// 181 stops at word 8 and needs 36.
uint32_t GameObject_MinPayload(uint32_t type) {
  switch (type) {
    case 152: return kGameObjNetStateBytes;
    case 207: return 40;
    case 181: return 36;
    case 8: case 213: return 32;
    case 184: return 28;
    case 182: return 24;
    case 26: case 94: case 123: return 12;
    case 128: case 178: case 179: case 180: return 8;
    case 124: case 125: case 126: case 127: case 191: return 4;
    case 165: return 1;
    default: return 0;
  }
}

bool GameObject_AcceptMessage(const GameObject* o, const NetMessage* m) {
  const uint32_t need = GameObject_MinPayload(m->type);
  if (need && (m->payloadLength < need || !m->payload)) {
    Console_PrintfNarrow("Message %u for object %u dropped: %u payload bytes, %u needed", uint32_t(m->type), o->guid,
                         uint32_t(m->payloadLength), need);
    return false;
  }
  // The length test above also covers local messages; only the sender test is skipped for them.
  // Without a net game the sender is not compared either.
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  if (!game || m->sender == game->hostPlayerId || NetGame_SenderOwns(m, o->guid)) return true;
  Console_PrintfNarrow("Message %u for object %u from machine %u refused", uint32_t(m->type), o->guid, m->sender);
  return false;
}

bool GameObject::HandleMessage(NetMessage* message) { return GameObject_HandleMessage(this, message); }

bool GameObject_HandleMessage(GameObject* o, NetMessage* m) {
  if (!m) return false;
  // A refused message answers true, so it counts as consumed and no later handler sees it. The
  // check runs before the controller and the child table, which may both read the payload.
  if (GameMsgIsHandled(m->type) && !GameObject_AcceptMessage(o, m)) return true;
  if (o->controller && o->controller->FilterMessage(m)) return true;
  if (o->childTable && ChildObjectTable_HandleMessage(o->childTable, m)) return true;
  switch (m->type) {
    case kMessageDestroy: o->Core()->RequestDestroy(); return true;
    case kMessagePlayAnimation: GameMsgPlayAnim(o, m); return true;
    case kMessageTextureAnimation: GameMsgTextureAnim(o, m); return true;
    case kMessageHide: GameMsgHide(o); return true;
    case kMessageUnhide: PlacedObject_SetQuerySuppressed(o, false); return true;
    // A short payload fills only the front of the request and a long one is cut at its size; a
    // missing one leaves the request as declared.
    case 61: {
      AnimSequenceRequest request;
      if (m->payload)
        std::memcpy(&request, m->payload, m->payloadLength < sizeof(request) ? m->payloadLength : sizeof(request));
      o->PlayAnimSequence(request);
      return true;
    }
    case kMessageSpawnEffect: GameMsgEffect(o, GameMsgWord(m, 0), GameMsgWord(m, 1), GameMsgWord(m, 2)); return true;
    // Reached when there was no child table or the existing one declined. The table's answer is
    // ignored here, and the message counts as handled.
    case kMessageChildAdd: case kMessageChildDelete: case kMessageChildDrop: case kMessageChildDetach: case kMessageChildReattach: case kMessageChildSetValue:
      ChildObjectTable_HandleMessage(GameObject_GetChildTable(o), m);
      return true;
    case 165: PlacedObject_SetSuppressed(o, 2, *static_cast<const uint8_t*>(m->payload) != 0); return true;
    case 178: GameMsgSoundEvent(o, GameMsgWord(m, 0), GameMsgWord(m, 1) != 0); return true;
    // The two types differ only in attach flag 1, which 180 sets. A refused attach still consumes
    // the message, as in the other attach cases.
    case 179: case 180: o->AttachToBone(GameMsgWord(m, 0), GameMsgWord(m, 1), m->time, m->type == 180 ? 1 : 0); return true;
    // 207 is 181 with one more word, the extra value; 181 passes -1 for it.
    case 181: case 207:
      o->AttachAtOffset(GameMsgWord(m, 0), GameMsgVec3(m, 2), GameMsgQuat(m, 5), int32_t(GameMsgWord(m, 1)), m->time,
                        m->type == 207 ? int32_t(GameMsgWord(m, 9)) : -1);
      return true;
    case 182: {
      const uint32_t words[3] = {GameMsgWord(m, 3), GameMsgWord(m, 4), GameMsgWord(m, 5)};
      o->AttachWithNode(GameMsgWord(m, 0), GameMsgWord(m, 1), uint16_t(GameMsgWord(m, 2)), words, m->time);
      return true;
    }
    case 183: o->Detach(m->time); return true;
    case 184: {
      Matrix3 r;
      Quat_ToMatrix3(GameMsgQuat(m, 3), &r);
      o->SetTransform(GameMsgVec3(m, 0), r);
      return true;
    }
    case 191: GameMsgSound(o, GameMsgWord(m, 0)); return true;
    case 213: GameMsgPointEffect(o, m); return true;
    default: return RuntimeObject_HandleMessage(o, m);
  }
}

// ---- the two small classes -------------------------------------------------------------

VoicedGameObject::VoicedGameObject(EntityGuid id) : GameObject(id) {
  // This member hides GameObject::voice. The two handles are separate, so stopping or replacing
  // one leaves the other as it is.
  voice = -1;
  // The flag keeps the object from being inserted twice if the base's construction has already put
  // it in the set.
  if (!(runtimeFlags & kRuntimeInUpdateSet)) {
    EntitySet_InsertRuntime(EntitySets_RuntimeUpdate(), this);
    runtimeFlags |= kRuntimeInUpdateSet;
  }
}

VoicedGameObject::~VoicedGameObject() {
  if (voice != -1) AudioVoices_Get()->StopVoice(&voice, -1.0f, 1);
}

void VoicedGameObject::Update() {
  // The base step runs first, so the voice is moved to the position the object has after its
  // update.
  GameObject_Update(this);
  VoicedGameObject_StepVoice(this, voice);
}

bool VoicedGameObject::HandleMessage(NetMessage* m) { return VoicedGameObject_HandleMessage(this, &voice, m); }

void VoicedGameObject_StepVoice(GameObject* o, int32_t voice) {
  // The qualified call bypasses overrides of GetPosition in derived classes.
  if (voice != -1) AudioVoices_Get()->SetVoicePosition(voice, o->GameObject::GetPosition());
}

bool VoicedGameObject_HandleMessage(GameObject* o, int32_t* voice, NetMessage* m) {
  if (!m) return false;
  if (m->type == 152) {
    if (GameObject_AcceptMessage(o, m)) GameObject_ApplyNetState(o, m->payload, m->time);
    return true;
  }
  if (m->type != 191) return false;
  if (!GameObject_AcceptMessage(o, m)) return true;
  AudioVoices* audio = AudioVoices_Get();
  // The old voice ends before the hash is looked at, so hash 0 or an unknown sound works as a
  // plain stop. GameMsgSound differs: there such a hash changes nothing.
  if (*voice != -1) audio->StopVoice(voice, -1.0f, 1);
  *voice = -1;
  uint32_t hash = 0;
  std::memcpy(&hash, m->payload, 4);
  if (const AudioSoundDefinition* definition = hash ? audio->FindDefinition(hash) : nullptr) {
    int32_t handle = -1;
    audio->Play(definition, &handle, o->GameObject::GetPosition(), 1.0f, o->guid);
    // Only a looped sound keeps its handle, so a one-shot is not moved along by
    // VoicedGameObject_StepVoice.
    if (definition->looped) *voice = handle;
  }
  return true;
}

bool ReplicatedGameObject::HandleMessage(NetMessage* m) {
  // False leaves null and every other type to the owning class; a refused 152 still answers true
  // below.
  if (!m || m->type != 152) return false;
  if (GameObject_AcceptMessage(this, m)) GameObject_ApplyNetState(this, m->payload, m->time);
  return true;
}
