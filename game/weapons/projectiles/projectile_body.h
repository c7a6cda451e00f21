// GenericProjectileBody: the in-world half of a projectile (class 32779),
// built on every machine from the entity's create record (message 152). It
// keeps the thrower, the launched flag, the definition and damage scale of
// the record and its attachment key, follows the entity through the
// replicated state and the transform history (the launch 32835 adds a
// sample), and is found by id for the entity-following camera.
//
//   if (GenericProjectileBody* p = GenericProjectile_FindById(guid)) follow(p);
//
// What players see and hear comes from the definition: the skin's model
// (its animation paused), the attached model at the definition's bone, the
// running effect once launched (bound to that bone when the model has it,
// else following the body) and the looping sound, started again whenever
// it ends.
#pragma once
#include <cstdint>

#include "game/entities/base/game_entity_body.h"

struct ProjectileDef;
class EffectAttachNode;
class IdListAttachment;
class ModelInstance;
class RuntimeObject;

constexpr const char* kProjectileClassName = "CORVANE_ENTITYCLASS_GENERICPROJECTILE";

class GenericProjectileBody : public GameEntityBody {
 public:
  // A known GUID joins the registry at once; 999 (the GUID of the message
  // being handled) joins once the create message has been read.
  explicit GenericProjectileBody(EntityGuid guid = kEntityGuidNone);
  ~GenericProjectileBody() override;
  bool HandleMessage(NetMessage* message) override;
  // The effect, the sound, then the game object's own step.
  void Update() override;
  // Stuck to another object's bone: the attachment sits on the bone itself
  // (no offset, no turn) rather than where the engine placed it.
  bool AttachToBone(EntityGuid parent, uint32_t boneHash, float time, uint32_t flags) override;

  EntityGuid ownerId = kEntityGuidNone;
  uint32_t attachKey = 0;
  uint8_t launched = 0;
  ProjectileDef* def = nullptr;  // the level cache's
  float scale = 1.0f;
  EntityGuid attachId = kEntityGuidNone;
  uint32_t blueprintKey = 0;
  uint32_t defId = 0;
  bool inRegistry = false;
  ModelInstance* model = nullptr;              // owned; null when the skin is 0
  IdListAttachment* attachedModel = nullptr;   // owned
  EffectAttachNode* effectAttachment = nullptr;  // owned: the effect bound to the bone
  uint32_t effectId = 0;                       // the effect running free (0: none)
  bool effectAttached = false;
  int32_t soundVoice = -1;
};

// The definition's model, its paused animation and the attached model; run
// once the create record named the definition.
void GenericProjectileBody_BuildModel(GenericProjectileBody* body);
// The looping sound: started at the body when none plays, moved with it
// while it plays, and once it ended stopped and started again at once.
void GenericProjectileBody_UpdateSound(GenericProjectileBody* body);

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
