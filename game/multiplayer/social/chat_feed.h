// The chat box's lines: the last 20 chat and system lines, newest first,
// each at most 173 characters with its colour codes (U+E900..U+E903 open
// styles 0 to 3, the matching code + 4 closes them: 0 front-end chat,
// 1 a team-mate's, 2 anyone else's, 3 system lines).
//
//   ChatFeed_Init();                          // the chat module's lines come here
//   Multiplayer.GetSpamMessageByIndex 0       -> the newest line
//
// A line shows as the server's own only when the chat module honoured the
// record's from-server flag, never because of a sender's name.
#pragma once
#include <cstdint>

struct ChatMessage;

constexpr uint32_t kSpamLines = 20;
constexpr uint32_t kSpamLineChars = 173;
constexpr char16_t kChatStyleOpen = 0xE900;
constexpr uint32_t kChatStyleSystem = 3;
constexpr float kSpamBoxSeconds = 10.0f;
constexpr uint32_t kSpamBoxPage = 0x8AD3AF4Au;

struct ChatFeedEnvironment {
  float (*now)() = nullptr;
  bool (*frontEnd)() = nullptr;   // the front end's top mode
  bool (*teamGame)() = nullptr;
  int32_t (*localTeam)() = nullptr;  // -1: none
  // Whether the sender (store user id) is a member of the local team.
  bool (*senderInLocalTeam)(uint64_t user) = nullptr;
  bool (*boxPageOpen)() = nullptr;
  // The width of a text at text scale 1 (sender names are cut to 400).
  float (*measure)(const char16_t* text) = nullptr;
};
void ChatFeed_SetEnvironment(const ChatFeedEnvironment* environment);

// Registers the commands and the box variable (once), empties the lines and
// takes the chat module's received messages; Free lets go of them.
void ChatFeed_Init();
void ChatFeed_Free();
void ChatFeed_Clear();
void ChatFeed_Update();
void ChatFeed_OnChatMessage(const ChatMessage* message, uint32_t receivedCount);
// A line as it is (cut to 173 characters); a system line wraps its text in
// style 3.
void ChatLog_AddLine(const char16_t* text);
void ChatLog_AddSystemLine(const char16_t* text);
// The system lines of a lobby member joining or leaving and of a player
// entering the match (team value 0 or another): texts 0x09BC4C46,
// 0x2AB86FDE, 0x51BBA13A / 0xD0B064EF of table 0x33155F with the name;
// nothing without a name or without the text.
void ChatLog_AddPlayerJoined(const char16_t* name);
void ChatLog_AddPlayerLeft(const char16_t* name);
void ChatLog_AddPlayerEntered(const char16_t* name, uint32_t team);
// A team notice of the host (the 20 bytes of lobby kind 32912): a player
// moved (kind 1) names the player and its new team (text 0xB8C74D97, only
// for a member of the lobby), the balance warning (kind 0) takes text
// 0x243CC30E; nothing for another length or without the text.
void ChatLog_OnTeamMessage(const uint8_t* notice, uint32_t size);
// A sender's name as the chat box shows it (at most 31 characters): while
// wider than 400 and longer than 4 characters, cut with "..." at its end.
void ChatFeed_CutName(const char16_t* name, char16_t* out32);
uint32_t ChatFeed_Count();
// Row 0 is the newest line; null past the count.
const char16_t* ChatFeed_Line(uint32_t row, bool* system);
bool ChatFeed_BoxShown();
