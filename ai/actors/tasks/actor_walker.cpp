/*
 * Settles the hold message itself, by noting the hold on the Character or finishing the walk, and
 * leaves the rest to the base walker.
 */
#include "ai/actors/tasks/actor_walker.h"

#include "ai/actors/brains/ai_actor_brain.h"
#include "animation/assets/anim_asset.h"
#include "foundation/ids/entity_ids.h"
#include "game/characters/character/character.h"
#include "network/base/net_message.h"

bool BTActorWalkerNode::HandleMessage(NetMessage* message) {
  if (message->type != kAIWalkerHoldMessage) return BTGS2WalkerNode::HandleMessage(message);
  AnimAsset* asset = instance ? AnimAsset_FindById(instance->pendingAnimation.animationId) : nullptr;
  // Without an instance or a known animation the message is still used up and the walk goes on.
  if (!asset) return true;
  if (AnimAsset_IsHoldPose(asset)) {
    if (Character* c = static_cast<AIActorBrain*>(instance)->character) c->walkerHoldSeen = 1;
    return true;
  }
  ExitState(state);
  state = kGS2WalkerFinished;
  EnterState(kGS2WalkerFinished, kEntityGuidNone);
  return true;
}
