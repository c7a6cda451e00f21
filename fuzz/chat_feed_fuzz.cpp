// The chat box's lines from chat records of any content: sender names,
// texts without terminators, channels and the from-server flag.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/multiplayer/social/chat_feed.h"
#include "network/online/chat.h"

// A fixed environment of stub callbacks stands in for the game, so a line depends only on the
// input bytes. The first three bytes give channel, server flag and sender id; the rest fills the
// name, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  ChatFeedEnvironment e;
  e.now = [] { return 5.0f; };
  e.frontEnd = [] { return false; };
  e.teamGame = [] { return true; };
  e.localTeam = [] { return int32_t(1); };
  e.senderInLocalTeam = [](uint64_t user) { return (user & 1) != 0; };
  e.boxPageOpen = [] { return false; };
  e.measure = [](const char16_t* text) {
    float w = 0.0f;
    // Width is the sum of each character's low six bits, so "AB" measures 1 + 2 = 3; null measures
    // 0.
    for (uint32_t i = 0; text && text[i] && i < 64; ++i) w += float(text[i] & 63);
    return w;
  };
  ChatFeed_SetEnvironment(&e);
  ChatFeed_Init();
  ChatMessage m;
  m.channel = data[0];
  m.fromServer = data[1] & 1;
  m.sender.id = data[2];
  size_t at = 3;
  // Characters are low byte first and need two bytes: with size 8, bytes 3 to 6 make two and byte
  // 7 is dropped.
  for (uint32_t i = 0; i < kChatNameChars && at + 1 < size; ++i, at += 2)
    m.senderName[i] = char16_t(data[at] | data[at + 1] << 8);
  for (uint32_t i = 0; i < kChatTextChars && at + 1 < size; ++i, at += 2)
    m.text[i] = char16_t(data[at] | data[at + 1] << 8);
  m.length = kChatTextChars;
  ChatFeed_OnChatMessage(&m, 1);
  for (uint32_t row = 0; row < ChatFeed_Count(); ++row) {
    const char16_t* line = ChatFeed_Line(row, nullptr);
    uint32_t n = 0;
    while (line && line[n]) ++n;
    if (n > kSpamLineChars) __builtin_trap();
  }
  ChatFeed_Free();
  // The environment is a local, so it is withdrawn before returning.
  ChatFeed_SetEnvironment(nullptr);
  return 0;
}
