#include "platform/store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys.h"

namespace PlatStore {
namespace {

// One queued result.
struct Result {
  uint32_t type = 0;
  uint32_t kind = 0;  // which callback of the listener type
  uint64_t due = 0;   // the ProcessData call that delivers it
  uint64_t user = 0;
  int64_t value = 0;
  std::string text;
};

enum : uint32_t { kKindSuccess, kKindFailure, kKindLost };

struct World {
  // Settings.
  bool settingsRead = false;
  bool haveSettings = false;
  std::string clientId, clientSecret;
  std::string persona;
  uint64_t userId = 1000;
  uint32_t signInOutcome = kPlatStoreSignInOk;
  uint32_t delay = 0;
  int32_t natType = -1;  // -1: no detection reported
  bool hasApps = false;
  std::string language;
  // Running state.
  bool up = false;
  std::thread::id owner;
  bool signedIn = false;
  bool loggedOn = true;
  uint32_t nullGetters = 0;
  uint64_t processed = 0;
  uint32_t processDataCount = 0;
  uint32_t legacyError = 0;
  Error error;
  bool errorSet = false;
  std::vector<Listener*> listeners[kListenerTypeCount];
  std::vector<Result> queue;
  std::vector<std::pair<uint64_t, std::string>> friends;
  std::map<std::string, int32_t> stats;
  std::map<std::string, bool> achievements;
  bool statsRetrieved = false;
};
World g_world;

void CopyCut(const std::string& text, char* out, uint32_t size) {
  if (!out || size == 0) return;
  size_t n = text.size();
  if (n > size - 1) {
    n = size - 1;
    // Back off to the start of a character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void ReadSettings() {
  if (g_world.settingsRead) return;
  g_world.settingsRead = true;
  const char* path = PlatSys_GetEnv("QUILLFEN_STORE_SETTINGS");
  if (!path || !path[0]) return;
  FILE* f = std::fopen(path, "rb");
  if (!f) return;
  g_world.haveSettings = true;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    const size_t eq = s.find('=');
    if (s.empty() || s[0] == '#' || eq == std::string::npos) continue;
    const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
    if (key == "client_id") g_world.clientId = value;
    else if (key == "client_secret") g_world.clientSecret = value;
    else if (key == "persona") g_world.persona = value;
    else if (key == "user_id") g_world.userId = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "sign_in") g_world.signInOutcome = value == "fail" ? kPlatStoreSignInFail : value == "never" ? kPlatStoreSignInNever : kPlatStoreSignInOk;
    else if (key == "delay") g_world.delay = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "nat") g_world.natType = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    else if (key == "language") { g_world.hasApps = true; g_world.language = value; }
  }
  std::fclose(f);
  if (const char* inst = PlatSys_GetEnv("QUILLFEN_INSTANCE")) {
    if (inst[0]) {
      g_world.persona += std::string("-") + inst;
      g_world.userId += std::strtoull(inst, nullptr, 10);
    }
  }
}

// Every call begins here: false (and the error set) before Init or off
// the initialising thread.
bool Enter() {
  g_world.errorSet = false;
  if (!g_world.up) {
    g_world.error = Error{1, "the store platform is not initialised"};
    g_world.errorSet = true;
    return false;
  }
  if (std::this_thread::get_id() != g_world.owner) {
    g_world.error = Error{2, "store call from another thread"};
    g_world.errorSet = true;
    return false;
  }
  return true;
}

void Fail(uint32_t code, const char* text) {
  g_world.error = Error{code, text};
  g_world.errorSet = true;
}

void Queue(uint32_t type, uint32_t kind, uint64_t user = 0, int64_t value = 0, const char* text = nullptr) {
  if (g_world.delay == kPlatStoreNever) return;
  Result r;
  r.type = type;
  r.kind = kind;
  r.due = g_world.processed + 1 + g_world.delay;
  r.user = user;
  r.value = value;
  if (text) r.text = text;
  g_world.queue.push_back(r);
}

bool Registered(uint32_t type, Listener* l) {
  for (Listener* x : g_world.listeners[type])
    if (x == l) return true;
  return false;
}

void Deliver(const Result& r, Listener* l) {
  switch (r.type) {
    case kListenerAuth: {
      auto* a = static_cast<AuthListener*>(l);
      if (r.kind == kKindSuccess) a->OnAuthSuccess();
      else if (r.kind == kKindFailure) a->OnAuthFailure(static_cast<uint32_t>(r.value));
      else a->OnAuthLost();
      break;
    }
    case kListenerPersonaData: static_cast<PersonaDataListener*>(l)->OnPersonaDataChanged(r.user, 0); break;
    case kListenerJoinRequested:
      static_cast<JoinRequestedListener*>(l)->OnGameJoinRequested(r.user, r.text.c_str());
      break;
    case kListenerNatType:
      if (r.kind == kKindSuccess) static_cast<NatTypeListener*>(l)->OnNatTypeDetectionSuccess(static_cast<int32_t>(r.value));
      else static_cast<NatTypeListener*>(l)->OnNatTypeDetectionFailure();
      break;
    case kListenerStatsRetrieved:
      if (r.kind == kKindSuccess) static_cast<StatsRetrievedListener*>(l)->OnStatsRetrieveSuccess(r.user);
      else static_cast<StatsRetrievedListener*>(l)->OnStatsRetrieveFailure(r.user, static_cast<uint32_t>(r.value));
      break;
    case kListenerStatsStored:
      if (r.kind == kKindSuccess) static_cast<StatsStoredListener*>(l)->OnStatsStoreSuccess();
      else static_cast<StatsStoredListener*>(l)->OnStatsStoreFailure(static_cast<uint32_t>(r.value));
      break;
    case kListenerFriendList:
      if (r.kind == kKindSuccess) static_cast<FriendListListener*>(l)->OnFriendListRetrieveSuccess();
      else static_cast<FriendListListener*>(l)->OnFriendListRetrieveFailure(static_cast<uint32_t>(r.value));
      break;
    default: break;
  }
}

// The world's own change that a result stands for, made when it arrives.
void Apply(const Result& r) {
  if (r.type == kListenerAuth) g_world.signedIn = r.kind == kKindSuccess;
  if (r.type == kListenerStatsRetrieved && r.kind == kKindSuccess) g_world.statsRetrieved = true;
}

class Registrar final : public IListenerRegistrar {
 public:
  void Register(uint32_t type, Listener* listener) override {
    if (!Enter()) return;
    if (type >= kListenerTypeCount || !listener) return Fail(3, "bad listener");
    if (!Registered(type, listener)) g_world.listeners[type].push_back(listener);
  }
  void Unregister(uint32_t type, Listener* listener) override {
    if (!Enter()) return;
    if (type >= kListenerTypeCount) return Fail(3, "bad listener");
    auto& v = g_world.listeners[type];
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == listener) {
        v.erase(v.begin() + static_cast<long>(i));
        break;
      }
  }
};

class UserImpl final : public IUser {
 public:
  bool SignedIn() override { return Enter() && g_world.signedIn; }
  uint64_t GetUserId() override { return Enter() && g_world.signedIn ? g_world.userId : 0; }
  void SignInClient(bool requireOnline) override {
    if (!Enter()) return;
    if (requireOnline && !g_world.loggedOn) {
      Queue(kListenerAuth, kKindFailure, 0, 1);
      return;
    }
    if (g_world.signInOutcome == kPlatStoreSignInOk) Queue(kListenerAuth, kKindSuccess);
    else if (g_world.signInOutcome == kPlatStoreSignInFail) Queue(kListenerAuth, kKindFailure, 0, 2);
  }
  bool IsLoggedOn() override { return Enter() && g_world.signedIn && g_world.loggedOn; }
};

class FriendsImpl final : public IFriends {
 public:
  void GetPersonaName(char* out, uint32_t size) override {
    if (out && size) out[0] = 0;
    if (!Enter()) return;
    CopyCut(g_world.persona, out, size);
  }
  void GetFriendPersonaName(uint64_t userId, char* out, uint32_t size) override {
    if (out && size) out[0] = 0;
    if (!Enter()) return;
    if (userId == g_world.userId) return CopyCut(g_world.persona, out, size);
    for (auto& f : g_world.friends)
      if (f.first == userId) return CopyCut(f.second, out, size);
  }
  void RequestUserInformation(uint64_t userId) override {
    if (Enter()) Queue(kListenerPersonaData, kKindSuccess, userId);
  }
  void RequestFriendList() override {
    if (Enter()) Queue(kListenerFriendList, kKindSuccess);
  }
  uint32_t GetFriendCount() override { return Enter() ? static_cast<uint32_t>(g_world.friends.size()) : 0; }
  uint64_t GetFriendByIndex(uint32_t index) override {
    if (!Enter() || index >= g_world.friends.size()) return 0;
    return g_world.friends[index].first;
  }
  bool SetRichPresence(const char* key, const char* value) override {
    if (!Enter()) return false;
    if (!key || !value) {
      Fail(3, "bad rich presence");
      return false;
    }
    return true;
  }
  void ShowOverlayInviteDialog(const char* connectionString) override {
    if (Enter() && !connectionString) Fail(3, "bad connection string");
  }
};

class StatsImpl final : public IStats {
 public:
  void RequestUserStatsAndAchievements(uint64_t userId) override {
    if (!Enter()) return;
    if (!g_world.signedIn) {
      Queue(kListenerStatsRetrieved, kKindFailure, userId, 1);
      return;
    }
    Queue(kListenerStatsRetrieved, kKindSuccess, userId);
  }
  void StoreStatsAndAchievements() override {
    if (!Enter()) return;
    if (!g_world.statsRetrieved) return Fail(4, "statistics not retrieved");
    Queue(kListenerStatsStored, kKindSuccess);
  }
  void ResetStatsAndAchievements() override {
    if (!Enter()) return;
    g_world.stats.clear();
    g_world.achievements.clear();
  }
  int32_t GetStatInt(const char* name) override {
    if (!Enter() || !name) return 0;
    auto it = g_world.stats.find(name);
    return it == g_world.stats.end() ? 0 : it->second;
  }
  void SetStatInt(const char* name, int32_t value) override {
    if (Enter() && name) g_world.stats[name] = value;
  }
  void SetAchievement(const char* name) override {
    if (Enter() && name) g_world.achievements[name] = true;
  }
  bool GetAchievement(const char* name) override {
    if (!Enter() || !name) return false;
    auto it = g_world.achievements.find(name);
    return it != g_world.achievements.end() && it->second;
  }
};

class AppsImpl final : public IApps {
 public:
  const char* GetCurrentGameLanguage() override { return Enter() ? g_world.language.c_str() : nullptr; }
};

Registrar g_registrar;
UserImpl g_user;
FriendsImpl g_friends;
StatsImpl g_stats;
AppsImpl g_apps;

bool GetterOpen(uint32_t bit) { return Enter() && (g_world.nullGetters & (1u << bit)) == 0; }

void ClearRunning() {
  g_world.up = false;
  g_world.signedIn = false;
  g_world.statsRetrieved = false;
  g_world.queue.clear();
  for (auto& v : g_world.listeners) v.clear();
}

}  // namespace

void Init(const InitOptions& options) {
  g_world.errorSet = false;
  ReadSettings();
  if (g_world.up) return;
  if (!g_world.haveSettings) return Fail(10, "the store client is not running");
  if (!options.clientId || !options.clientSecret || g_world.clientId.empty() ||
      g_world.clientId != options.clientId || g_world.clientSecret != options.clientSecret)
    return Fail(11, "the application's credentials were refused");
  g_world.up = true;
  g_world.owner = std::this_thread::get_id();
  if (g_world.natType >= 0) Queue(kListenerNatType, kKindSuccess, 0, g_world.natType);
}

void Shutdown() {
  if (!Enter()) return;
  ClearRunning();
}

void ProcessData() {
  if (!Enter()) return;
  g_world.processed++;
  // Only what was due before this call started; results queued by the
  // callbacks wait for a later call.
  std::vector<Result> due;
  std::vector<Result> later;
  for (auto& r : g_world.queue) (r.due <= g_world.processed ? due : later).push_back(r);
  g_world.queue.swap(later);
  for (const Result& r : due) {
    Apply(r);
    const std::vector<Listener*> snapshot = g_world.listeners[r.type];
    for (Listener* l : snapshot) {
      if (!g_world.up) return;  // a callback shut the platform down
      if (Registered(r.type, l)) Deliver(r, l);
    }
  }
}

const Error* GetError() { return g_world.errorSet ? &g_world.error : nullptr; }

IListenerRegistrar* ListenerRegistrar() { return GetterOpen(0) ? &g_registrar : nullptr; }
IUser* User() { return GetterOpen(1) ? &g_user : nullptr; }
IFriends* Friends() { return GetterOpen(2) ? &g_friends : nullptr; }
IStats* Stats() { return GetterOpen(3) ? &g_stats : nullptr; }
IApps* Apps() { return GetterOpen(4) && g_world.hasApps ? &g_apps : nullptr; }

}  // namespace PlatStore

using PlatStore::g_world;

bool PlatStore_IsUp() { return g_world.up; }
void PlatStore_ProcessData() {
  if (!g_world.up) return;
  g_world.processDataCount++;
  PlatStore::ProcessData();
}
uint32_t PlatStore_GetError() {
  uint32_t e = g_world.legacyError;
  g_world.legacyError = 0;
  return e;
}
bool PlatStore_SignedIn() { return g_world.up && g_world.signedIn; }
bool PlatStore_PersonaName(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (!PlatStore_SignedIn()) return false;
  PlatStore::CopyCut(g_world.persona, out, size);
  return true;
}
const char* PlatStore_CurrentGameLanguage() {
  return g_world.up && g_world.hasApps ? g_world.language.c_str() : nullptr;
}
bool PlatStore_ReadCredentials(char* clientId, uint32_t idSize, char* clientSecret, uint32_t secretSize) {
  if (clientId && idSize) clientId[0] = 0;
  if (clientSecret && secretSize) clientSecret[0] = 0;
  PlatStore::ReadSettings();
  if (!g_world.haveSettings || !clientId || !clientSecret) return false;
  if (g_world.clientId.size() >= idSize || g_world.clientSecret.size() >= secretSize) return false;
  std::memcpy(clientId, g_world.clientId.c_str(), g_world.clientId.size() + 1);
  std::memcpy(clientSecret, g_world.clientSecret.c_str(), g_world.clientSecret.size() + 1);
  return true;
}

void PlatStore_SetUp(bool up) {
  if (up && !g_world.up) {
    g_world.up = true;
    g_world.owner = std::this_thread::get_id();
  } else if (!up) {
    PlatStore::ClearRunning();
  }
}
void PlatStore_SetSignedIn(bool signedIn, const char* personaName) {
  g_world.signedIn = signedIn;
  g_world.persona = personaName ? personaName : "";
}
void PlatStore_SetGameLanguage(const char* language) {
  g_world.hasApps = language != nullptr;
  g_world.language = language ? language : "";
}
void PlatStore_SetError(uint32_t code) { g_world.legacyError = code; }
uint32_t PlatStore_ProcessDataCount() { return g_world.processDataCount; }
void PlatStore_SetSignInOutcome(uint32_t outcome) { g_world.signInOutcome = outcome; }
void PlatStore_SetResultDelay(uint32_t calls) { g_world.delay = calls; }
void PlatStore_InjectAuthLost() { PlatStore::Queue(PlatStore::kListenerAuth, PlatStore::kKindLost); }
void PlatStore_InjectJoinRequest(uint64_t fromUser, const char* connectionString) {
  PlatStore::Queue(PlatStore::kListenerJoinRequested, PlatStore::kKindSuccess, fromUser, 0,
                   connectionString ? connectionString : "");
}
void PlatStore_InjectNatType(int32_t natType) {
  PlatStore::Queue(PlatStore::kListenerNatType, PlatStore::kKindSuccess, 0, natType);
}
void PlatStore_SetNullGetters(uint32_t mask) { g_world.nullGetters = mask; }
void PlatStore_SetLoggedOn(bool loggedOn) { g_world.loggedOn = loggedOn; }
void PlatStore_AddFriend(uint64_t userId, const char* personaName) {
  g_world.friends.emplace_back(userId, personaName ? personaName : "");
}
void PlatStore_SetWorld(const char* clientId, const char* clientSecret, const char* personaName, uint64_t userId) {
  g_world.settingsRead = true;
  g_world.haveSettings = clientId != nullptr;
  g_world.clientId = clientId ? clientId : "";
  g_world.clientSecret = clientSecret ? clientSecret : "";
  g_world.persona = personaName ? personaName : "";
  g_world.userId = userId;
}
void PlatStore_ResetAll() { g_world = PlatStore::World(); }
