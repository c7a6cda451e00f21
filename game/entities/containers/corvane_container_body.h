// CorvaneContainerBody: the game's container object (class 83, every
// machine) over the engine's. It shows the game's hit effects for the
// damage results (32857/32858) and hit information (32875/32876) of its
// container, takes the game's body state {i32 collectible index, u8 switch
// A, u8 switch B} and, once the profile holds its collectible as found,
// leaves the query set so that it can no longer be hit.
//
//   RuntimeObject* o = CorvaneContainerBody_Create();   // the factory's creator
//   CorvaneContainerBody_ReadState(body, bytes, 6);     // the game's state
#pragma once
#include <cstdint>

#include "entity/containers/object/container_object.h"

struct HitInfo;

constexpr uint32_t kCorvaneBodyStateSize = 6;
constexpr uint32_t kCorvaneHitEffectKind = 4;

class CorvaneContainerBody : public ContainerObject {
 public:
  CorvaneContainerBody();
  bool HandleMessage(NetMessage* message) override;  // CorvaneContainerBody_HandleMessage
  void OnStateChanged() override;                    // CorvaneContainerBody_AfterState
  // The full state's extra block: the body state, then AfterState.
  void ReadState(const void* state, uint32_t size) override;
  virtual void PushDirection(Vec3* out, const Vec3& point);
  virtual void SpawnHitInfoEffect(const HitInfo& hit);

  int32_t collectibleIndex = -1;
  bool switchA = true;
  bool switchB = true;
  bool keepQueryable = false;
};

RuntimeObject* CorvaneContainerBody_Create();
bool CorvaneContainerBody_HandleMessage(CorvaneContainerBody* body, NetMessage* message);
// The body state, read by length: false (nothing changed) for another size.
bool CorvaneContainerBody_ReadState(CorvaneContainerBody* body, const void* state, uint32_t size);
void CorvaneContainerBody_AfterState(CorvaneContainerBody* body);
// A horizontal diagonal away from the point in the body's frame.
void CorvaneContainerBody_PushDirection(CorvaneContainerBody* body, Vec3* out, const Vec3& point);
void CorvaneContainerBody_SpawnHitInfoEffect(CorvaneContainerBody* body, const HitInfo& hit);
// The body's peer rows: damage results only from the host, hit information
// from any member.
void CorvaneContainerBody_InstallPeerRules();
