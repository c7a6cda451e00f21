// The lobby pages' command files offer their commands here; the
// registration takes them in the lobby pages' fixed order.
#pragma once
#include <cstdint>

class ConsoleCommand;

constexpr uint32_t kLobbyCommandOffers = 96;
struct LobbyCommandOffer {
  ConsoleCommand* command = nullptr;
};
// Takes the command (null ignored; deleted when it is not registered).
void LobbyCommand_Offer(ConsoleCommand* command);

// The shared answer forms: "1"/"0", an empty text.
void LobbyPrint_Flag(bool on);
void LobbyPrint_Empty();
