// The actor brain's form of the GS2 walker (runtime kind 6): the hold
// message 32898 ends the walk unless the brain's current animation holds a
// pose, which the Character notes instead; every other message is the
// engine walker's.
#pragma once
#include <cstdint>

#include "ai/behaviour/locomotion/bt_gs2_walker.h"
#include "game/flow/game_message_kinds.h"

constexpr uint16_t kAIWalkerHoldMessage = kGameMsgAIWalkerHold;

class BTActorWalkerNode final : public BTGS2WalkerNode {
 public:
  BTActorWalkerNode(BTInstance* instance, uint32_t type) : BTGS2WalkerNode(instance, type) {}
  bool HandleMessage(NetMessage* message) override;
};
