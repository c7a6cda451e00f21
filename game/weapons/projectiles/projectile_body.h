// GenericProjectileBody: the in-world half of a projectile (class 32779),
// built on every machine from the entity's create record (message 152). It
// keeps the thrower, the launched flag, the definition and damage scale of
// the record and its attachment key, follows the entity through the
// replicated state and the transform history (the launch 32835 adds a
// sample), and is found by id for the entity-following camera.
//
//   if (GenericProjectileBody* p = GenericProjectile_FindById(guid)) follow(p);
//
// The model, attached model, running effect and looping sound of the
// definition wait for the scene, effect and sound services of the game.
#pragma once
#include <cstdint>

#include "game/entities/base/game_entity_body.h"

struct ProjectileDef;
class RuntimeObject;

constexpr const char* kProjectileClassName = "CORVANE_ENTITYCLASS_GENERICPROJECTILE";

class GenericProjectileBody : public GameEntityBody {
 public:
  // A known GUID joins the registry at once; 999 (the GUID of the message
  // being handled) joins once the create message has been read.
  explicit GenericProjectileBody(EntityGuid guid = kEntityGuidNone);
  ~GenericProjectileBody() override;
  bool HandleMessage(NetMessage* message) override;

  EntityGuid ownerId = kEntityGuidNone;
  uint32_t attachKey = 0;
  uint8_t launched = 0;
  ProjectileDef* def = nullptr;  // the level cache's
  float scale = 1.0f;
  EntityGuid attachId = kEntityGuidNone;
  uint32_t blueprintKey = 0;
  uint32_t defId = 0;
  bool inRegistry = false;
};

// The class table's create callback of message 152: a body that reads the
// message at once. Null when allocation fails.
RuntimeObject* GenericProjectileBody_Create(NetMessage* message);
// The base handling of the projectile bodies: 152, 179 and 183.
bool ProjectileBody_HandleMessage(GenericProjectileBody* body, NetMessage* message);
// A live body by entity id, or null.
GenericProjectileBody* GenericProjectile_FindById(EntityGuid id);
uint32_t GenericProjectileBodyRegistry_Count();
// Class 32779's rows of the class tables (run inside the game's class
// registration).
void Projectiles_RegisterClasses();
