// An area-damage request (32861 raw, 32862 packed) as the host receives it:
// only the host runs requests, only from the machine that owns the
// request's instigator, and only with radii and an amount that can be
// applied; everything else is dropped with a message.
#include <cmath>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "game/flow/game_message_kinds.h"
#include "game/weapons/damage/damage_records.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

bool DropRequest(const NetMessage& m, const char* why) {
  Console_PrintfNarrow("Area damage request %u from machine %u dropped: %s", uint32_t(m.type), m.sender, why);
  return false;
}

}  // namespace

bool AreaDamageRequest_Accept(const NetMessage& message, const AreaDamageRequest& request) {
  if (NetGame_IsNetworked() && !NetGame_IsHost()) return DropRequest(message, "this machine is not the host");
  if (!DamageFamily_FromThisMachine(message) &&
      NetService_Get()->OwnerMachineOf(request.base.instigator) != message.sender)
    return DropRequest(message, "not from the instigator's machine");
  const float inner = request.innerRadius, outer = request.outerRadius;
  if (!std::isfinite(inner) || !std::isfinite(outer) || inner < 0.0f || inner > outer)
    return DropRequest(message, "radii out of range");
  if (!std::isfinite(request.base.amount) || !std::isfinite(request.impulse))
    return DropRequest(message, "amount out of range");
  return true;
}

bool AreaDamageRequest_Receive(NetMessage* message, AreaDamageRequest* out) {
  if (!message || !out || (message->type != kGameMsgAreaDamageRaw && message->type != kGameMsgAreaDamagePacked))
    return false;
  const bool packed = message->type == kGameMsgAreaDamagePacked;
  if (!packed && !DamageFamily_FromThisMachine(*message))
    return DropRequest(*message, "raw form from another machine");
  if (!DamageFamily_Decode(kDamageFamilyArea, out, packed, message->payload,
                           message->payload ? message->payloadLength : 0))
    return DropRequest(*message, "not a request");
  return AreaDamageRequest_Accept(*message, *out);
}
