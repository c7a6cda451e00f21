// Text chat: the outgoing buffer, the received ring and blob, channels, the
// mute mask and the talkers, sent to the lobby's members over store packets.
#include "network/online/chat.h"

#include <algorithm>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "network/lobby/lobby_system.h"
#include "network/store/store_peers.h"
#include "network/transport/net_address.h"

namespace {

// One place of the text field stays free for the terminator, so a full message still ends in zero.
constexpr uint32_t kChatMaxLength = kChatTextChars - 1;
constexpr uint32_t kChatMaxPeers = kLobbyMaxPlayers;

// All of chat's state. Typed text sits in outgoing; ConsumeMessage sets sending, and the next
// Chat_Update prepares the message, sends it to the members and passes it to Chat_Receive, which
// also takes what peers and the server deliver. Accepted messages go into the ring, from which the
// blob is rebuilt. In the two-entry channel arrays index 0 is voice and 1 is text.
struct ChatState {
  bool initialised = false;
  ChatMessage outgoing;
  bool sending = false;
  ChatMessage ring[kChatRing];
  // Names the newest message's slot, not the next free one: Chat_Receive steps it forward before
  // writing.
  uint32_t writeIndex = 0;
  uint32_t received = 0;
  bool newText = false;
  char16_t blob[kChatBlobChars + 1] = {};
  uint8_t masks[2] = {};
  uint8_t active[2] = {};
  // Index 0 tells whether a microphone is attached, 1 whether voice is active.
  uint8_t voiceStatus[2] = {};
  // Bit i stands for the member at place i when the lobby is sorted by memberId, not for the
  // member's index in the lobby.
  uint32_t muteMask = 0;
  // The local member's place in that same sorted order, -1 when not found; Chat_ComputeMuteMask
  // sets it as a side effect.
  int32_t localPosition = -1;
  int32_t talkers[kChatTalkers] = {};
  // The members chat holds a store peer reference for.
  uint64_t peers[kChatMaxPeers] = {};
  uint32_t peerCount = 0;
};
ChatState g_chat;
void (*g_receivedHook)(const ChatMessage*, uint32_t) = nullptr;
bool (*g_sendHook)(uint64_t, const uint8_t*, uint32_t) = nullptr;

// Answers 0 when there is no transport or it has no user yet; ChSyncPeers takes 0 as "not known"
// and then holds no peers.
uint64_t ChLocalUser() {
  NetTransportService* t = NetTransportService_Get();
  StoreUserId id;
  return t && t->LocalUserId(&id) ? id.id : 0;
}

// Builds the 32-byte identity the lobby looks players up by: id in bytes 0 to 7, spare in 8 to 15,
// both low byte first, the rest zero.
void ChIdentity(const StoreUserId& user, uint8_t* out32) {
  std::memset(out32, 0, 32);
  for (int i = 0; i < 8; ++i) out32[i] = uint8_t(user.id >> (8 * i));
  for (int i = 0; i < 8; ++i) out32[8 + i] = uint8_t(user.spare >> (8 * i));
}

LobbyPlayer* ChMember(const StoreUserId& user) {
  uint8_t identity[32];
  ChIdentity(user, identity);
  return Lobby_FindPlayerByIdentity(identity);
}

// Length 0 is what makes the record invalid, so Chat_GetMessage answers null for it. Sender,
// channel and sender name stay, which lets the outgoing message keep its sender after a send.
void ChEmpty(ChatMessage* m) {
  m->length = 0;
  m->text[0] = 0;
  m->checksum = 0;
  m->fromServer = 0;
}

void ChStatusChanged() { LobbySystem_Get().sendStatusNow = true; }

void ChPut16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void ChPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void ChPut64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t ChGet16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t ChGet32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t ChGet64(const uint8_t* p) { return uint64_t(ChGet32(p)) | uint64_t(ChGet32(p + 4)) << 32; }

// Writes the history afresh as "name: text" lines, oldest first. It relies on writeIndex and
// received being up to date, so Chat_Receive calls it after both have changed.
void ChRebuildBlob() {
  ChatState& c = g_chat;
  uint32_t used = 0;
  c.blob[0] = 0;
  // The age of the oldest message: with 3 received, the loop visits ages 2, 1 and 0.
  int32_t n = c.received >= 2 ? int32_t(c.received) - 1 : 0;
  for (; n >= 0 && used < kChatBlobChars; --n) {
    const ChatMessage* m = Chat_GetMessage(uint32_t(n));
    if (!m) break;
    auto append = [&](const char16_t* s) {
      // Stops one short of the limit so that the terminator below has its place.
      for (; *s && used < kChatBlobChars - 1; ++s) c.blob[used++] = *s;
    };
    append(m->senderName);
    append(u": ");
    append(m->text);
    append(u"\n");
  }
  c.blob[std::min(used, kChatBlobChars - 1)] = 0;
}

// A send hook replaces the store altogether. Otherwise a peer must already exist, which is why
// Chat_Update syncs the peers before it sends.
bool ChSend(uint64_t to, const uint8_t* packet, uint32_t size) {
  if (g_sendHook) return g_sendHook(to, packet, size);
  StorePeer* peer = StorePeer_Find(to);
  return peer && StorePeer_Send(peer, packet, size, kStoreSendReliable);
}

// Chat takes one store peer reference per remote member and gives it back
// when the member goes.
void ChSyncPeers() {
  ChatState& c = g_chat;
  Lobby* lobby = LobbySystem_Get().lobby;
  const uint64_t local = ChLocalUser();
  uint64_t now[kChatMaxPeers];
  uint32_t count = 0;
  // Without a lobby or a local user the list stays empty, and the loop below then gives back each
  // reference held.
  if (lobby && local)
    for (uint32_t i = 0; i < lobby->memberCount && count < kChatMaxPeers; ++i) {
      const uint64_t id = LobbyIdentity_UserId(lobby->players[i]->info.identity);
      if (id && id != local) now[count++] = id;
    }
  // Goes backwards because a removed entry is replaced by the last one, which has then already
  // been checked. With A, B, C held and B gone: C is kept, B is released and C moves into its
  // slot, then A is kept.
  for (uint32_t i = c.peerCount; i-- > 0;) {
    if (std::find(now, now + count, c.peers[i]) != now + count) continue;
    StorePeer_Release(c.peers[i], true);
    c.peers[i] = c.peers[--c.peerCount];
  }
  // Runs after the releases so that departed members' slots are free again. The search covers
  // entries added in this same pass, so an id listed twice takes one reference.
  for (uint32_t i = 0; i < count; ++i) {
    if (std::find(c.peers, c.peers + c.peerCount, now[i]) != c.peers + c.peerCount) continue;
    if (c.peerCount >= kChatMaxPeers) break;
    StorePeer_Acquire(now[i], true);
    c.peers[c.peerCount++] = now[i];
  }
}

void ChReleasePeers() {
  for (uint32_t i = 0; i < g_chat.peerCount; ++i) StorePeer_Release(g_chat.peers[i], true);
  g_chat.peerCount = 0;
}

// The member's published chat block: voice mask, text mask, two spare
// bytes, the mute mask.
uint8_t ChMemberMask(const LobbyPlayer* p, uint32_t type) { return p->info.chatBlock[type & 1]; }
uint32_t ChMemberMuteMask(const LobbyPlayer* p) { return ChGet32(p->info.chatBlock + 4); }

// Sends the prepared message to each member who may and wants to get it, then records it locally
// and empties the buffer. Chat_ComputeMuteMask must have run before, since localPosition decides
// who has muted us.
void ChSendOutgoing() {
  ChatState& c = g_chat;
  LobbySystem& s = LobbySystem_Get();
  Lobby* lobby = s.lobby;
  uint8_t packet[kStorePacketHeader + kChatWireHeader + 2 * kChatTextChars];
  uint8_t payload[kChatWireHeader + 2 * kChatTextChars];
  // The longest message fills the payload exactly: 2 * (kChatTextChars - 1) bytes of text and 2
  // for the terminator. A result of 0 skips the sending but not the local record.
  const uint32_t size = ChatMessage_Pack(c.outgoing, payload, sizeof payload);
  const uint32_t packetSize = size ? StorePacket_Build(packet, kStorePacketChat, 0, payload, size) : 0;
  const uint64_t local = ChLocalUser();
  FriendsService* friends = FriendsService_Get();
  if (lobby && s.state != 0 && packetSize)
    for (uint32_t i = 0; i < lobby->memberCount; ++i) {
      LobbyPlayer* p = lobby->players[i];
      const uint64_t id = LobbyIdentity_UserId(p->info.identity);
      // Without a dedicated server the local member is left out here; the Chat_Receive call below
      // records the message for them.
      if (id == local && !s.connectedToDedicatedServer) continue;
      if (friends && (friends->IsBlocked(p->info.memberId) || friends->IsMuted(p->info.memberId))) continue;
      if (p->flags & kLobbyPlayerMuted) continue;
      // Skips a member who has muted us: at position 2, a member mask of 0b100 has our bit set.
      // The range test comes first because a shift by -1 or by 32 and more is undefined.
      if (c.localPosition >= 0 && c.localPosition < 32 && (ChMemberMuteMask(p) >> c.localPosition) & 1) continue;
      // The member must be subscribed to the channel we speak on: active channel 3 needs bit 3,
      // 0x08, in their text mask.
      if (!((ChMemberMask(p, 1) >> c.active[1]) & 1)) continue;
      ChSend(id, packet, packetSize);
    }
  ChatDelivery self;
  self.local = true;
  // Must come before ChEmpty, as an emptied message would fail the validity test. The local mark
  // skips the comparison of sender and delivering peer.
  Chat_Receive(&c.outgoing, self);
  ChEmpty(&c.outgoing);
  c.sending = false;
}

// An entry of -1 means nobody. Without a lobby, a local player or a team the list is left as it
// was.
void ChUpdateTalkers() {
  ChatState& c = g_chat;
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby || !lobby->memberCount) return;
  LobbyPlayer* local = Lobby_GetLocalPlayer();
  if (!local || local->info.team == kLobbyNoTeam) return;
  // The store backend reports no talking, so no member stays listed.
  ChatService* chat = ChatService_Get();
  (void)chat;
  for (int32_t& t : c.talkers) t = -1;
}

}  // namespace

// Answers 0 for a length it does not take, and ChatMessage_IsValid refuses 0. Sender and receiver
// must compute it alike, or the message is dropped on arrival.
uint16_t ChatMessage_Checksum(const ChatMessage& m) {
  if (m.length >= 2049) return 0;
  // The first `length` bytes of the text field, as it is on the wire.
  uint8_t bytes[2 * kChatTextChars];
  const uint32_t n = std::min<uint32_t>(m.length, sizeof bytes);
  // Lays the characters out low byte first, so the sum does not depend on the machine's byte
  // order.
  for (uint32_t i = 0; i < kChatTextChars; ++i) ChPut16(bytes + 2 * i, m.text[i]);
  return NetChecksum_Compute(bytes, n);
}

// Decides both what may be sent and what may be shown. Changing the text without renewing length
// and checksum makes a record invalid.
bool ChatMessage_IsValid(const ChatMessage* m) {
  if (!m || m->version != 0 || m->length == 0 || m->length > kChatMaxLength) return false;
  return m->checksum != 0 && m->checksum == ChatMessage_Checksum(*m);
}

// Derives length, checksum and channel from the bare text, since the console writes only the
// characters. Empty text gives length 0 and so false. The sender is not set here; Chat_Init and
// Chat_Update do that.
bool ChatMessage_Prepare(ChatMessage* m) {
  if (!m) return false;
  m->version = 0;
  m->fromServer = 0;
  // Forces an end on the text, so the count below stays within kChatMaxLength.
  m->text[kChatTextChars - 1] = 0;
  uint32_t n = 0;
  while (n < kChatTextChars && m->text[n]) ++n;
  m->length = n;
  m->checksum = ChatMessage_Checksum(*m);
  m->channel = g_chat.active[1];
  return ChatMessage_IsValid(m);
}

// Writes the wire form, low byte first: version at 0, checksum at 4, capacity at 8, length at 12,
// sender at 16 and 24, channel at 32, fromServer at 33, then the text and a zero character. Five
// characters take the header and 12 bytes. ChatMessage_Unpack reads the same offsets, so the two
// must change together.
uint32_t ChatMessage_Pack(const ChatMessage& m, uint8_t* out, uint32_t capacity) {
  if (m.length > kChatMaxLength) return 0;
  const uint32_t size = kChatWireHeader + 2 * m.length + 2;
  if (!out || capacity < size) return 0;
  // Clears the gaps between the fields and also supplies the closing zero character.
  std::memset(out, 0, size);
  ChPut32(out, m.version);
  ChPut16(out + 4, m.checksum);
  ChPut32(out + 8, kChatTextChars);
  ChPut32(out + 12, m.length);
  ChPut64(out + 16, m.sender.id);
  ChPut64(out + 24, m.sender.spare);
  out[32] = m.channel;
  out[33] = m.fromServer;
  for (uint32_t i = 0; i < m.length; ++i) ChPut16(out + kChatWireHeader + 2 * i, m.text[i]);
  return size;
}

// The reverse of ChatMessage_Pack. On failure the output is untouched. It checks sizes only; the
// checksum and version are left to Chat_Receive.
bool ChatMessage_Unpack(const uint8_t* bytes, uint32_t size, ChatMessage* m) {
  if (!bytes || !m || size < kChatWireHeader) return false;
  const uint32_t length = ChGet32(bytes + 12);
  // The length is bounded before it is doubled, so a huge value cannot wrap around and pass the
  // size test.
  if (length == 0 || length > kChatMaxLength || size < kChatWireHeader + 2 + 2 * length) return false;
  *m = ChatMessage{};
  m->version = ChGet32(bytes);
  m->checksum = ChGet16(bytes + 4);
  // The capacity on the wire is ignored; the local buffer's size counts.
  m->capacity = kChatTextChars;
  m->length = length;
  m->sender.id = ChGet64(bytes + 16);
  m->sender.spare = ChGet64(bytes + 24);
  m->channel = bytes[32];
  m->fromServer = bytes[33];
  for (uint32_t i = 0; i < length; ++i) m->text[i] = char16_t(ChGet16(bytes + kChatWireHeader + 2 * i));
  m->text[length] = 0;
  return true;
}

// A second call does nothing until Chat_Shutdown has run.
void Chat_Init() {
  ChatState& c = g_chat;
  if (c.initialised) return;
  c.muteMask = 0;
  c.masks[0] = c.masks[1] = 0;
  c.voiceStatus[0] = c.voiceStatus[1] = 0;
  c.localPosition = -1;
  c.received = 0;
  c.writeIndex = 0;
  for (ChatMessage& m : c.ring) m = ChatMessage{};
  c.outgoing = ChatMessage{};
  // The user may not be known yet; Chat_Update asks again while the id is 0.
  if (NetTransportService* t = NetTransportService_Get()) t->LocalUserId(&c.outgoing.sender);
  c.sending = false;
  for (int32_t& t : c.talkers) t = -1;
  StorePacket_Hooks().chatReceive = &Chat_ReceivePacket;
  if (ChatService* chat = ChatService_Get()) chat->Start();
  c.initialised = true;
}

void Chat_Shutdown() {
  ChatState& c = g_chat;
  if (!c.initialised) return;
  ChReleasePeers();
  // Removes the hook only if it is still chat's own, so another receiver installed since then
  // stays.
  if (StorePacket_Hooks().chatReceive == &Chat_ReceivePacket) StorePacket_Hooks().chatReceive = nullptr;
  c.received = 0;
  c.sending = false;
  c.newText = false;
  c.initialised = false;
}

// The frame's work, in an order that matters: peers first, so there is somebody to send to; then
// the mute mask, which also finds localPosition; sending after both.
void Chat_Update() {
  ChatState& c = g_chat;
  if (!c.initialised) return;
  ChSyncPeers();
  if (!c.outgoing.sender.id)
    if (NetTransportService* t = NetTransportService_Get()) t->LocalUserId(&c.outgoing.sender);
  ChatService* chat = ChatService_Get();
  const uint8_t voice = chat && chat->IsVoiceActive();
  const uint8_t mic = chat && chat->IsMicAttached();
  // A status is asked for only when something changed, not each frame.
  if (voice != c.voiceStatus[1] || mic != c.voiceStatus[0]) {
    c.voiceStatus[0] = mic;
    c.voiceStatus[1] = voice;
    ChStatusChanged();
  }
  const uint32_t mask = Chat_ComputeMuteMask();
  if (mask != c.muteMask) {
    c.muteMask = mask;
    ChStatusChanged();
  }
  // The local member's own record carries what the others are told.
  if (LobbyPlayer* local = Lobby_GetLocalPlayer()) {
    local->info.chatBlock[0] = c.masks[0];
    local->info.chatBlock[1] = c.masks[1];
    ChPut32(local->info.chatBlock + 4, c.muteMask);
  }
  if (c.sending) {
    // Prepared again because the text may have been edited since ConsumeMessage. If it has become
    // empty, the send is dropped.
    ChatMessage_Prepare(&c.outgoing);
    if (ChatMessage_IsValid(&c.outgoing)) ChSendOutgoing();
    else c.sending = false;
  }
  ChUpdateTalkers();
}

// Leaves writeIndex where it is: with each slot emptied, the next message can start anywhere in
// the ring.
void Chat_ResetBuffers() {
  ChatState& c = g_chat;
  c.received = 0;
  c.newText = false;
  for (ChatMessage& m : c.ring) ChEmpty(&m);
  c.blob[0] = 0;
}

// The id of the delivering peer goes along so that Chat_Receive can compare it with the sender
// named inside the message.
void Chat_ReceivePacket(const uint8_t* payload, uint32_t size, uint64_t sender) {
  ChatMessage m;
  if (!ChatMessage_Unpack(payload, size, &m)) return;
  ChatDelivery from;
  from.sender = sender;
  Chat_Receive(&m, from);
}

// Records from the server may name another sender, so viaServer lifts that comparison and lets the
// fromServer mark count.
void Chat_ReceiveServerRecord(const uint8_t* bytes, uint32_t size) {
  ChatMessage m;
  if (!ChatMessage_Unpack(bytes, size, &m)) return;
  ChatDelivery from;
  from.viaServer = true;
  Chat_Receive(&m, from);
}

// The one way into the ring, for own, peer and server messages alike. What fails a test is dropped
// silently.
void Chat_Receive(const ChatMessage* message, const ChatDelivery& from) {
  ChatState& c = g_chat;
  LobbySystem& s = LobbySystem_Get();
  if (!s.lobby || !c.initialised || !ChatMessage_IsValid(message)) return;
  // A record speaks only for the peer that delivered it.
  if (!from.local && !from.viaServer && message->sender.id != from.sender) return;
  // All three must hold: a peer's packet with fromServer set to 1 is still treated as an ordinary
  // member's message.
  const bool server = message->fromServer && from.viaServer && s.connectedToDedicatedServer;
  LobbyPlayer* member = ChMember(message->sender);
  // Without a dedicated server the sender must be a member, and privacy and mute settings apply.
  // With one, an unknown sender passes here but is turned away below for want of a name.
  if (!s.connectedToDedicatedServer) {
    if (!member) return;
    ChatService* chat = ChatService_Get();
    if (chat && !chat->CanReceiveFrom(message->sender.id)) return;
    FriendsService* friends = FriendsService_Get();
    if (friends && friends->IsMuted(member->info.memberId)) return;
    if (member->flags & kLobbyPlayerMuted) return;
  }
  c.writeIndex = (c.writeIndex + 1) % kChatRing;
  ChatMessage& r = c.ring[c.writeIndex];
  // Clears the slot's old sender name, which the test below relies on to spot a sender without
  // one.
  r = ChatMessage{};
  r.length = message->length;
  r.sender = message->sender;
  r.channel = message->channel;
  r.fromServer = server ? 1 : 0;
  const uint32_t n = std::min(message->length, kChatMaxLength);
  std::memcpy(r.text, message->text, 2 * n);
  r.text[n] = 0;
  r.checksum = ChatMessage_Checksum(r);
  if (server) {
    std::memcpy(r.senderName, u"SERVER", sizeof u"SERVER");
  } else if (member) {
    std::memcpy(r.senderName, member->info.name, sizeof r.senderName);
    r.senderName[kChatNameChars - 1] = 0;
  }
  if (r.senderName[0]) {
    // Stops at the ring's size, as older messages have been overwritten by then.
    c.received = std::min(c.received + 1, kChatRing);
    // Runs before the blob is rebuilt, so a hook that reads Chat_TextBlob still sees the text
    // without this message.
    if (g_receivedHook) g_receivedHook(&r, c.received);
    ChRebuildBlob();
    c.newText = true;
  } else {
    ChEmpty(&r);
    // Takes the step forward back. Adding kChatRing first keeps the unsigned value from going
    // below zero: 0 becomes kChatRing - 1.
    c.writeIndex = (c.writeIndex + kChatRing - 1) % kChatRing;
  }
}

// Age 0 is the newest message. With writeIndex 1, age 3 wraps to slot kChatRing - 2. Empty slots
// fail the validity test and give null.
const ChatMessage* Chat_GetMessage(uint32_t age) {
  if (!g_chat.initialised || age >= kChatRing) return nullptr;
  const ChatMessage* m = &g_chat.ring[(g_chat.writeIndex + kChatRing - age) % kChatRing];
  return ChatMessage_IsValid(m) ? m : nullptr;
}

uint32_t Chat_ReceivedCount() { return g_chat.received; }
const char16_t* Chat_TextBlob() { return g_chat.blob; }
ChatMessage* Chat_OutgoingMessage() { return &g_chat.outgoing; }
bool Chat_IsSending() { return g_chat.sending; }
const int32_t* Chat_Talkers() { return g_chat.talkers; }
void Chat_ClearTalkers() {
  for (int32_t& t : g_chat.talkers) t = -1;
}
uint8_t Chat_SubscriptionMask(uint32_t channelType) { return channelType < 2 ? g_chat.masks[channelType] : 0; }

namespace {
// Sets or clears one channel bit; type 3 means text and voice together. True means the mask really
// changed: switching channel 3 on turns 0x01 into 0x09, and doing it again answers false and asks
// for no status.
bool ChChangeChannel(uint32_t type, uint32_t channel, bool on) {
  if (type == 3) {
    // Both calls are made before the results are joined, so voice is changed even when text
    // already was as wanted. For type 3, true needs both to have changed.
    const bool text = ChChangeChannel(1, channel, on);
    const bool voice = ChChangeChannel(0, channel, on);
    return text && voice;
  }
  if (type >= 2 || channel >= 8) return false;
  const uint8_t bit = uint8_t(1u << channel);
  const uint8_t before = g_chat.masks[type];
  g_chat.masks[type] = on ? uint8_t(before | bit) : uint8_t(before & ~bit);
  if (g_chat.masks[type] == before) return false;
  ChStatusChanged();
  return true;
}
}  // namespace

bool Chat_SubscribeChannel(uint32_t channelType, uint32_t channel) { return ChChangeChannel(channelType, channel, true); }
bool Chat_UnsubscribeChannel(uint32_t channelType, uint32_t channel) {
  return ChChangeChannel(channelType, channel, false);
}
void Chat_SetActiveChannel(uint32_t channelType, uint32_t channel) {
  // Keeps the active channel within the 8 bits of a subscription mask.
  if (channel >= 8) return;
  if (channelType == 3) {
    g_chat.active[0] = g_chat.active[1] = uint8_t(channel);
  } else if (channelType < 2) {
    g_chat.active[channelType] = uint8_t(channel);
  }
}

// Numbers the members by memberId rather than by lobby order, so that a bit means the same member
// to whoever sorts the same ids. Ids 40, 10 and 25 take places 2, 0 and 1; with 25 muted the mask
// is 0b10.
uint32_t Chat_ComputeMuteMask() {
  Lobby* lobby = LobbySystem_Get().lobby;
  if (!lobby) return 0;
  struct Entry {
    uint32_t id, index;
  } order[kLobbyMaxPlayers];
  const uint32_t n = std::min(lobby->memberCount, kLobbyMaxPlayers);
  for (uint32_t i = 0; i < n; ++i) order[i] = {lobby->players[i]->info.memberId, i};
  // Equal ids fall back to the lobby index, which keeps the order definite.
  std::sort(order, order + n, [](const Entry& a, const Entry& b) { return a.id < b.id || (a.id == b.id && a.index < b.index); });
  FriendsService* friends = FriendsService_Get();
  uint32_t mask = 0;
  g_chat.localPosition = -1;
  for (uint32_t i = 0; i < n; ++i) {
    const LobbyPlayer* p = lobby->players[order[i].index];
    if (p->flags & kLobbyPlayerLocal) g_chat.localPosition = int32_t(i);
    const bool muted = (p->flags & kLobbyPlayerMuted) || (friends && friends->IsBlocked(p->info.memberId));
    if (muted && i < 32) mask |= 1u << i;
  }
  return mask;
}

bool Chat_IsMemberMuted(const StoreUserId& user) {
  const LobbyPlayer* p = ChMember(user);
  return p && (p->flags & kLobbyPlayerMuted);
}

// Fills 12 bytes, which the caller must provide: the two masks, the mute mask at 4, microphone and
// voice at 8 and 9, zero elsewhere. ChMemberMask and ChMemberMuteMask read the same offsets.
void Chat_FillMemberBlock(uint8_t* out) {
  std::memset(out, 0, 12);
  out[0] = g_chat.masks[0];
  out[1] = g_chat.masks[1];
  ChPut32(out + 4, g_chat.muteMask);
  out[8] = g_chat.voiceStatus[0];
  out[9] = g_chat.voiceStatus[1];
}

// Both hooks live outside ChatState, so Chat_Init and Chat_Shutdown leave them set; null removes
// them.
void Chat_SetReceivedHook(void (*hook)(const ChatMessage*, uint32_t)) { g_receivedHook = hook; }
void Chat_SetSendHook(bool (*send)(uint64_t, const uint8_t*, uint32_t)) { g_sendHook = send; }

// ---- the console

namespace {

// The answer is what gets printed; the return is true for either value.
bool ChPrint01(bool v) {
  Console_PrintfNarrow("%s", v ? "1" : "0");
  return true;
}

bool CmdIsLocalPlayerTalking(bool help) {
  if (help) return true;
  return ChPrint01(false);  // the store backend reports no talking
}
bool CmdIsLocalMicAttached(bool help) {
  if (help) return true;
  ChatService* chat = ChatService_Get();
  return ChPrint01(chat && chat->IsMicAttached());
}
bool CmdGetLocalActiveChannel(uint32_t value, bool noArgument, bool help) {
  if (noArgument || help) {
    Console_PrintfNarrow("Gets the local player's active (i.e. outgoing) channel for chat. Argument must be supplied: 0 = Voice, 1 = Text.");
    // Without an argument only the text channel is shown, and the command still answers false.
    if (noArgument && !help) Console_PrintfNarrow("Channel for %s is %d", "Text", int32_t(g_chat.active[1]));
    return false;
  }
  if (value > 1) return false;
  Console_PrintfNarrow("%d", int32_t(g_chat.active[value]));
  return true;
}
bool CmdGetMessageText(uint32_t age, bool noArgument, bool help) {
  if (noArgument || help) return false;
  const ChatMessage* m = Chat_GetMessage(age);
  Console_Printf(u"%s", m ? m->text : u"");
  return m != nullptr;
}
bool CmdGetMessageSender(uint32_t age, bool noArgument, bool help) {
  if (noArgument || help) return false;
  const ChatMessage* m = Chat_GetMessage(age);
  Console_Printf(u"%s", m ? m->senderName : u"");
  return m != nullptr;
}
// The number is ignored, but one must be given, as a missing argument answers false.
bool CmdGetTextBlob(uint32_t, bool noArgument, bool help) {
  if (noArgument || help) return false;
  if (g_chat.received) Console_Print(g_chat.blob);
  return true;
}
bool CmdConsumeMessage(bool help) {
  if (help) {
    Console_PrintfNarrow("Sends the message in the outgoing buffer (if it is not empty)");
    return true;
  }
  // Only marks the message; the next Chat_Update sends it. Empty text leaves the mark alone, yet
  // the command answers true.
  if (g_chat.initialised && ChatMessage_Prepare(&g_chat.outgoing)) g_chat.sending = true;
  return true;
}
bool CmdClearMessage(bool help) {
  if (help) {
    Console_PrintfNarrow("Clears the message from the outgoing buffer (if it is not being sent)");
    return true;
  }
  // A message marked for sending is kept until Chat_Update has dealt with it.
  if (!g_chat.sending) ChEmpty(&g_chat.outgoing);
  return true;
}
bool CmdIsNewTextAvailable(bool help) {
  if (help) return true;
  return ChPrint01(g_chat.newText);
}
bool CmdClearNewTextAvailable(bool help) {
  if (!help) g_chat.newText = false;
  return true;
}

void ChNoArg(const char16_t* name, ConsoleNoArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitNoArg(new ConsoleCommand, name, fn));
}
void ChUInt(const char16_t* name, ConsoleUIntArgFn fn) {
  Console_RegisterNewCommand(name, ConsoleCommand_InitUIntArg(new ConsoleCommand, name, fn));
}

}  // namespace

void Chat_RegisterCommands() {
  // Finding one of the commands means the set is already registered, so a repeated call adds
  // nothing.
  if (Console_FindCommand(u"Network.Chat.ConsumeMessage")) return;
  ConsoleScope scope(4);
  ChNoArg(u"Network.Chat.IsLocalPlayerTalking", &CmdIsLocalPlayerTalking);
  ChNoArg(u"Network.Chat.IsLocalMicAttached", &CmdIsLocalMicAttached);
  ChUInt(u"Network.Chat.GetLocalActiveChannel", &CmdGetLocalActiveChannel);
  ChUInt(u"Network.Chat.GetMessageText", &CmdGetMessageText);
  ChUInt(u"Network.Chat.GetMessageSender", &CmdGetMessageSender);
  ChUInt(u"Network.Chat.GetTextBlob", &CmdGetTextBlob);
  ChNoArg(u"Network.Chat.ConsumeMessage", &CmdConsumeMessage);
  ChNoArg(u"Network.Chat.ClearMessage", &CmdClearMessage);
  ChNoArg(u"Network.Chat.IsNewTextAvailable", &CmdIsNewTextAvailable);
  ChNoArg(u"Network.Chat.ClearNewTextAvailable", &CmdClearNewTextAvailable);
  // The variable writes straight into the outgoing text, so length and checksum are out of date
  // until ChatMessage_Prepare runs.
  ConsoleVariable* v = Console_RegisterVariable(u"Network.Chat.OutgoingMessage", kConsoleVarString,
                                                ConsoleVarDesc_String(g_chat.outgoing.text, int32_t(kChatTextChars)));
  ConsoleVariable_SetHelp(v, "The chat message being typed.");
  v = Console_RegisterVariable(u"Network.Chat.IsSendingMessage", kConsoleVarBool, ConsoleVarDesc_Bool(&g_chat.sending));
  // The console may only look at the flag; sending starts through ConsumeMessage, which validates
  // the text first.
  v->readOnly = 1;
}
