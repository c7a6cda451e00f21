// The projectile's in-world body: its create record, attachment messages,
// launch sample and the registry the entity-following camera searches.
#include "game/weapons/projectiles/projectile_body.h"

#include <cstring>
#include <new>

#include "animation/model/model_instance.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "entity/core/entity_registry.h"
#include "entity/core/entity_set.h"
#include "entity/objects/services/object_model.h"
#include "entity/objects/services/object_services.h"
#include "foundation/containers/avl_map.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/items/thrown_item.h"
#include "game/weapons/items/weapon_holder.h"
#include "resources/services/audio_service.h"
#include "resources/services/audio_voices.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_particles.h"
#include "resources/services/render_effects_trails.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_message.h"
#include "render/effects/base/effect_instance.h"

namespace {

// Builds the in-world bodies of projectiles, keeps them in step with network messages and gives
// them their model, effect and sound. GenericProjectileBody_Create feeds a new body its create
// message, which fills the record's fields, fetches the shared definition and builds the model;
// the body is then entered in this map and the thrower's item is told. Later messages come in
// through HandleMessage, while Update starts the effect and the sound or moves them with the body.
// The map holds plain pointers, so a body takes itself out when destroyed.
AvlMap g_projectileBodies;

constexpr uint16_t kMsgState = 152, kMsgAttach = 179, kMsgDetach = 183, kMsgBodyHit = kGameMsgBodyHitRaw;

// Returns true even for a refused record, so the message counts as handled. The fields are copied
// before any visuals are made, because Update later reads launched, scale and ownerId when it
// spawns the effect.
bool ProjectileBody_ApplyCreate(GenericProjectileBody* b, NetMessage* m) {
  ProjectileCreateFields f;
  if (!ProjectileCreateRecord_Accept(m, &f)) return true;  // dropped, handled
  b->ownerId = f.ownerId;
  b->launched = f.launched;
  b->attachId = f.attachId;
  b->scale = f.damageScale;
  // A repeated record with the same ids keeps the model and refreshes the fields and the state
  // alone. A null def also enters here, so a body whose definition could not be had from the cache
  // tries again with the next record.
  if (!b->def || b->defId != f.defId || b->blueprintKey != f.blueprintKey) {
    b->blueprintKey = f.blueprintKey;
    b->defId = f.defId;
    uint32_t name;
    // The four bytes at offset 72 lie inside the 80-byte state block applied below; memcpy reads
    // them without asking for alignment.
    std::memcpy(&name, f.transform + 72, 4);
    b->def = ProjectileDefCache_Get(name, f.blueprintKey, f.defId);
    GenericProjectileBody_BuildModel(b);
  }
  GameObject_ApplyNetStateChecked(b, f.transform, 80, m->time);
  return true;
}

constexpr uint32_t kProjAnimFlags = 65543, kProjAnimSortKey = 0x6000;
constexpr uint32_t kProjEffectKind = 143;

// The trail takes the throw's damage scale the moment it is made.
class ProjectileEffectScale : public FxSpawnListener {
 public:
  explicit ProjectileEffectScale(float s) : scale(s) {}
  void OnEffectSpawned(EffectInstance* instance) override {
    if (instance) instance->scale = scale;
  }
  float scale;
};

// Detaches and deletes the two attachments before the model they hang on. Clearing effectAttached
// lets the next Update bind the effect to a rebuilt model. A free-running effect in effectId is
// left alone here; the destructor deals with that one.
void ProjectileBody_FreeVisuals(GenericProjectileBody* b) {
  if (b->attachedModel) {
    if (b->attachedModel->IsAttached()) b->attachedModel->Detach();
    delete b->attachedModel;
    b->attachedModel = nullptr;
  }
  if (b->effectAttachment) {
    if (b->effectAttachment->IsAttached()) b->effectAttachment->Detach();
    delete b->effectAttachment;
    b->effectAttachment = nullptr;
  }
  b->effectAttached = false;
  if (b->model) {
    // The render model borrows this pointer, so it is cleared before the delete and does not
    // dangle.
    if (b->renderModel.modelInstance == b->model) b->renderModel.modelInstance = nullptr;
    delete b->model;
    b->model = nullptr;
  }
}

// The thrower's item in hand learns the projectile it threw on this
// machine too.
void ProjectileBody_TellThrower(GenericProjectileBody* b) {
  // Needs ownerId from the create record, so it must run after the message was read. Any missing
  // link from thrower to item ends the search quietly.
  if (b->ownerId == kEntityGuidNone || b->guid == kEntityGuidNone) return;
  RuntimeObject* o = EntitySet_FindRuntimeByGuid(GameEntityBodyRegistry(), b->ownerId);
  WeaponHolder* h = o ? static_cast<GameEntityBody*>(o)->GetWeaponHolder() : nullptr;
  WeaponSlot* s = h ? WeaponHolder_FindSlot(h, kWeaponGroupItem) : nullptr;
  WeaponItem* item = s ? WeaponHolder_FindItem(h, s->currentItem) : nullptr;
  if (ThrownItem* t = item && item->kind == 2 ? ThrownItem_Cast(item) : nullptr) t->projectileGuid = b->guid;
}

}  // namespace

// Can run again for a later record, since it first frees what the previous run built. Without a
// skin, or with one whose skeleton is not found, the body stays without a model and Update lets
// the effect run free.
void GenericProjectileBody_BuildModel(GenericProjectileBody* b) {
  ProjectileBody_FreeVisuals(b);
  const uint32_t skin = b->def ? ProjectileDef_GetSkin(b->def) : 0u;
  if (!skin || !Skeleton_FindByHash(skin)) return;
  ModelInstance* m = ModelInstance_Construct(skin);
  if (!m) return;
  m->ownerGuid = b->guid;
  b->model = m;
  b->renderModel.modelInstance = m;
  b->renderModel.flags |= kRenderFlag4;
  if (const uint32_t anim = b->def->anim) {
    // The link is deleted here only when no animation starts; once one does, it is no longer this
    // function's to free.
    BlendLink* link = new (std::nothrow) BlendLink();
    if (link) {
      if (AnimInstance* a = AnimSet_PlayAnim(&m->animSet, anim, kProjAnimFlags, kProjAnimSortKey, anim, link, nullptr, m))
        AnimInstance_Pause(a);
      else
        delete link;
    }
  }
  if (b->def->attachModel && b->def->bone) {
    IdListAttachment* node = new (std::nothrow) IdListAttachment();
    if (!node) return;
    IdListAttachment_Construct(node, b->def->attachModel, IdList{}, kEntityGuidNone);
    if (node->AttachTo(m, b->def->bone, 0)) b->attachedModel = node;
    else delete node;
  }
}

void GenericProjectileBody_UpdateSound(GenericProjectileBody* b) {
  const uint32_t sound = b->def ? ProjectileDef_GetSound(b->def) : 0u;
  if (!sound) return;
  AudioVoices* audio = AudioVoices_Get();
  // An ended voice is cleared to -1, which skips the move below and falls through to Play, so the
  // loop restarts within the same call.
  if (b->soundVoice >= 0 && !audio->VoicePlaying(b->soundVoice)) {
    audio->StopVoice(&b->soundVoice, -1.0f, 1);
    audio->ReleaseVoice(&b->soundVoice);
    b->soundVoice = -1;
  }
  if (b->soundVoice >= 0) {
    audio->SetVoicePosition(b->soundVoice, b->GetPosition());
    return;
  }
  if (const AudioSoundDefinition* d = audio->FindDefinition(sound)) audio->Play(d, &b->soundVoice, b->GetPosition(), 1.0f, b->guid);
}

// Before launch the effect hash is taken as 0, so nothing spawns. Afterwards the effect is in one
// of three states: bound to a bone (nothing to do), running free (moved on every update) or not
// yet made.
void GenericProjectileBody::Update() {
  const uint32_t effect = def && launched ? ProjectileDef_GetEffect(def) : 0u;
  if (effect && !effectAttached) {
    if (effectId) {
      RenderEffectsParticles_Get()->SetEffectTransform(effectId, GetPosition(), GetOrientation(), 0);
    } else {
      const uint32_t bone = ProjectileDef_GetBone(def);
      EffectAttachNode* node = model && bone ? new (std::nothrow) EffectAttachNode() : nullptr;
      if (node) {
        EffectAttachNode_ConstructBone(node, effect, guid);
        if (node->AttachTo(model, bone, 0)) {
          effectAttachment = node;
          effectAttached = true;
        } else {
          delete node;
        }
      }
      // Reached without a model, a bone or a successful attach. If the spawn gives 0, the next
      // update starts over, bone first; once effectId is set, the bone is not tried again.
      if (!effectAttached) {
        // A local object, so it can serve only an effect that is made during the spawn call.
        ProjectileEffectScale listener(scale);
        effectId = Fx_SpawnEffect(GetPosition(), GetOrientation(), effect, nullptr, kProjEffectKind, ownerId, &listener);
      }
    }
  }
  GenericProjectileBody_UpdateSound(this);
  GameEntityBody::Update();
}

GenericProjectileBody::GenericProjectileBody(EntityGuid id)
    : EntityCore(kProjectileClassId, id), GameEntityBody(kProjectileClassId, id) {
  bodyFlags |= kBodyFlagReplicated0;
  // inRegistry records that this body's own insert succeeded; the destructor removes the entry
  // only then, so a body that failed to enter cannot take out another's.
  if (guid != kEntityGuidNone && AvlMap_Insert(&g_projectileBodies, guid, this)) inRegistry = true;
}

GenericProjectileBody::~GenericProjectileBody() {
  if (soundVoice >= 0) AudioVoices_Get()->StopVoice(&soundVoice, -1.0f, 1);
  ProjectileBody_FreeVisuals(this);
  if (effectId) RenderEffectsTrails_Get()->QueueCommand(effectId, 2);
  if (inRegistry) AvlMap_Remove(&g_projectileBodies, guid);
}

bool ProjectileBody_HandleMessage(GenericProjectileBody* b, NetMessage* m) {
  switch (m->type) {
    case kMsgState:
      return ProjectileBody_ApplyCreate(b, m);
    case kMsgAttach: {
      if (!m->payload || m->payloadLength < 8) return true;
      uint32_t words[2];
      std::memcpy(words, m->payload, 8);
      // A repeat of the attachment already in force is dropped, so it is not applied a second
      // time.
      if (b->parentGuid == words[0] && b->attachKey == words[1] && b->IsAttached()) return true;
      if (words[0] == kEntityGuidNone) {
        b->attachKey = 0;
        return true;
      }
      b->attachKey = words[1];
      return GameEntityBody_HandleMessage(b, m);
    }
    case kMsgDetach:
      b->attachKey = 0;
      // A detach for a body that hangs on nothing counts as handled and does not reach the base
      // code.
      if (!b->IsAttached()) return true;
      return GameEntityBody_HandleMessage(b, m);
    default:
      return GameEntityBody_HandleMessage(b, m);
  }
}

bool GenericProjectileBody::AttachToBone(EntityGuid parent, uint32_t boneHash, float time, uint32_t flags) {
  if (!GameEntityBody::AttachToBone(parent, boneHash, time, flags)) return false;
  // Runs after the base has made the attachment, because the values overwritten here are the ones
  // it set.
  if (attachment) {
    attachment->localOffset = Vec3{0, 0, 0};
    attachment->flags |= kAttachLocalOffset;
    attachment->localRotation = Quat_Identity();
  }
  return true;
}

bool GenericProjectileBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type == kMsgProjectileLaunch) {
    ProjectileLaunch l;
    // The launch goes in as a transform sample dated 0.1 before the message time: a message at
    // 12.5 gives a sample at 12.4. A refused or unreadable launch changes nothing but still counts
    // as handled.
    if (GameObject_AcceptMessage(this, m) && ProjectileLaunch_Read(m->payload, m->payloadLength, &l))
      PlacedObject_SetTransformSample(this, l.position, l.rotation, m->time - 0.1f);
    return true;
  }
  if (m->type == kMsgBodyHit) return true;
  return ProjectileBody_HandleMessage(this, m);
}

RuntimeObject* GenericProjectileBody_Create(NetMessage* message) {
  GenericProjectileBody* b = new (std::nothrow) GenericProjectileBody();
  if (!b) return nullptr;
  if (message) b->HandleMessage(message);
  // Second chance to register: a body built without a known GUID may have one now that its message
  // was read.
  if (!b->inRegistry && b->guid != kEntityGuidNone && AvlMap_Insert(&g_projectileBodies, b->guid, b))
    b->inRegistry = true;
  ProjectileBody_TellThrower(b);
  return b;
}

GenericProjectileBody* GenericProjectile_FindById(EntityGuid id) {
  void** slot = AvlMap_Find(&g_projectileBodies, id);
  return slot ? static_cast<GenericProjectileBody*>(*slot) : nullptr;
}

uint32_t GenericProjectileBodyRegistry_Count() { return uint32_t(g_projectileBodies.count); }

void Projectiles_RegisterClasses() {
  // Both rows must carry the same class id: the first makes the entity and its network
  // description, the second the body from a message.
  EntityRegistry_RegisterEntity(EntityClassEntry{kProjectileClassId, kProjectileClassName, &GenericProjectile_Create,
                                                 &ProjectileNetDesc_Create});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kProjectileClassId, kProjectileClassName, &GenericProjectileBody_Create, nullptr, nullptr});
}
