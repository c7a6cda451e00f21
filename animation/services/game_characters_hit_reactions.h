// The hit reactions of a body: the reaction picks of its set, the group of a
// hit part, the damage filter's copy of the last accepted record and the
// network game's reaction budget. The characters answer it; the null default
// picks none.
//
//   const uint32_t anim = GameCharactersHitReactions_Get()->HitReactionSet_PickRandom(body, part, dir, false);
#pragma once
#include <cstdint>
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;

// The directional hit-reaction pick: primary and secondary animation with
// their weights.
struct HitReactionPick {
  uint32_t primary = 0;
  uint32_t secondary = 0;
  float primaryWeight = 0.0f;
  float secondaryWeight = 0.0f;
};

struct DamageRecord;
// Owned by the character: the copy is freed with it.
struct DamageCopySlot {
  DamageRecord* copy = nullptr;
  float time = 0.0f;
};

class GameCharactersHitReactions {
 public:
  virtual ~GameCharactersHitReactions() = default;
  virtual uint32_t HitReactionSet_PickRandom(Actor* /*actor*/, int32_t /*hitPart*/, const Vec3& /*direction*/,
                                             bool /*diagonal*/) {
    return 0;
  }
  virtual HitReactionPick HitReactionSet_PickDirectional(Actor* /*actor*/, int32_t /*hitPart*/,
                                                         const Vec3& /*direction*/) {
    return HitReactionPick();
  }
  virtual uint32_t HitReactionSet_PickAlongMove(Actor* /*actor*/, int32_t /*hitPart*/, const Vec3& /*direction*/) {
    return 0;
  }
  virtual uint32_t HitReactionSet_PickBodyReaction(Actor* /*actor*/, bool /*fatal*/) { return 0; }
  virtual int32_t HitPart_GetGroup(int32_t /*hitPart*/) { return 0; }
  // The damage filter's slot of a character (CharacterRegistry_Find): the
  // copy of the last accepted damage record and its message time; null when
  // there is no such character.
  virtual DamageCopySlot* Character_DamageCopy(uint32_t /*characterId*/) { return nullptr; }
  // The adversarial network game's hit-reaction budget step.
  virtual void Characters_UpdateHitReactionBudget(int32_t /*value*/) {}
};

GameCharactersHitReactions* GameCharactersHitReactions_Get();
void GameCharactersHitReactions_Install(GameCharactersHitReactions* service);
