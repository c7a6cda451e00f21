// The remote console: a client runs one console line on the host with
// "Rcon <line>". The host proves that the client knows its "Rcon.Password"
// with a challenge and an MD5 digest, runs the line and relays every line it
// prints back to the client, and denies everyone else.
//
// Lobby message kinds (payloads little-endian):
//    8 client -> host   none: asks for a challenge
//    9 host -> client   4 bytes: the challenge
//   10 client -> host   16-byte digest, then the command as UTF-16 text with
//                       its terminator
//   11 host -> client   UTF-16 text with its terminator: one output line
//
// The digest is MD5 over the UTF-16LE code units of "%i%s%s" (challenge,
// password, command). A peer that records one exchange can guess the
// password offline; the password and digest stay as they are because every
// peer speaks them.
//
//   Rcon_SetLobby(&myLobby);   // the network layer's view (null: none)
//   Rcon_Install();            // joins the console life cycle
//   ... lobby receive: Rcon_OnRequestMessage(sender), ...
// Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kRconKindRequest = 8;
constexpr uint32_t kRconKindChallenge = 9;
constexpr uint32_t kRconKindCommand = 10;
constexpr uint32_t kRconKindOutput = 11;
constexpr uint32_t kRconPasswordChars = 16;  // terminator included
constexpr uint32_t kRconCommandChars = 128;  // terminator included
constexpr float kRconExpirySeconds = 2.0f;

// What the remote console needs of the lobby (the network layer). Every
// operation has a null default: no lobby, no players, nothing sent.
class RconLobby {
 public:
  virtual ~RconLobby() = default;
  // The lobby state; a client may use "Rcon" in states 2 and 7 to 18.
  virtual int32_t State() { return 0; }
  // True while this side hosts a lobby.
  virtual bool HostLinkActive() { return false; }
  // Sends to the host through the client link; false without one.
  virtual bool SendToHost(uint32_t /*kind*/, const void* /*payload*/, uint32_t /*size*/) { return false; }
  virtual bool SendToPlayer(uint32_t /*playerId*/, uint32_t /*kind*/, const void* /*payload*/, uint32_t /*size*/) {
    return false;
  }
  // A player of the lobby's list: its name and flags (bit 0: the local
  // player). False when the id is not in the list.
  virtual bool FindPlayer(uint32_t /*playerId*/, const char16_t** /*name*/, uint32_t* /*flags*/) { return false; }
  // The host's player id as the client knows it.
  virtual uint32_t HostPlayerId() { return 0xFFFFFFFFu; }
  // The game time in seconds (the frame clock's game time by default).
  virtual float GameTime();
};
void Rcon_SetLobby(RconLobby* lobby);

// Installs the remote console's share of the console life cycle
// (ConsoleRemoteService_Install): Rcon_Init, Rcon_Update, and the clean-up at
// level reset and shutdown.
void Rcon_Install();
// Registers "Rcon" and "Rcon.Password"; clears the pending command and the
// challenges.
void Rcon_Init();
void Rcon_Update();
// Level reset and shutdown: the pending command and the challenges go.
void Rcon_Clear();

// Lobby receive handlers. The payload size is the received size.
void Rcon_OnRequestMessage(uint32_t senderId);
void Rcon_OnChallengeMessage(const void* payload, uint32_t size, uint32_t senderId);
void Rcon_OnCommandMessage(const void* payload, uint32_t size, uint32_t senderId);
// Kind 11 on the client: prints "[R] <line>" and clears the pending command.
void Rcon_OnOutputMessage(const void* payload, uint32_t size, uint32_t senderId);

// MD5 over the UTF-16LE text "%i%s%s" of the challenge, the own password and
// the command.
void Rcon_ComputeDigest(uint8_t out[16], int32_t challenge, const char16_t* command);
// The same with a given password.
void Rcon_ComputeDigestWith(uint8_t out[16], int32_t challenge, const char16_t* password,
                            const char16_t* command);

// State for tests and the HUD.
bool Rcon_HasPending();
uint32_t Rcon_ChallengeCount();
