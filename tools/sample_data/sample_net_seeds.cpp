#include "tools/sample_data/sample_net_seeds.h"

#include <cstring>
#include <string>

#include "animation/services/lobby_view.h"
#include "frontend/lobby/lobby_game_data.h"
#include "game/flow/game_message_kinds.h"
#include "game/multiplayer/stats/achievements.h"
#include "game/multiplayer/votes/votes.h"
#include "network/lan/lan_discovery.h"
#include "network/online/chat.h"
#include "network/store/store_connections.h"
#include "network/store/store_peers.h"
#include "network/transport/net_connection.h"

namespace {
using Bytes = std::vector<uint8_t>;

void PutU16At(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void PutU32At(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
void PutU16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Text as 16-bit units, padded with zero units to `units`.
void PutWide(Bytes& b, const char* text, uint32_t units) {
  uint32_t i = 0;
  for (; text[i] && i < units; ++i) PutU16(b, uint8_t(text[i]));
  for (; i < units; ++i) PutU16(b, 0);
}
void Seal(Bytes& d) { PutU16At(d.data() + 2, SampleSeeds_NetChecksum(d.data() + 4, d.size() - 4)); }

// ---- local network

// The 20-byte query (0xF000) a browser sends.
Bytes LanQuery(bool lobby, uint32_t gameId) {
  Bytes d(kLanQueryBytes, 0);
  PutU16At(d.data() + 4, 0xF000);
  PutU16At(d.data() + 6, kNetProtocolVersion);
  d[8] = lobby ? 1 : 0;
  PutU32At(d.data() + 12, gameId);
  PutU32At(d.data() + 16, kLanMagic);
  Seal(d);
  return d;
}

// A host's reply (0xF001): the 152-byte head, then its host data.
Bytes LanReply(bool lobby, const char* hostName, uint8_t players, uint8_t capacity) {
  Bytes d(kLanReplyHeadBytes + kLanHostDataBytes, 0);
  uint8_t* p = d.data();
  PutU16At(p + 4, 0xF001);
  PutU16At(p + 6, kNetProtocolVersion);
  PutU32At(p + 8, kLanMagic);
  PutU32At(p + 12, 77);
  PutU16At(p + 16, kLanHostDataBytes);
  for (uint32_t i = 0; hostName[i] && i + 1 < kLanHostNameChars; ++i) PutU16At(p + 18 + 2 * i, uint8_t(hostName[i]));
  p[82] = players;
  p[83] = capacity;
  p[84] = lobby ? 1 : 0;
  if (lobby) {
    PutU16At(p + 86, kNetDefaultPort);
    PutU32At(p + 92, 8);  // the lobby settings' player count
  }
  PutU32At(p + 144, 0x0B00007Fu);  // the asker 127.0.0.11
  PutU16At(p + 150, 3000);
  uint8_t* host = p + kLanReplyHeadBytes;
  PutU32At(host, kLanHostDataBytes);
  std::memcpy(host + 4, "yard", 4);
  std::memcpy(host + 100, "deathmatch", 10);
  PutU32At(host + 132, 5);
  Seal(d);
  return d;
}

// The target's input: byte 0 the asker's port, byte 1 odd for a query.
Bytes LanInput(uint8_t port, bool query, const Bytes& datagram) {
  Bytes b = {port, uint8_t(query ? 1 : 0)};
  Append(b, datagram);
  return b;
}

// ---- the store

// One packet of the store's envelope, framed as the target reads it (its
// length byte pair first).
void PutStorePacket(Bytes& b, uint16_t type, uint16_t tag, const Bytes& payload) {
  Bytes packet;
  PutU32(packet, kStorePacketMagic);
  PutU16(packet, type);
  PutU16(packet, tag);
  Append(packet, payload);
  PutU16(b, uint32_t(packet.size()));
  Append(b, packet);
}

// A record of the store connections: kind, value, length, two bytes unused.
Bytes StoreRecord(uint16_t kind, uint16_t value, const Bytes& payload) {
  Bytes r;
  PutU16(r, kind);
  PutU16(r, value);
  PutU16(r, uint32_t(payload.size()));
  PutU16(r, 0);
  Append(r, payload);
  return r;
}

// ---- the lobby

// The host's 52-byte game data record: protocol, game type, search keys,
// player count, level and the packed settings behind them.
Bytes LobbyGameRecord(uint32_t gameType, uint32_t maxPlayers, uint32_t flags) {
  Bytes r(sizeof(LobbyGameData::bytes), 0);
  PutU32At(r.data() + 0, 0x060Fu);
  PutU32At(r.data() + 4, gameType);
  PutU32At(r.data() + 12, maxPlayers);
  PutU32At(r.data() + 16, 2);  // the level
  r[20] = 10;                  // time limit, minutes
  r[23] = 5;                   // respawn time, seconds
  PutU32At(r.data() + 24, 20);  // score limit
  PutU32At(r.data() + 48, flags);
  return r;
}

// Byte 0 picks the message type (an index into the target's table), byte 1
// the sender, byte 2 the body's size, byte 3 the member event.
Bytes LobbyEvent(uint8_t typeIndex, uint8_t sender, uint8_t event, const Bytes& record, const Bytes& body) {
  Bytes b = {typeIndex, sender, uint8_t(body.size()), event};
  Append(b, record);
  Append(b, body);
  return b;
}

// A member as the network layer hands it, the name ended.
Bytes LobbyMember(uint32_t id, const char* name, bool local) {
  LobbyMemberView m;
  m.platformUser = 9000 + id;
  m.memberId = id;
  m.playerId = id + 100;
  for (uint32_t i = 0; name[i] && i + 1 < kLobbyViewNameLength; ++i) m.name[i] = char16_t(uint8_t(name[i]));
  m.flags = local ? kLobbyMemberLocal : 0;
  m.team = uint8_t(id & 1);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&m);
  return Bytes(bytes, bytes + sizeof m);
}

// ---- the votes

// A call or a start: type, vote id, caller, then the 16-byte parameter.
Bytes VoteCall(uint8_t type, uint8_t id, uint32_t caller, uint32_t parameter) {
  Bytes b = {type, id};
  PutU32(b, caller);
  PutU32(b, parameter);
  b.resize(22, 0);
  return b;
}
// Byte 0: bit 0 the host, bits 1-2 the message (or bit 3 a text, bit 4 the
// map rotation's); byte 1 the sending member.
Bytes VoteInput(uint8_t how, uint8_t sender, const Bytes& body) {
  Bytes b = {how, sender};
  Append(b, body);
  return b;
}
Bytes VoteText(bool rotation, const char* text) {
  const size_t length = std::strlen(text);
  Bytes b(2 + length);
  b[0] = rotation ? 0x18 : 0x08;
  b[1] = 1;
  std::memcpy(b.data() + 2, text, length);
  return b;
}

// ---- the game's system messages: type, sender, time, then the payload.
Bytes SystemMessage(uint16_t type, uint32_t sender, float time, const Bytes& payload) {
  Bytes b;
  PutU16(b, type);
  PutU32(b, sender);
  PutF32(b, time);
  Append(b, payload);
  return b;
}
}  // namespace

uint16_t SampleSeeds_NetChecksum(const uint8_t* bytes, size_t length) {
  uint32_t h = 0x9E3779B9u;
  for (size_t i = 0; i < length; ++i) h = h * 31u + bytes[i];
  return uint16_t((h >> 16) ^ (h & 0xFFFFu));
}

std::vector<Bytes> SampleSeeds_LanDiscovery() {
  Bytes badSum = LanReply(true, "Wren", 2, 8);
  badSum[2] ^= 0x5A;
  Bytes cut = LanReply(true, "Wren", 2, 8);
  cut.resize(kLanReplyHeadBytes + 20);
  return {LanInput(0, true, LanQuery(true, 0)),   LanInput(7, true, LanQuery(true, 77)),
          LanInput(7, true, LanQuery(false, 0)),  LanInput(1, false, LanReply(true, "Wren", 2, 8)),
          LanInput(2, false, LanReply(false, "Moss", 16, 16)), LanInput(3, false, badSum),
          LanInput(4, false, cut)};
}

std::vector<Bytes> SampleSeeds_StorePackets() {
  const uint16_t clientTag = uint16_t(kLobbyProtocolTag >> 16);
  // A member's handshake at the host: hello, then the join request of
  // this version, a data record and a keep-alive.
  Bytes join;
  PutStorePacket(join, kStorePacketToHost, 7, StoreRecord(kStoreConnHello, 0, {}));
  Bytes request(232, 0);
  request[0] = 2;
  PutStorePacket(join, kStorePacketToHost, 7, StoreRecord(kStoreConnRequest, uint16_t(kStoreConnVersion), request));
  PutStorePacket(join, kStorePacketToHost, 7, StoreRecord(kStoreConnData, 12, {1, 2, 3, 4}));
  PutStorePacket(join, kStorePacketToHost, 7, StoreRecord(kStoreConnKeepAlive, 0, {}));
  // The host's side at the client: its hello reply (the host's id, then a
  // length-counted tail), the result and a close.
  Bytes reply;
  Bytes hello(12, 0);
  hello[0] = 77;
  PutStorePacket(reply, kStorePacketToClient, clientTag, StoreRecord(kStoreConnHelloReply, 0, hello));
  PutStorePacket(reply, kStorePacketToClient, clientTag, StoreRecord(kStoreConnResult, 0, {0, 0, 0, 0}));
  PutStorePacket(reply, kStorePacketToClient, clientTag, StoreRecord(kStoreConnData, 5, {9, 9}));
  PutStorePacket(reply, kStorePacketToClient, clientTag, StoreRecord(kStoreConnClose, 0, {1, 0}));
  // Datagrams for the transport and a chat record.
  Bytes datagrams;
  Bytes connect(4 + 68, 0);
  connect[4] = 0x02, connect[5] = 0xF0, connect[6] = 0x0F, connect[7] = 0x06, connect[10] = 1;
  Seal(connect);
  PutStorePacket(datagrams, kStorePacketDatagram, 0, connect);
  PutStorePacket(datagrams, kStorePacketDatagram, 0, Bytes{0, 0, 0, 0, 0x05, 0xF0, 0x0F, 0x06, 1, 0});
  Bytes chat(36 + 6, 0);
  chat[8] = 128, chat[12] = 2, chat[16] = 77, chat[36] = 'h', chat[38] = 'i';
  PutStorePacket(datagrams, kStorePacketChat, 0, chat);
  // Not ours: another magic word, and an envelope cut short.
  Bytes strays = {12, 0, 1, 2, 3, 4, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0x37, 0x1D, 0x9D, 0x45};
  return {join, reply, datagrams, strays};
}

std::vector<Bytes> SampleSeeds_LobbyEvents() {
  const Bytes deathmatch = LobbyGameRecord(5, 8, 0);
  const Bytes teams = LobbyGameRecord(6, 16, 2);
  const Bytes refused = LobbyGameRecord(15, 1, 0);
  float startIn = 5.0f;
  Bytes start(4);
  std::memcpy(start.data(), &startIn, 4);
  // Type indices: 3 the level's end (13), 4 the start time (14), 7 a vote's
  // start (32907), 9 its result (32909), 10 the teams (32912).
  return {LobbyEvent(3, 0, 0, deathmatch, {1}), LobbyEvent(4, 0, 1, teams, start),
          LobbyEvent(7, 0, 0, deathmatch, VoteCall(kVoteKick, 9, 1, 2)), LobbyEvent(9, 1, 1, teams, {9, kVoteYes}),
          LobbyEvent(10, 0, 0, teams, {2, 0, 0, 0, 1, 0, 0, 0}), LobbyEvent(2, 2, 0, refused, LobbyMember(2, "Moss", false)),
          LobbyEvent(1, 1, 1, deathmatch, LobbyMember(1, "Wren", true))};
}

std::vector<Bytes> SampleSeeds_VoteMessages() {
  return {VoteInput(0x01, 2, VoteCall(kVoteKick, 0, 2, 3)),      // a call at the host
          VoteInput(0x02, 0, VoteCall(kVoteEndGame, 7, 1, 0)),   // a start at a member
          VoteInput(0x05, 3, {7, kVoteYes}),                     // a ballot at the host
          VoteInput(0x06, 0, {7, kVoteNo}),                      // the result at a member
          VoteText(false, "kick member2"), VoteText(false, "startgame"), VoteText(false, "EndGame now"),
          VoteText(true, "\"ca_yard\" 3"), VoteText(true, "ca_sample")};
}

std::vector<Bytes> SampleSeeds_ChatFeed() {
  // Channel, from-server flag, sender; the sender's name then the text, in
  // 16-bit units.
  auto record = [](uint8_t channel, uint8_t server, uint8_t sender, const char* name, const char* text) {
    Bytes b = {channel, server, sender};
    PutWide(b, name, kChatNameChars);
    PutWide(b, text, uint32_t(std::strlen(text)) + 1);
    return b;
  };
  std::string longLine(200, 'w');
  return {record(0, 0, 3, "Wren", "hello all"), record(1, 0, 2, "Moss", "team, hold the yard"),
          record(0, 1, 0, "", "the server restarts"), record(2, 0, 5, "Longname_of_a_player_who_talks", longLine.c_str())};
}

std::vector<Bytes> SampleSeeds_LeaderboardEntries() {
  // Board, friends, the count claimed, then entries (user, score, detail
  // size, details); user 0 is this player.
  return {{8, 0, 3, 0, 40, 0, 1, 30, 4, 1, 0, 0, 0, 2, 20, 0},
          {2, 1, 1, 0, 12, 8, 7, 0, 0, 0, 9, 0, 0, 0},
          {11, 0, 200, 5, 1, 0},
          {0, 0, 0}};
}

std::vector<Bytes> SampleSeeds_GameSystemMessages() {
  Bytes movie(76, 0);
  std::memcpy(movie.data(), "FMV\\intro", 9);
  movie[64] = 1;
  movie[65] = 2;
  Bytes shake;
  PutU32(shake, 0x1234ABCDu);
  PutU32(shake, 1001);
  Bytes timer;
  PutF32(timer, 12.5f);
  return {SystemMessage(212, 0, 1.0f, movie), SystemMessage(118, 1, 2.0f, shake),
          SystemMessage(kGameMsgStartTime, 0, 3.0f, timer), SystemMessage(214, 2, 0.5f, {7, 0, 0, 0}),
          SystemMessage(kGameMsgLevelEnd, 0, 9.0f, Bytes(16, 0))};
}

std::vector<Bytes> SampleSeeds_LevelAchievementState() {
  // Version, five condition bytes, the misses.
  Bytes kept(kLevelAchievementStateBytes, 0);
  PutU32At(kept.data(), kLevelAchievementStateVersion);
  kept[4] = 1, kept[6] = 1, kept[8] = 1;
  PutU32At(kept.data() + 9, 3);
  Bytes older = kept;
  older[0] = 1;
  Bytes cut(kept.begin(), kept.begin() + 7);
  return {kept, older, cut};
}
