// The squad's messages: join and leave (32776), a role limit (32794), and
// those it hands on to its members. Squads are host entities driven by the
// level's scripts: a message from another machine than the host is dropped.
#include <cstring>

#include "app/console.h"
#include "game/characters/character/character.h"
#include "game/entities/ai_markup/squad_entity.h"
#include "game/entities/base/host_messages.h"
#include "game/flow/game_message_kinds.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

constexpr uint16_t kSquadMsgJoin = kGameMsgSquadMembership;
constexpr uint16_t kSquadMsgLimit = kGameMsgSquadRoleLimit;
constexpr uint16_t kSquadMsgTakeAnchor = kGameMsgTakeAnchor;

// The fewest payload bytes a type must carry; 0 means the length is not checked here. A join is
// one flag byte and a four-byte GUID, so 5; a role limit is two 32-bit integers, so 8.
uint32_t SquadPayloadNeeded(uint16_t type) {
  switch (type) {
    case kSquadMsgJoin: return 5;
    case kSquadMsgLimit: return 8;
    case kSquadMsgTakeAnchor: return 4;
    // The infantry squad's man-a-turret message: the turret's GUID.
    case kGameMsgSquadManTurret: return 4;
    default: return 0;
  }
}

// The message handed to one member Character, addressed to it.
void SquadForward(const NetMessage* m, Character* c) {
  // The copy keeps the squad's own message unchanged, so the next member, and Entity_HandleMessage
  // after the loop, still see the original target.
  NetMessage copy = *m;
  copy.target = c->guid;
  c->HandleMessage(&copy);
}

void SquadJoinOrLeave(Squad* s, bool join, uint32_t who) {
  if (!join) {
    s->RemoveMember(who);
    return;
  }
  Character* c = CharacterRegistry_Find(who);
  if (!c || Squad_IsMember(s, who) || !s->IsSameFaction(who)) return;
  // The old squad is left before the new one is joined, so the Character is not listed in both at
  // once. A squad id that finds no squad is passed over.
  if (c->squadId != kEntityGuidNone)
    if (Squad* old = Squad_Find(c->squadId)) old->RemoveMember(who);
  s->AddMember(who);
}

}  // namespace

// Must pass before any payload byte is read: the cases in HandleMessage copy from the payload
// without checking its length again.
bool Squad_AcceptMessage(Squad* s, const NetMessage* m) {
  if (!GameMessage_FromHost(m)) {
    Console_PrintfNarrow("Squad %u: message %u from machine %u dropped (only the host drives squads)", s->guid,
                         uint32_t(m->type), m->sender);
    return false;
  }
  const uint32_t need = SquadPayloadNeeded(m->type);
  if (need && (!m->payload || m->payloadLength < need)) {
    Console_PrintfNarrow("Squad %u: message %u dropped: %u payload bytes, %u needed", s->guid, uint32_t(m->type),
                         uint32_t(m->payloadLength), need);
    return false;
  }
  return true;
}

bool Squad::HandleMessage(NetMessage* m) {
  // A dropped message still counts as handled and does not go on to Entity_HandleMessage.
  if (!Squad_AcceptMessage(this, m)) return true;
  const uint8_t* p = static_cast<const uint8_t*>(m->payload);
  switch (m->type) {
    case kSquadMsgJoin: {
      uint32_t who = 0;
      std::memcpy(&who, p + 1, 4);
      SquadJoinOrLeave(this, p[0] != 0, who);
      return true;
    }
    case kSquadMsgLimit: {
      int32_t index = 0, value = 0;
      std::memcpy(&index, p, 4);
      std::memcpy(&value, p + 4, 4);
      // Without the alternate set, index 0 caps the Close role and index 4 the Far role. Resending
      // the value already held does not ask for a reassignment.
      if (index >= 0 && index <= 4 && limits[index] != value) {
        limits[index] = value;
        flags |= kSquadFlagReassign;
      }
      return true;
    }
    case 3:
    case 4:
      for (uint32_t i = 0; i < memberCount; ++i) {
        Character* c = CharacterRegistry_Find(members[i]->member);
        // Players are skipped for both types, dead members for type 3 alone; type 4 still reaches
        // the dead.
        if (!c || Character_IsPlayer(c) || (m->type == 3 && c->health <= 0.0f)) continue;
        SquadForward(m, c);
      }
      if (m->type == 4) Squad_RemoveAllThreats(this);
      return Entity_HandleMessage(this, m);
    // Handed to every member whose Character is found, players and the dead included, and not
    // handled by the squad entity itself.
    case 104: case kGameMsgAIMakeAware: case kGameMsgAIForget: case kGameMsgAITargetFilter: case kGameMsgAIAlertState:
    case kSquadMsgTakeAnchor: case kGameMsgLeaveAnchor:
      for (uint32_t i = 0; i < memberCount; ++i)
        if (Character* c = CharacterRegistry_Find(members[i]->member)) SquadForward(m, c);
      return true;
    default:
      return Entity_HandleMessage(this, m);
  }
}
