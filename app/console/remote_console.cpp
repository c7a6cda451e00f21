#include "app/console/remote_console.h"

#include <new>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/md5.h"
#include "foundation/text/text_format.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "platform/sys.h"

namespace {

// One outstanding challenge of the host.
struct RconChallenge {
  uint32_t challenge = 0;
  uint32_t playerId = 0;
  float issued = 0.0f;
  RconChallenge* prev = nullptr;
  RconChallenge* next = nullptr;
};

// Wrong digests slow a sender down: after n denials in a row its next
// request is refused unheard for min(2^(n-1), 32) seconds.
struct RconThrottle {
  uint32_t playerId = 0;
  uint32_t failures = 0;
  float until = 0.0f;
  float stamp = 0.0f;
  uint8_t used = 0;
};
constexpr uint32_t kRconThrottleSlots = 32;

struct RconState {
  char16_t password[kRconPasswordChars] = {};
  char16_t pending[kRconCommandChars] = {};
  float pendingSent = 0.0f;
  RconChallenge* head = nullptr;
  RconChallenge* tail = nullptr;
  uint32_t challengeCount = 0;
  uint32_t replyTarget = 0;
  RconThrottle throttle[kRconThrottleSlots];
};

RconState& Rcon_S() {
  static RconState s;
  return s;
}

RconLobby g_rconNullLobby;
RconLobby* g_rconLobby = &g_rconNullLobby;

const char16_t kRconDenied[] = u"Rcon access denied.";

float Rcon_Now() { return g_rconLobby->GameTime(); }

// ---- challenge list

RconChallenge* Rcon_FindChallenge(uint32_t playerId) {
  for (RconChallenge* c = Rcon_S().head; c; c = c->next)
    if (c->playerId == playerId) return c;
  return nullptr;
}

void Rcon_RemoveChallenge(RconChallenge* c) {
  RconState& s = Rcon_S();
  (c->prev ? c->prev->next : s.head) = c->next;
  (c->next ? c->next->prev : s.tail) = c->prev;
  --s.challengeCount;
  delete c;
}

void Rcon_FreeChallenges() {
  while (Rcon_S().head) Rcon_RemoveChallenge(Rcon_S().head);
}

// ---- text in payloads (UTF-16LE)

// Writes `text` and its terminator as UTF-16LE; returns the bytes written.
uint32_t Rcon_PutText(uint8_t* out, const char16_t* text) {
  uint32_t n = 0;
  for (uint32_t i = 0;; ++i) {
    out[n++] = uint8_t(text[i] & 0xFF);
    out[n++] = uint8_t(text[i] >> 8);
    if (!text[i]) break;
  }
  return n;
}

// Reads terminated UTF-16LE text of at most `capacity - 1` characters that
// lies wholly inside [data, data + size). False when the size is odd, the
// terminator is missing or the text is too long.
bool Rcon_GetText(const uint8_t* data, uint32_t size, char16_t* out, uint32_t capacity) {
  if (size < 2 || (size & 1) != 0) return false;
  for (uint32_t i = 0; i * 2 < size; ++i) {
    if (i >= capacity) return false;
    char16_t c = char16_t(data[i * 2] | (data[i * 2 + 1] << 8));
    out[i] = c;
    if (!c) return true;
  }
  return false;
}

void Rcon_SendText(uint32_t playerId, const char16_t* text) {
  uint8_t buffer[2 * kRconCommandChars + 2];
  char16_t line[kRconCommandChars];
  WString_CopyN(line, text, kRconCommandChars);
  uint32_t size = Rcon_PutText(buffer, line);
  g_rconLobby->SendToPlayer(playerId, kRconKindOutput, buffer, size);
}

// ---- throttling of wrong digests

RconThrottle* Rcon_FindThrottle(uint32_t playerId, bool create) {
  RconState& s = Rcon_S();
  RconThrottle* oldest = nullptr;
  for (RconThrottle& t : s.throttle) {
    if (t.used && t.playerId == playerId) return &t;
    if (!oldest || !t.used || (oldest->used && t.stamp < oldest->stamp)) oldest = &t;
  }
  if (!create) return nullptr;
  *oldest = RconThrottle{};
  oldest->used = 1;
  oldest->playerId = playerId;
  return oldest;
}

bool Rcon_IsThrottled(uint32_t playerId, float now) {
  RconThrottle* t = Rcon_FindThrottle(playerId, false);
  if (!t) return false;
  if (now < t->stamp) {  // a new game clock: forget the record
    t->used = 0;
    return false;
  }
  return now < t->until;
}

void Rcon_NoteFailure(uint32_t playerId, float now) {
  RconThrottle* t = Rcon_FindThrottle(playerId, true);
  if (t->failures < 6) ++t->failures;
  t->stamp = now;
  t->until = now + float(1u << (t->failures - 1));
}

void Rcon_ClearThrottle(uint32_t playerId) {
  if (RconThrottle* t = Rcon_FindThrottle(playerId, false)) t->used = 0;
}

// ---- host side

void Rcon_Deny(uint32_t senderId) {
  Rcon_S().replyTarget = senderId;
  Rcon_SendText(senderId, kRconDenied);
  Console_Printf(u"[R] %s", kRconDenied);
  const char16_t* name = nullptr;
  uint32_t flags = 0;
  if (g_rconLobby->FindPlayer(senderId, &name, &flags) && (flags & 1) != 0)
    Console_Printf(u"[R %s] Rcon access denied.", name ? name : u"");
}

void Rcon_RelayOutput(const char16_t* line, void* /*context*/) {
  Rcon_SendText(Rcon_S().replyTarget, line);
  Console_Printf(u"[R] %s", line);
}

// The command as the host prints it: the parameters of a secret command or
// variable are masked so that no password reaches the ring or the log.
void Rcon_MaskCommand(const char16_t* command, char16_t* out, uint32_t capacity) {
  char16_t name[kRconCommandChars];
  uint32_t n = 0, i = 0;
  while (command[i] == u' ' || command[i] == u'\t') ++i;
  while (command[i] && !Char_IsSpace(command[i]) && n + 1 < kRconCommandChars) name[n++] = command[i++];
  name[n] = 0;
  const char16_t* rest = WString_SkipSpaces(command + i);
  ConsoleCommand* c = n ? Console_FindCommand(name) : nullptr;
  ConsoleVariable* v = n ? Console_FindVariable(name) : nullptr;
  const bool secret = (c && c->secret) || (v && v->secret);
  if (secret && rest[0]) {
    String_FormatWide(out, u"%s ****", capacity, 1, name);
  } else {
    WString_CopyN(out, command, capacity);
  }
}

bool Rcon_DigestsEqual(const uint8_t* a, const uint8_t* b) {
  // Both 8-byte halves, every byte looked at whatever the first difference.
  uint32_t diffLow = 0, diffHigh = 0;
  for (uint32_t i = 0; i < 8; ++i) diffLow |= uint32_t(a[i] ^ b[i]);
  for (uint32_t i = 8; i < 16; ++i) diffHigh |= uint32_t(a[i] ^ b[i]);
  return (diffLow | diffHigh) == 0;
}

// ---- client side

bool Rcon_StateAllowsClient(int32_t state) { return state == 2 || (state >= 7 && state <= 18); }

bool Rcon_Command(const char16_t* value, bool noArgument, bool helpRequested) {
  if (helpRequested || noArgument || !value || !value[0]) {
    Console_Printf(u"Executes the command on the server, provided you have set the");
    Console_Printf(u"Rcon.Password variable first.");
    return true;
  }
  RconState& s = Rcon_S();
  if (!Rcon_StateAllowsClient(g_rconLobby->State())) {
    Console_Printf(u"This command can only be used from a client.");
    return false;
  }
  if (!s.password[0]) {
    Console_Printf(u"Need to set Rcon.Password first.");
    return false;
  }
  if (s.pending[0]) {
    Console_Printf(u"Still executing previous command.");
    return false;
  }
  WString_CopyN(s.pending, value, kRconCommandChars);
  s.pendingSent = Rcon_Now();
  g_rconLobby->SendToHost(kRconKindRequest, nullptr, 0);
  return true;
}

void Rcon_Reset() { Rcon_Clear(); }

const ConsoleRemoteService kRconService = {&Rcon_Init, &Rcon_Update, &Rcon_Reset, &Rcon_Clear};

}  // namespace

float RconLobby::GameTime() { return FrameClock_Get().gameTotal; }

void Rcon_SetLobby(RconLobby* lobby) { g_rconLobby = lobby ? lobby : &g_rconNullLobby; }

void Rcon_Install() { ConsoleRemoteService_Install(&kRconService); }

void Rcon_Init() {
  RconState& s = Rcon_S();
  Rcon_Clear();
  s.password[0] = 0;
  for (RconThrottle& t : s.throttle) t = RconThrottle{};
  ConsoleScope scope(1);
  ConsoleCommand* command = ConsoleCommand_InitWideStringArg(new (std::nothrow) ConsoleCommand, u"Rcon", &Rcon_Command);
  // Its parameter is a whole console line, which may carry a password: not
  // echoed, not kept in the history.
  if (command) command->secret = 1;
  Console_RegisterNewCommand(u"Rcon", command);
  ConsoleVariable* v = Console_RegisterVariable(u"Rcon.Password", kConsoleVarString,
                                                ConsoleVarDesc_String(s.password, int32_t(kRconPasswordChars)), 0);
  v->secret = 1;  // answers only whether a password is set
  ConsoleVariable_SetHelp(v, "Password of the remote console (at most 15 characters).");
}

void Rcon_Clear() {
  Rcon_S().pending[0] = 0;
  Rcon_FreeChallenges();
}

void Rcon_Update() {
  RconState& s = Rcon_S();
  const float t = Rcon_Now();
  if (s.pending[0]) {
    if (t > s.pendingSent + kRconExpirySeconds) {
      Console_Printf(u"Remote command execution timed out.");
      s.pending[0] = 0;
    } else if (t < s.pendingSent) {
      s.pending[0] = 0;
    }
  }
  if (g_rconLobby->HostLinkActive()) {
    for (RconChallenge* c = s.head; c;) {
      RconChallenge* next = c->next;
      if (t > c->issued + kRconExpirySeconds || t < c->issued) Rcon_RemoveChallenge(c);
      c = next;
    }
  }
}

void Rcon_ComputeDigestWith(uint8_t out[16], int32_t challenge, const char16_t* password,
                            const char16_t* command) {
  char16_t text[160];
  String_FormatWide(text, u"%i%s%s", 154, 1, challenge, password ? password : u"", command ? command : u"");
  uint8_t bytes[2 * 160];
  uint32_t n = 0;
  for (uint32_t i = 0; text[i] && i < 153; ++i) {
    bytes[n++] = uint8_t(text[i] & 0xFF);
    bytes[n++] = uint8_t(text[i] >> 8);
  }
  Md5_Digest(bytes, n, out);
}

void Rcon_ComputeDigest(uint8_t out[16], int32_t challenge, const char16_t* command) {
  Rcon_ComputeDigestWith(out, challenge, Rcon_S().password, command);
}

void Rcon_OnRequestMessage(uint32_t senderId) {
  RconState& s = Rcon_S();
  if (!s.password[0]) {
    Rcon_Deny(senderId);
    return;
  }
  const char16_t* name = nullptr;
  uint32_t flags = 0;
  if (!g_rconLobby->FindPlayer(senderId, &name, &flags)) {
    if (RconChallenge* c = Rcon_FindChallenge(senderId)) Rcon_RemoveChallenge(c);
    return;
  }
  const float now = Rcon_Now();
  if (Rcon_IsThrottled(senderId, now)) {
    Rcon_Deny(senderId);
    return;
  }
  RconChallenge* c = Rcon_FindChallenge(senderId);
  if (!c) {
    c = new (std::nothrow) RconChallenge;
    if (!c) return;
    c->prev = s.tail;
    (s.tail ? s.tail->next : s.head) = c;
    s.tail = c;
    ++s.challengeCount;
  }
  // Drawn from the operating system: a challenge must not be predictable
  // from earlier ones or from the game time.
  uint32_t challenge = 0;
  PlatSys_FillRandom(&challenge, sizeof(challenge));
  c->challenge = challenge;
  c->playerId = senderId;
  c->issued = now;
  uint8_t payload[4] = {uint8_t(challenge), uint8_t(challenge >> 8), uint8_t(challenge >> 16),
                        uint8_t(challenge >> 24)};
  g_rconLobby->SendToPlayer(senderId, kRconKindChallenge, payload, 4);
}

void Rcon_OnChallengeMessage(const void* payload, uint32_t size, uint32_t senderId) {
  RconState& s = Rcon_S();
  if (!payload || size != 4 || senderId != g_rconLobby->HostPlayerId()) return;
  if (!s.pending[0]) return;
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  const int32_t challenge = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                    (uint32_t(p[3]) << 24));
  uint8_t message[16 + 2 * kRconCommandChars];
  Rcon_ComputeDigest(message, challenge, s.pending);
  uint32_t size10 = 16 + Rcon_PutText(message + 16, s.pending);
  g_rconLobby->SendToHost(kRconKindCommand, message, size10);
  s.pending[0] = 0;
}

void Rcon_OnCommandMessage(const void* payload, uint32_t size, uint32_t senderId) {
  RconState& s = Rcon_S();
  char16_t command[kRconCommandChars];
  const uint8_t* p = static_cast<const uint8_t*>(payload);
  if (!payload || size < 18 || !Rcon_GetText(p + 16, size - 16, command, kRconCommandChars)) {
    Console_Printf(u"Rcon: malformed command message ignored.");
    return;
  }
  RconChallenge* c = Rcon_FindChallenge(senderId);
  if (!c) return;
  const char16_t* name = nullptr;
  uint32_t flags = 0;
  if (g_rconLobby->FindPlayer(senderId, &name, &flags)) {
    uint8_t expected[16];
    Rcon_ComputeDigest(expected, int32_t(c->challenge), command);
    if (Rcon_DigestsEqual(expected, p)) {
      Rcon_RemoveChallenge(c);
      c = nullptr;
      Rcon_ClearThrottle(senderId);
      // A command that runs only from this machine is refused.
      char16_t first[kRconCommandChars];
      uint32_t n = 0;
      while (n + 1 < kRconCommandChars && command[n] && command[n] != u' ' && command[n] != u'\t') {
        first[n] = command[n];
        ++n;
      }
      first[n] = 0;
      const ConsoleCommand* target = Console_FindCommand(first);
      if (target && target->localOnly) {
        Console_Printf(u"Rcon: \"%s\" runs only on this machine; refused.", first);
        Rcon_Deny(senderId);
        return;
      }
      char16_t shown[kRconCommandChars];
      Rcon_MaskCommand(command, shown, kRconCommandChars);
      Console_Printf(u"[R %s] %s", name ? name : u"", shown);
      s.replyTarget = senderId;
      uint8_t result = 0;
      Console_Execute(command, 0, 0, &result, &Rcon_RelayOutput, kConsoleSourceProgram);
    } else {
      Rcon_NoteFailure(senderId, Rcon_Now());
      Rcon_Deny(senderId);
    }
  }
  if (c) Rcon_RemoveChallenge(c);
}

void Rcon_OnOutputMessage(const void* payload, uint32_t size, uint32_t senderId) {
  if (!payload || senderId != g_rconLobby->HostPlayerId()) return;
  char16_t line[kRconCommandChars];
  if (!Rcon_GetText(static_cast<const uint8_t*>(payload), size, line, kRconCommandChars)) {
    Console_Printf(u"Rcon: malformed output message ignored.");
    return;
  }
  Console_Printf(u"[R] %s", line);
  Rcon_S().pending[0] = 0;
}

bool Rcon_HasPending() { return Rcon_S().pending[0] != 0; }
uint32_t Rcon_ChallengeCount() { return Rcon_S().challengeCount; }
