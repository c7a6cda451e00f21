// The bodies of the characters as animation and game flow find them: by GUID
// or in the actor sets the level's sliced animation step walks, their ids,
// health, transform and models. The characters answer it; the null default
// has no bodies.
//
//   Actor* body = GameCharactersBodies_Get()->ActorSet_FindByGuid(guid);
#pragma once
#include <cstdint>
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class ModelInstance;
struct Actor;

class GameCharactersBodies {
 public:
  virtual ~GameCharactersBodies() = default;
  // The live actor of a GUID in the actors' set, or none.
  virtual Actor* ActorSet_FindByGuid(uint32_t /*guid*/) { return nullptr; }
  virtual uint32_t Actor_Guid(Actor* /*actor*/) { return 0; }
  virtual uint32_t Actor_EntityId(Actor* /*actor*/) { return 0; }
  // Health of the actor's entity base; 0 or below is dead.
  virtual float Actor_Health(Actor* /*actor*/) { return 0.0f; }
  virtual void Actor_GetTransform(Actor* /*actor*/, Vec3* /*position*/, Matrix3* /*orientation*/) {}
  virtual bool Actor_IsActiveAndEnabled(Actor* /*actor*/) { return false; }
  virtual ModelInstance* Actor_ModelInstance(Actor* /*actor*/) { return nullptr; }
  // The actor's rendered model (null none).
  virtual ModelInstance* Actor_RenderedModel(Actor* /*actor*/) { return nullptr; }
  // The actor sets as the level's sliced animation step walks them:
  // set 0 the actor set, set 1 the second body set. A removed entry answers
  // null; while the entity set's deferred-removal flag is set nothing is
  // taken from any set.
  virtual bool EntitySet_DeferredRemoval() { return false; }
  virtual uint32_t ActorSet_Count(uint32_t /*set*/) { return 0; }
  virtual Actor* ActorSet_At(uint32_t /*set*/, uint32_t /*index*/) { return nullptr; }
};

GameCharactersBodies* GameCharactersBodies_Get();
void GameCharactersBodies_Install(GameCharactersBodies* service);
