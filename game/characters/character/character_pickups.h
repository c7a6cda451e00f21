// What a Character takes from a pickup body it touches (message 32880):
// flags carried, scored and returned in the flag games, the server item
// posted to the server, score items counted towards the player's score,
// and weapons, ammunition and items put into its weapon holder. Every
// pickup message is relayed to the Character's own id afterwards.
//
//   Character_TakePickup(c, message);   // the pickup body's id at 0
#pragma once
#include <cstdint>
#include "game/flow/game_message_kinds.h"

class Character;
struct NetMessage;

constexpr uint32_t kServerItemKey = 0xfa2db6e9u;
constexpr uint16_t kScoreItemNoticeType = kGameMsgTeamCall;

bool Character_TakePickup(Character* c, NetMessage* message);
