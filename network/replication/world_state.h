// The world state the authority sends besides the bundles: the running
// contact effects (system message 204, each send tick) and every decal it
// places (205), which clients place again.
//
//   WorldState_SendSnapshot();        // the authority's send tick
//   WorldState_ApplySnapshot(m);      // a client, message 204
//   ContactDecal_SendImpact(decal, position, normal, direction);  // a decal placed
//   WorldState_ApplyImpact(m);        // a client, message 205
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

struct BitReader;
struct BitWriter;
struct DecalRequest;
struct NetMessage;

constexpr uint16_t kNetMsgContactSnapshot = 204;
constexpr uint16_t kNetMsgDecalImpact = 205;
constexpr uint32_t kNetImpactBytes = 64;

struct DecalImpact {
  uint32_t decalId = 0;
  uint32_t variant = 0;
  float scale = 1.0f;
  float rotation = 0.0f;
  Vec3 position{0, 0, 0};
  Vec3 normal{0, -1, 0};
  bool hasDirection = false;
  Vec3 direction{0, 0, 0};
};

void ImpactEvent_Write(const DecalImpact& impact, BitWriter* writer);
// False when the record was cut short.
bool ImpactEvent_Read(DecalImpact* impact, BitReader* reader);

void WorldState_SendSnapshot();
bool WorldState_ApplySnapshot(NetMessage* message);
// The snapshot read into the contact table in use, against the latest
// snapshot time `latest` it keeps (the client's own, or a mirror's), its
// events traced after `who`: false when it is more than a second old.
bool WorldState_ReadSnapshot(const NetMessage* message, float* latest, const char* who);
void ContactDecal_SendImpact(const DecalRequest& decal, const Vec3& position, const Vec3& normal,
                             const Vec3* direction);
bool WorldState_ApplyImpact(NetMessage* message);
// The decal of an impact read: placed along its direction when it has one,
// else on its normal. False for an unknown decal set.
bool WorldState_PlaceImpact(const DecalImpact& impact);

// The contact effects follow the network game: the authority query and the
// decal sender installed.
void WorldState_Install();
