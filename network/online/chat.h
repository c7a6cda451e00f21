// Text chat between the members of a lobby, with the bookkeeping of voice
// chat (channels, subscriptions, the mute mask, the team's talkers).
//
//   "Network.Chat.OutgoingMessage" <- typed text
//   Network.Chat.ConsumeMessage      // sent at the next Chat_Update
//   Network.Chat.GetTextBlob 0       // "name: text" lines, oldest first
//
// A message goes to every member who listens on the sender's active text
// channel and has not muted the sender; the last five received stay in a
// ring. Records from peers are untrusted: the sender a record names must be
// the one that delivered it. Main thread.
#pragma once
#include <cstdint>

#include "network/online/online_services.h"

constexpr uint32_t kChatTextChars = 128;  // with the terminator
constexpr uint32_t kChatNameChars = 33;
constexpr uint32_t kChatRing = 5;
constexpr uint32_t kChatBlobChars = 805;
constexpr uint32_t kChatTalkers = 16;
constexpr uint32_t kChatWireHeader = 36;  // bytes before the text on the wire

struct ChatMessage {
  uint32_t version = 0;
  uint16_t checksum = 0;
  uint32_t capacity = kChatTextChars;
  uint32_t length = 0;
  StoreUserId sender;
  uint8_t channel = 0;
  uint8_t fromServer = 0;
  char16_t text[kChatTextChars] = {};
  char16_t senderName[kChatNameChars] = {};
};

// The wire form: the header, then the text with its terminator
// (2 x length + 38 bytes). Returns the size written, 0 when it does not fit.
uint32_t ChatMessage_Pack(const ChatMessage& m, uint8_t* out, uint32_t capacity);
// Reads a peer's record: false when the payload is shorter than its length
// asks, or the length is 0 or above 127. The text ends within its field.
bool ChatMessage_Unpack(const uint8_t* bytes, uint32_t size, ChatMessage* m);
uint16_t ChatMessage_Checksum(const ChatMessage& m);
bool ChatMessage_IsValid(const ChatMessage* m);
bool ChatMessage_Prepare(ChatMessage* m);

// How a record arrived: the sender is the store user that delivered it (0
// for the local echo); viaServer marks lobby message 12 on a dedicated
// server's connection, the only way a "SERVER" line may come.
struct ChatDelivery {
  uint64_t sender = 0;
  bool local = false;
  bool viaServer = false;
};

void Chat_Init();
void Chat_Shutdown();
void Chat_Update();
void Chat_ResetBuffers();
void Chat_Receive(const ChatMessage* message, const ChatDelivery& from);
// A store packet of type 1 (payload after the envelope, its sender).
void Chat_ReceivePacket(const uint8_t* payload, uint32_t size, uint64_t sender);
// Lobby message 12 on a dedicated server's connection: the one road on which
// a record's from-server flag counts.
void Chat_ReceiveServerRecord(const uint8_t* bytes, uint32_t size);
const ChatMessage* Chat_GetMessage(uint32_t age);
uint32_t Chat_ReceivedCount();
const char16_t* Chat_TextBlob();

bool Chat_SubscribeChannel(uint32_t channelType, uint32_t channel);
bool Chat_UnsubscribeChannel(uint32_t channelType, uint32_t channel);
void Chat_SetActiveChannel(uint32_t channelType, uint32_t channel);
uint8_t Chat_SubscriptionMask(uint32_t channelType);
uint32_t Chat_ComputeMuteMask();
bool Chat_IsMemberMuted(const StoreUserId& user);
ChatMessage* Chat_OutgoingMessage();
bool Chat_IsSending();
const int32_t* Chat_Talkers();
void Chat_ClearTalkers();

// Called for every accepted message with the received count.
void Chat_SetReceivedHook(void (*hook)(const ChatMessage* message, uint32_t count));
// Replaces the store send (tests): one call per recipient with the packet.
void Chat_SetSendHook(bool (*send)(uint64_t to, const uint8_t* packet, uint32_t size));

// What the local member publishes: the voice and text subscription masks,
// two spare bytes, the mute mask, then the microphone and voice bytes (12).
void Chat_FillMemberBlock(uint8_t* out12);

void Chat_RegisterCommands();
