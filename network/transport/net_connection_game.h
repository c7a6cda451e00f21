// What the connection layer needs of the network game, kept narrow so that
// one process can run a host's and a client's transport side by side (the
// tests do): the machine records that connections serve, the player and
// machine capacities, the challenges, the join flags, the disconnect
// reason, the time-out settings and the clock of the current frame.
//
// The record holds the state; the virtual calls reach the game's tables.
// The network game derives from it (net_session.h); tests use it as it is
// or record what reaches it.
#pragma once
#include <cstdint>

#include "network/base/net_game.h"
#include "network/transport/net_address.h"

struct NetConnection;
struct NetWireHeader;

constexpr uint32_t kNetNoRoundTrip = 999;

// The connection side of one machine record.
struct NetMachineLink {
  NetConnection* connection = nullptr;
  uint32_t roundTripMs = kNetNoRoundTrip;
  uint32_t samples[4] = {};
  uint32_t sampleIndex = 0;
  uint32_t lastPingMs = 0;
  uint32_t bytesSent = 0;
  uint32_t bytesReceived = 0;
  uint32_t resends = 0;
  uint32_t acknowledgements = 0;
  // The last bandwidth pass: its time (s) and the rates it found (bytes a
  // second), with their peaks.
  float statsTime = 0.0f;
  uint32_t sendRate = 0, receiveRate = 0;
  uint32_t peakSendRate = 0, peakReceiveRate = 0;
};

// The network game's disconnect reasons that the connection layer sets.
enum NetDisconnectReason : uint32_t {
  ORVEX_NDR_NOTDISCONNECTED = 0,
  ORVEX_NDR_UNKNOWN = 1,
  ORVEX_NDR_SERVERQUIT = 2,
  ORVEX_NDR_SERVERKICK = 3,
  ORVEX_NDR_VOTED = 4,
  ORVEX_NDR_CHECKSUM = 5,
  ORVEX_NDR_CHEATING = 6,
  ORVEX_NDR_SERVERFULL = 8,
  ORVEX_NDR_PASSWORD = 9,
  ORVEX_NDR_VERSION = 10,
  ORVEX_NDR_TIMEOUT = 11,
  ORVEX_NDR_NETWORKING_ERROR = 12,
  ORVEX_NDR_SERVER_RESET = 13,
  ORVEX_NDR_WRONG_CHALLENGE_RESPONSE = 14,
  ORVEX_NDR_CLIENT_RESET = 15,
  ORVEX_NDR_CONNECTION_DROPPED = 16,
  ORVEX_NDR_NOT_LOBBY_MEMBER = 21,
};

class NetConnectionGame {
 public:
  virtual ~NetConnectionGame() = default;

  // ---- the frame: set by whoever drives the transport
  uint32_t nowMs = 0;
  float frameDelta = 0.0f;
  // "Network.DoTimeouts" and "Network.TimeoutMilliseconds"
  bool doTimeouts = true;
  uint32_t timeoutMs = 20000;

  // ---- machines (index 0: this machine on the host, the host on a client)
  NetMachineLink links[kNetMaxMachines];
  uint32_t machineCapacity = 1;
  uint32_t machinesInUse = 1;
  uint32_t playerCapacity = 1;
  uint32_t playerCount = 1;

  // ---- hosting and joining
  uint32_t gameId = 0;
  // A client keeps the challenge the host gave it in currentChallenge (on
  // the host the two words only hold the game's own draws). The host gives
  // each requester its own (NetChallenge_For) under the current secret and
  // takes an answer under the current or the previous one; the secrets come
  // from the system's random source and rotate every 5 s.
  uint32_t currentChallenge = 0;
  uint32_t previousChallenge = 0;
  uint64_t challengeSecrets[2][2] = {};  // [0] current, [1] previous
  uint32_t ChallengeFor(const NetAddress& address, uint16_t port) const {
    return NetChallenge_For(challengeSecrets[0], address, port);
  }
  // The connect request's answer (its u32 at offset 20) is that of the
  // challenge this requester was given.
  bool ChallengeAnswered(const NetAddress& address, uint16_t port, uint32_t response) const {
    return response == NetChecksum_ChallengeResponse(NetChallenge_For(challengeSecrets[0], address, port)) ||
           response == NetChecksum_ChallengeResponse(NetChallenge_For(challengeSecrets[1], address, port));
  }
  bool established = false;
  bool joinPending = false;
  uint32_t joinStep = 0;  // 0 idle, 2 address resolved, 3 connecting, 4 accepted
  uint32_t disconnectReason = ORVEX_NDR_NOTDISCONNECTED;
  bool answersLanQueries = false;
  bool lobbyGame = false;
  bool running = false;  // game messages are delivered only while it runs

  // ---- statistics of datagrams outside any connection
  uint32_t unconnectedBytesSent = 0;
  uint32_t unconnectedBytesReceived = 0;

  // Takes a machine for an accepted connect request (`request` from its
  // offset 8, `length` bytes); the machine's index, or -1 when none is
  // free. The default takes the next free index above 0.
  virtual int32_t AddMachine(NetConnection* connection, const uint8_t* request, uint32_t length);
  // The host lets go of a machine whose connection closed (the machine
  // record is already unlinked). `closeReason` is the connection's.
  virtual void ReleaseMachine(int32_t machine, uint32_t closeReason);
  // A game message of machine `machine`.
  virtual void ReceiveWire(int32_t /*machine*/, const NetWireHeader& /*header*/, const uint8_t* /*payload*/,
                           uint32_t /*payloadSize*/, bool /*reliable*/) {}
  // n entries of 8 bytes {player id, round trip, unused}.
  virtual void ApplyPingTable(const uint8_t* /*entries*/, uint32_t /*bytes*/) {}
  // A client's connection to its host has closed (after the disconnect
  // reason was set).
  virtual void ConnectionToHostClosed(uint32_t /*closeReason*/) {}
  // Local-network queries (while answersLanQueries is set) and replies, and
  // the chat's own datagrams (false: not the chat's).
  virtual void LanQuery(const NetAddress& /*from*/, uint16_t /*port*/, const uint8_t* /*bytes*/,
                        uint32_t /*length*/) {}
  virtual void LanReply(const NetAddress& /*from*/, uint16_t /*port*/, const uint8_t* /*bytes*/,
                        uint32_t /*length*/) {}
  virtual bool ChatDatagram(const uint8_t* /*bytes*/, uint32_t /*length*/) { return false; }
  // A lobby game takes requests only from members of its lobby (16 bytes of
  // store user id).
  virtual bool LobbyHasMember(const uint8_t* /*userId16*/) { return true; }
  virtual void LocalUserId(uint8_t* out16);
};
