/*
 * Brings the store client up and down and holds the sign-in state and the pending join request
 * that other code reads through accessors. Startup initialises the client, creates listeners that
 * register themselves, and starts a sign-in whose result arrives later through them. Joins come by
 * two roads, a store notification or a command-line token, and both end in the same pending
 * request. Lines noted before the console runs are held back and printed by the next startup call.
 * Shutdown undoes this in a fixed order, because listeners must be unregistered while the client
 * still exists.
 */
#include "network/store/galaxy_platform.h"

#include <cstring>
#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "foundation/text/utf8.h"
#include "network/online/online_services.h"
#include "platform/store.h"

namespace {

GalaxyState g_galaxy;
StoreJoinRequest g_join;
GalaxyHooks g_hooks;
// Lines of the command line's join tokens, printed once the console runs.
std::vector<std::string> g_deferredLines;
bool g_consoleReady = false;

constexpr uint32_t kGalaxyConnectPrefixChars = 9;  // "+connect_"
constexpr uint32_t kGalaxyCredentialBytes = 128;

// Prints at once when the console is ready; before that at most 16 lines are kept and later ones
// are dropped.
void GalaxyNote(const std::string& line) {
  if (g_consoleReady) {
    Console_PrintfNarrow("%s", line.c_str());
  } else if (g_deferredLines.size() < 16) {
    g_deferredLines.push_back(line);
  }
}

// The ready flag is set here and not cleared again in this code, so a second call finds an empty
// list and prints nothing.
void GalaxyFlushNotes() {
  g_consoleReady = true;
  for (const std::string& line : g_deferredLines) Console_PrintfNarrow("%s", line.c_str());
  g_deferredLines.clear();
}

// The six characters that isspace accepts in the C locale, compared directly so that negative char
// values are no problem.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Unless the link is connecting (1), busy (5) or connected (2) with a link
// type of 1 or more, the join asks for an internet link.
void GalaxyApplyNetLinkRule() {
  const OnlineLinkState& link = OnlineLink_State();
  if (link.status == 1 || link.status == 5 || (link.status == 2 && link.type >= 1)) return;
  OnlineServices_PendingLinkType() = 0;
}

// Replaces whatever request was there. The store listener tests the pending flag before calling;
// the command-line path does not, so its token wins over an earlier request.
void GalaxySetPendingJoin(uint64_t lobbyId) {
  g_join.lobbyId = lobbyId;
  g_join.byLobbyId = true;
  g_join.pending = true;
  GalaxyApplyNetLinkRule();
}

// 127 bytes of UTF-8 give at most 127 UTF-16 units, so the 128 element name always has room for
// the terminator. Without a friends interface the old name stays.
void GalaxyCopyPersonaName() {
  PlatStore::IFriends* friends = PlatStore::Friends();
  if (!friends) return;
  char utf8[kGalaxyPersonaBytes];
  friends->GetPersonaName(utf8, sizeof utf8);
  utf8[sizeof utf8 - 1] = 0;
  Utf8_ToWide(utf8, g_galaxy.personaName, kGalaxyPersonaChars);
}

void GalaxyRegister(uint32_t type, PlatStore::Listener* l) {
  if (PlatStore::IListenerRegistrar* r = PlatStore::ListenerRegistrar()) r->Register(type, l);
}
void GalaxyUnregister(uint32_t type, PlatStore::Listener* l) {
  if (PlatStore::IListenerRegistrar* r = PlatStore::ListenerRegistrar()) r->Unregister(type, l);
}

}  // namespace

// Join requests and NAT type reports from the store client.
class GalaxyJoinListener final : public PlatStore::JoinRequestedListener {
 public:
  // Registration lasts as long as the object, so it has to be created after PlatStore::Init and
  // deleted before PlatStore::Shutdown.
  GalaxyJoinListener() { GalaxyRegister(PlatStore::kListenerJoinRequested, this); }
  ~GalaxyJoinListener() override { GalaxyUnregister(PlatStore::kListenerJoinRequested, this); }
  void OnGameJoinRequested(uint64_t /*userId*/, const char* connectionString) override {
    // The lobby id follows the connection string's first nine characters
    // (its "+connect_" prefix).
    if (!connectionString || std::strlen(connectionString) < kGalaxyConnectPrefixChars) {
      Console_PrintfNarrow("Store: join request ignored: no lobby in its connection string");
      return;
    }
    const char* p = connectionString + kGalaxyConnectPrefixChars;
    while (IsBlank(*p)) ++p;
    bool minus = false;
    if (*p == '+' || *p == '-') minus = *p++ == '-';
    uint64_t value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
      const uint64_t d = static_cast<uint64_t>(*p - '0');
      // Tests before multiplying, so the product cannot wrap. With 1844674407370955161 read so
      // far, a next digit 5 gives exactly UINT64_MAX and passes, while a 6 lowers the limit to
      // 1844674407370955160 and is refused.
      if (value > (UINT64_MAX - d) / 10) {
        Console_PrintfNarrow("Store: join request ignored: lobby id beyond 64 bits");
        return;
      }
      value = value * 10 + d;
      digits = true;
    }
    if (!digits) {
      Console_PrintfNarrow("Store: join request ignored: no lobby in its connection string");
      return;
    }
    // Unsigned wrap-around: "-1" becomes 18446744073709551615.
    if (minus) value = 0 - value;  // read as the store client's own reader does
    // A request still waiting is kept and the new one dropped without a message, and so is one for
    // the lobby already joined.
    if (g_join.pending || (g_hooks.joinedLobbyIs && g_hooks.joinedLobbyIs(value))) return;
    GalaxySetPendingJoin(value);
    Console_PrintfNarrow("Store: join requested for lobby %s", std::to_string(value).c_str());
  }
};

class GalaxyNatListener final : public PlatStore::NatTypeListener {
 public:
  GalaxyNatListener() { GalaxyRegister(PlatStore::kListenerNatType, this); }
  ~GalaxyNatListener() override { GalaxyUnregister(PlatStore::kListenerNatType, this); }
  // The last detected type stays in the state when a later detection fails.
  void OnNatTypeDetectionSuccess(int32_t natType) override { g_galaxy.natType = natType; }
  void OnNatTypeDetectionFailure() override {}
};

class GalaxyGlobalListeners {
 public:
  GalaxyJoinListener join;
  GalaxyNatListener nat;
};

// Turns the store's sign-in results into the signedIn and signInPending flags, which
// Galaxy_IsOnline and the statistics code read.
class GalaxyAuthOutcome final : public PlatStore::AuthListener {
 public:
  GalaxyAuthOutcome() { GalaxyRegister(PlatStore::kListenerAuth, this); }
  ~GalaxyAuthOutcome() override { GalaxyUnregister(PlatStore::kListenerAuth, this); }
  void OnAuthSuccess() override {
    g_galaxy.signedIn = true;
    g_galaxy.signInPending = false;
    GalaxyCopyPersonaName();
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
    // units, so three times the name's length is enough.
    char utf8[kGalaxyPersonaBytes * 3];
    Wide_ToUtf8(g_galaxy.personaName, utf8, sizeof utf8);
    Console_PrintfNarrow("Store: signed in as %s", utf8);
  }
  void OnAuthFailure(uint32_t reason) override {
    g_galaxy.signedIn = false;
    g_galaxy.signInPending = false;
    Console_PrintfNarrow("Store: sign-in failed (reason %u)", reason);
  }
  void OnAuthLost() override {
    g_galaxy.signedIn = false;
    Console_PrintfNarrow("Store: authentication lost");
  }
};

class GalaxyPersonaListener final : public PlatStore::PersonaDataListener {
 public:
  GalaxyPersonaListener() { GalaxyRegister(PlatStore::kListenerPersonaData, this); }
  ~GalaxyPersonaListener() override { GalaxyUnregister(PlatStore::kListenerPersonaData, this); }
  void OnPersonaDataChanged(uint64_t, uint32_t) override {}
};

class GalaxyAuthListener {
 public:
  // Unregistered in reverse order of registration.
  GalaxyAuthOutcome auth;
  GalaxyPersonaListener persona;
};

GalaxyState& Galaxy_State() { return g_galaxy; }
StoreJoinRequest& Galaxy_JoinRequest() { return g_join; }
GalaxyHooks& Galaxy_Hooks() { return g_hooks; }

// Does nothing when the store is already up, and declines to start it once the network layer has
// started or a net game exists. The held notes are flushed before these tests, so they are printed
// whichever way the call ends.
void Galaxy_Startup() {
  GalaxyFlushNotes();
  if (g_galaxy.initialised) return;
  if (g_hooks.networkStarted && g_hooks.networkStarted()) return;
  if (NetService_Get()->NetGame_Exists()) return;
  char id[kGalaxyCredentialBytes];
  char secret[kGalaxyCredentialBytes];
  PlatStore_ReadCredentials(id, sizeof id, secret, sizeof secret);
  PlatStore::InitOptions options;
  options.clientId = id;
  options.clientSecret = secret;
  options.configPath = ".";
  PlatStore::Init(options);
  // The credentials are not kept.
  std::memset(id, 0, sizeof id);
  std::memset(secret, 0, sizeof secret);
  g_galaxy.initialised = PlatStore::GetError() == nullptr;
  if (!g_galaxy.initialised) {
    // No store named is the usual case; a named one that cannot be had
    // says which file or hub failed, and why.
    const PlatStore::Error* error = PlatStore::GetError();
    if (error && error->code != 10)
      Console_PrintfNarrow("Store: not available (%s), running without it", error->text);
    else
      Console_PrintfNarrow("Store: not available, running without it");
    return;
  }
  // These exist before the sign-in is started, while the lobby and statistics hooks follow it.
  // Galaxy_Shutdown deletes them.
  g_galaxy.globalListeners = new GalaxyGlobalListeners;
  Galaxy_SignIn();
  if (g_hooks.createLobbyListeners) g_hooks.createLobbyListeners();
  if (g_hooks.createStatsListeners) g_hooks.createStatsListeners();
}

// May be called again for another attempt: each call is counted, but the auth listeners are
// created once and then reused. The outcome comes during the store pump, so creating them after
// SignInClient loses no result.
void Galaxy_SignIn() {
  if (!g_galaxy.initialised) return;
  g_galaxy.signInAttempts++;
  if (PlatStore::IUser* user = PlatStore::User()) user->SignInClient(false);
  g_galaxy.signInPending = true;
  (void)PlatStore::GetError();
  if (!g_galaxy.authListeners) g_galaxy.authListeners = new GalaxyAuthListener;
  GalaxyCopyPersonaName();
  g_galaxy.personaNameFetched = true;
}

bool Galaxy_IsOnline() {
  if (!g_galaxy.initialised) return false;
  PlatStore::IUser* user = PlatStore::User();
  // The flag tells what the listeners last reported; IsLoggedOn asks the client afresh. Both must
  // hold.
  return user && g_galaxy.signedIn && user->IsLoggedOn();
}

void Galaxy_Shutdown() {
  if (!g_galaxy.initialised) return;
  // The hooks run while initialised is still set, because the leaderboard code unregisters its
  // listeners only while it sees the store as up. Statistics go first, then the search, the lobby
  // listeners and the peers.
  if (g_hooks.deleteStatsListeners) g_hooks.deleteStatsListeners();
  if (g_hooks.cancelLobbySearch) g_hooks.cancelLobbySearch();
  if (g_hooks.deleteLobbyListeners) g_hooks.deleteLobbyListeners();
  if (g_hooks.removePeers) g_hooks.removePeers();
  // The destructors unregister through the client's registrar, so both listener groups go before
  // PlatStore::Shutdown.
  delete g_galaxy.authListeners;
  g_galaxy.authListeners = nullptr;
  g_galaxy.initialised = false;
  delete g_galaxy.globalListeners;
  g_galaxy.globalListeners = nullptr;
  PlatStore::Shutdown();
  // The attempt count outlives the reset; all other fields return to their defaults, such as the
  // unknown NAT type.
  const uint32_t attempts = g_galaxy.signInAttempts;
  g_galaxy = GalaxyState();
  g_galaxy.signInAttempts = attempts;
}

// Needs neither the store nor the console, so it can run before Galaxy_Startup. A null token or
// one without the prefix is ignored silently.
void Galaxy_HandleConnectToken(const char* token) {
  if (!token || std::strncmp(token, "+connect_", kGalaxyConnectPrefixChars) != 0) return;
  uint64_t lobby = 0;
  if (!Galaxy_ParseUInt64(token + kGalaxyConnectPrefixChars, &lobby, false)) {
    // The token is command-line text: shown cut, never trusted.
    std::string shown(token + kGalaxyConnectPrefixChars, strnlen(token + kGalaxyConnectPrefixChars, 32));
    // Bytes outside 0x20 to 0x7E are shown as '?', so control characters in the token do not reach
    // the console.
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    GalaxyNote("Store: +connect_ token refused: '" + shown + "' is not a lobby id");
    return;
  }
  GalaxySetPendingJoin(lobby);
  GalaxyNote("Store: join pending for lobby " + std::to_string(lobby));
}

// The output is written only on success, so a caller's earlier value survives a refusal. With
// allowHex clear, "31" gives 31 and "0x1F" also gives 31, while "1F" is refused; with allowHex
// set, "1F" gives 31 and "10" gives 16.
bool Galaxy_ParseUInt64(const char* text, uint64_t* out, bool allowHex) {
  if (!text || !text[0]) return false;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  bool hex = allowHex;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    hex = true;
    p += 2;
  }
  uint64_t value = 0;
  uint32_t digits = 0;
  if (hex) {
    // In hexadecimal the minus sign is refused even for zero, unlike the decimal "-0".
    if (minus) return false;
    for (;; ++p, ++digits) {
      uint64_t d;
      if (*p >= '0' && *p <= '9') d = static_cast<uint64_t>(*p - '0');
      else if (*p >= 'a' && *p <= 'f') d = static_cast<uint64_t>(*p - 'a' + 10);
      else if (*p >= 'A' && *p <= 'F') d = static_cast<uint64_t>(*p - 'A' + 10);
      else break;
      // If any of the top four bits is in use, the next shift would push it out. Leading zeros
      // cost nothing, so the limit is 16 significant digits and not 16 characters.
      if (value >> 60) return false;
      value = value << 4 | d;
    }
  } else {
    // "0" alone passes, "07" does not.
    if (p[0] == '0' && p[1] >= '0' && p[1] <= '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
      const uint64_t d = static_cast<uint64_t>(*p - '0');
      if (value > (UINT64_MAX - d) / 10) return false;
      value = value * 10 + d;
    }
  }
  // Catches input with no digits at all, such as "+" or a bare "0x".
  if (digits == 0) return false;
  if (*p && !IsBlank(*p)) return false;
  if (minus && value != 0) return false;
  if (out) *out = value;
  return true;
}
