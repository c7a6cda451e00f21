// The targeting object of an AI vehicle's brain: it keeps the target filter
// the brain hands it (message 32779) and the vehicle the brain drives. The
// vehicle's sight sensor and the marker and passenger targets it chooses
// are not part of it yet: until they are, it sees nothing and chooses no
// target.
//
//   AIVehicleTargeting* t = new AIVehicleTargeting(brain);
//   t->Init();                // the vehicle, by the brain's entity id
//   t->Update(0.5f);          // every sense tick
#pragma once
#include <cstdint>

#include "ai/actors/perception/ai_targeting.h"

class AIVehicleBrain;
class Entity;
struct AttribSet;
struct NetMessage;

class AIVehicleTargeting {
 public:
  explicit AIVehicleTargeting(AIVehicleBrain* brain) : brain(brain) {}
  virtual ~AIVehicleTargeting() = default;
  AIVehicleTargeting(const AIVehicleTargeting&) = delete;
  AIVehicleTargeting& operator=(const AIVehicleTargeting&) = delete;
  // Looks the brain's vehicle up.
  virtual void Init();
  virtual void Update(float /*dt*/) {}
  virtual void ApplySettings(const AttribSet* /*settings*/) {}
  // Forgets the vehicle (the brain stops).
  virtual void Stop() { vehicle = nullptr; }
  // The filter message (four words: polarity, mode, value, referenceId);
  // shorter than 16 bytes it is dropped. False for every other message.
  virtual bool HandleMessage(NetMessage* message);
  // The entity of the current target (999: none; none until the vehicle's
  // sight is built).
  virtual uint32_t CurrentTargetId() { return 999; }
  // A tank's two target queries (the marker-B and the marker-A target; 999:
  // none) and where a target is and whether it is seen there.
  virtual uint32_t FirstTargetId() { return 999; }
  virtual uint32_t SecondTargetId() { return 999; }
  virtual bool TargetPosition(uint32_t /*id*/, Vec3* /*out*/) { return false; }
  virtual bool TargetVisible(uint32_t /*id*/) { return false; }

  AIVehicleBrain* brain;
  Entity* vehicle = nullptr;
  uint32_t polarity = kAIFilterOff;
  uint32_t mode = 7;
  uint32_t value = 0;
  uint32_t referenceId = 999;
};
