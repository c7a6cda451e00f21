#include "ai/actors/perception/ai_vehicle_targeting.h"

#include <cstring>

#include "ai/actors/brains/ai_vehicle_brain.h"
#include "app/console.h"
#include "network/base/net_message.h"

void AIVehicleTargeting::Init() { vehicle = brain ? brain->Vehicle() : nullptr; }

bool AIVehicleTargeting::HandleMessage(NetMessage* m) {
  if (!m || m->type != kAIMessageTargetFilter) return false;
  if (!m->payload || m->payloadLength < 16) {
    Console_PrintfNarrow("Target filter message dropped: %u payload bytes, 16 needed", uint32_t(m->payloadLength));
    return false;
  }
  uint32_t words[4];
  std::memcpy(words, m->payload, sizeof words);
  polarity = words[0];
  mode = words[1];
  value = words[2];
  referenceId = words[3];
  return true;
}
