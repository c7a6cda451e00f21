// What the game asks of the pickups a body touches, searches, claims and takes;
// the game entities library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_entities_views.h"

class GameEntitiesPickups {
 public:
  virtual ~GameEntitiesPickups() = default;
  // ---- pickups a Character touches: the body of the pickup set (false
  // when it is not there) with its kind (1 weapon, 2 ammunition, 3 item, 4
  // nothing, 5 server item, 6 flag, 7 score item) and taken bit, and its
  // touch operation.
  virtual bool Pickup_Find(uint32_t /*pickupId*/, uint32_t* /*kind*/, bool* /*taken*/) { return false; }
  virtual void Pickup_Touch(uint32_t /*pickupId*/, uint32_t /*characterId*/) {}
  // ---- what a Character's messages and frame ask of a pickup: the full
  // record of a pickup body (false when it is not in the pickup set) and
  // placing a flag back at its base (identity orientation, its at-base bit
  // set).
  virtual bool Pickup_Describe(uint32_t /*pickupId*/, PickupView* /*out*/) { return false; }
  virtual void Pickup_PlaceAtBase(uint32_t /*pickupId*/, const Vec3& /*position*/) {}
  // ---- the player body's interaction search: the pickups whose tree
  // nodes meet an axis-aligned box (ids written, at most max), a pickup as
  // the search reads it, its claim (claimed bit and claimer; the use time
  // stamped unless only claiming), a crate's take event, and a flag told
  // whether it is carried now.
  virtual uint32_t InteractionTree_Query(const Vec3& /*boundsMin*/, const Vec3& /*boundsMax*/, uint32_t* /*ids*/,
                                         uint32_t /*max*/) {
    return 0;
  }
  virtual bool Pickup_View(uint32_t /*pickupId*/, PickupSearchView* /*out*/) { return false; }
  virtual void Pickup_Claim(uint32_t /*pickupId*/, uint32_t /*claimerId*/, bool /*onlyClaim*/, float /*time*/) {}
  virtual bool Pickup_TakeEventReached(uint32_t /*pickupId*/) { return false; }
  virtual void Pickup_SetCarried(uint32_t /*pickupId*/, bool /*carried*/) {}
  // ---- thrown projectiles: the pickup a stuck projectile turns into at
  // rest (id, position, the three rows of its orientation, definition key,
  // quantity, team, vanish-at-rest and awake flags, owner); false when none
  // is made.
  virtual bool Pickup_Spawn(uint32_t /*id*/, const Vec3& /*position*/, const float* /*rows9*/, uint32_t /*key*/,
                            int32_t /*quantity*/, uint32_t /*team*/, bool /*vanishAtRest*/, bool /*awake*/,
                            uint32_t /*ownerId*/) {
    return false;
  }
};

GameEntitiesPickups* GameEntitiesPickups_Get();
void GameEntitiesPickups_Install(GameEntitiesPickups* service);
