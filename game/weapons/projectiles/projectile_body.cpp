// The projectile's in-world body: its create record, attachment messages,
// launch sample and the registry the entity-following camera searches.
#include "game/weapons/projectiles/projectile_body.h"

#include <cstring>
#include <new>

#include "entity/core/entity_registry.h"
#include "foundation/containers/avl_map.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/projectiles/projectile_entity.h"
#include "game/weapons/projectiles/projectile_messages.h"
#include "network/base/net_message.h"

namespace {

AvlMap g_projectileBodies;

constexpr uint16_t kMsgState = 152, kMsgAttach = 179, kMsgDetach = 183, kMsgBodyHit = 32857;

bool ProjectileBody_ApplyCreate(GenericProjectileBody* b, NetMessage* m) {
  ProjectileCreateFields f;
  if (!ProjectileCreateRecord_Accept(m, &f)) return true;  // dropped, handled
  b->ownerId = f.ownerId;
  b->launched = f.launched;
  b->attachId = f.attachId;
  b->scale = f.damageScale;
  if (!b->def || b->defId != f.defId || b->blueprintKey != f.blueprintKey) {
    b->blueprintKey = f.blueprintKey;
    b->defId = f.defId;
    uint32_t name;
    std::memcpy(&name, f.transform + 72, 4);
    b->def = ProjectileDefCache_Get(name, f.blueprintKey, f.defId);
  }
  GameObject_ApplyNetStateChecked(b, f.transform, 80, m->time);
  return true;
}

}  // namespace

GenericProjectileBody::GenericProjectileBody(EntityGuid id)
    : EntityCore(kProjectileClassId, id), GameEntityBody(kProjectileClassId, id) {
  bodyFlags |= kBodyFlagReplicated0;
  if (guid != kEntityGuidNone && AvlMap_Insert(&g_projectileBodies, guid, this)) inRegistry = true;
}

GenericProjectileBody::~GenericProjectileBody() {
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
      if (!b->IsAttached()) return true;
      return GameEntityBody_HandleMessage(b, m);
    default:
      return GameEntityBody_HandleMessage(b, m);
  }
}

bool GenericProjectileBody::HandleMessage(NetMessage* m) {
  if (!m) return false;
  if (m->type == kMsgProjectileLaunch) {
    ProjectileLaunch l;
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
  if (!b->inRegistry && b->guid != kEntityGuidNone && AvlMap_Insert(&g_projectileBodies, b->guid, b))
    b->inRegistry = true;
  return b;
}

GenericProjectileBody* GenericProjectile_FindById(EntityGuid id) {
  void** slot = AvlMap_Find(&g_projectileBodies, id);
  return slot ? static_cast<GenericProjectileBody*>(*slot) : nullptr;
}

uint32_t GenericProjectileBodyRegistry_Count() { return uint32_t(g_projectileBodies.count); }

void Projectiles_RegisterClasses() {
  EntityRegistry_RegisterEntity(EntityClassEntry{kProjectileClassId, kProjectileClassName, &GenericProjectile_Create,
                                                 &ProjectileNetDesc_Create});
  EntityRegistry_RegisterRuntime(
      RuntimeClassEntry{kProjectileClassId, kProjectileClassName, &GenericProjectileBody_Create, nullptr, nullptr});
}
