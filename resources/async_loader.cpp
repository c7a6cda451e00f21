#include "resources/async_loader.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "app/console.h"
#include "app/console_registry.h"
#include "app/files.h"
#include "foundation/memory/recursive_lock.h"
#include "foundation/tasks/semaphore.h"
#include "foundation/text/text_util.h"
#include "foundation/time/clock.h"
#include "foundation/tasks/thread.h"
#include "resources/chunk_dispatcher.h"
#include "resources/loader_services.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"
#include "resources/resource_context.h"

namespace {

constexpr uint32_t kRestrictedGuidFirst = 950000;
constexpr uint32_t kRestrictedGuidLast = 989999;

LoaderServices g_absentServices;
LoaderServices* g_services = &g_absentServices;

LoadRequest g_queue[kLoaderQueueSize] = {};
uint32_t g_loaderQueueCount = 0;
int32_t g_state = kLoaderIdle;  // main thread only
// Polls of 1 ms a fixed-step frame waits for the loader thread at most.
constexpr int kFixedStepLoadWaitPolls = 30000;
uint8_t g_levelDigest[16] = {};

// Loader thread.
bool g_initialised = false;
std::atomic<bool> g_threadRunning{false};
Semaphore g_wake;
Semaphore g_threadLeft;

std::atomic<bool> g_finished{false};
std::atomic<bool> g_cancel{false};
std::atomic<bool> g_processingFile{false};
std::atomic<bool> g_lightingMismatch{false};
bool g_progressBySize = false;

// Progress, shared under the lock.
std::mutex g_progressLock;
float g_overall = 0.0f;
int32_t g_progressSlot = -1;
float g_progressWeight = 0.0f;

// Console variables (main thread).
float g_published = 0.0f;
bool g_readyToContinue = false;

// The loading screen (main thread).
uint32_t g_loadingPage = 0;
bool g_pageOpen = false;
bool g_takesInput = false;
constexpr uint32_t kMaxScreenPages = 64;
uint32_t g_screenPages[kMaxScreenPages];
uint32_t g_screenPageCount = 0;

// The loader's own load: bound on the thread that processes the queue, its
// abort request set by a cancel from the main thread.
ResourceLoadState g_loaderLoad;

RecursiveLock g_tablesLock;

uint64_t DiskSize(const char* path) {
  DiskFile f(path);
  if (!f.Open(kDiskFileRead)) return 0;
  uint64_t size = f.GetSize();
  f.Close();
  return size;
}

bool FileExists(const char* path) {
  DiskFile f(path);
  if (!f.Open(kDiskFileRead)) return false;
  f.Close();
  return true;
}

// Processes the queue in order; on the loader thread, or on the main
// thread when there is none.
void LoadQueued() {
  ResourceLoadState* outer = Resource_CurrentLoad();
  Resource_BindLoad(&g_loaderLoad);
  g_lightingMismatch.store(false);
  uint64_t sizes[kLoaderQueueSize] = {};
  uint64_t sum = 0;
  if (g_progressBySize) {
    for (uint32_t i = 0; i < g_loaderQueueCount; i++) {
      if (g_queue[i].isCustom) continue;
      sizes[i] = DiskSize(g_queue[i].path);
      sum += sizes[i];
    }
  }
  {
    std::lock_guard<std::mutex> g(g_progressLock);
    g_overall = 0.0f;
    g_progressSlot = -1;
    g_progressWeight = 0.0f;
  }
  uint64_t done = 0;
  for (uint32_t i = 0; i < g_loaderQueueCount; i++) {
    if (g_cancel.load()) break;
    LoadRequest& r = g_queue[i];
    bool result = false;
    if (r.isCustom) {
      if (r.custom) r.custom->Load();
      result = true;
    } else {
      int32_t slot = ResFile_Open(r.path, r.digestOut != nullptr);
      if (slot >= 0) {
        if (g_progressBySize) {
          std::lock_guard<std::mutex> g(g_progressLock);
          g_progressSlot = slot;
          // A size sum of 0 (every file empty or unreadable) gives no weight.
          g_progressWeight = sum ? float(double(sizes[i]) / double(sum)) : 0.0f;
        }
        ResFile_SetLoaderSlot(slot);
        ResourceLoad_SetBaseName(&g_loaderLoad, r.path);
        g_loaderLoad.restricted = r.restricted != 0;
        g_processingFile.store(true);
        Resource_EnterDirectLoad();
        result = Resource_ProcessSlot(slot);
        Resource_LeaveDirectLoad();
        g_processingFile.store(false);
        g_loaderLoad.restricted = false;
        ResourceLoad_SetBaseName(&g_loaderLoad, nullptr);
        if (g_progressBySize) {
          std::lock_guard<std::mutex> g(g_progressLock);
          g_progressSlot = -1;
          done += sizes[i];
          g_overall = sum ? float(double(done) / double(sum)) : 0.0f;
        }
        ResFile_SetLoaderSlot(-1);
        ResFile_Close(slot, r.digestOut);
      }
    }
    if (g_cancel.load()) break;
    r.result = result ? 1 : 0;
  }
  Resource_BindLoad(outer);
  g_finished.store(true, std::memory_order_release);
}

void LoaderThread(void*) {
  while (g_threadRunning.load()) {
    Semaphore_Wait(&g_wake);
    if (g_threadRunning.load()) LoadQueued();
  }
  Semaphore_Signal(&g_threadLeft);
}

void UpdateProgress() {
  if (!g_progressBySize) {
    g_published = 0.0f;
    return;
  }
  float value;
  {
    std::lock_guard<std::mutex> g(g_progressLock);
    value = g_overall;
    if (g_progressSlot >= 0) {
      uint32_t size = ResFile_CurrentFileSize();
      if (size > 0) {
        double f = double(ResFile_Tell(g_progressSlot)) / double(size);
        if (f > 1.0) f = 1.0;
        value += g_progressWeight * float(f);
      }
    }
  }
  if (value > 1.0f) value = 1.0f;
  if (!(value >= g_published)) value = g_published;  // never moves back within a load
  g_published = value;
}

void UpdateMenus() {
  LoaderTablesScope tables;
  g_services->UpdateMenus();
}

// Reports what the load could not do (main thread: the console is not
// reached from the loader thread).
void ReportFinished() {
  if (g_cancel.load()) {
    Console_PrintfNarrow("Load: cancelled");
    return;
  }
  for (uint32_t i = 0; i < g_loaderQueueCount; i++) {
    const LoadRequest& r = g_queue[i];
    if (!r.isCustom && !r.result) Console_PrintfNarrow("Load: could not load %s", r.path);
  }
  if (g_lightingMismatch.load())
    Console_PrintfNarrow("Load: the lighting data does not match the level; it loaded without it");
}

bool SetReadyCommand(bool value, bool noArgument, bool help) {
  if (help) {
    Console_Printf(u"Sets the value of the 'ready to continue' variable at the end of the loading process.");
    return true;
  }
  if (noArgument) {
    Console_Printf(u"UserReadyToContinue: %s", g_readyToContinue ? u"TRUE" : u"FALSE");
    return true;
  }
  g_readyToContinue = value;
  return true;
}

void RegisterConsole() {
  ConsoleVariable* v =
      Console_RegisterVariable(u"Load.Progress", kConsoleVarFloat, ConsoleVarDesc_Float(&g_published, 0.0f, 1.0f));
  v->readOnly = 1;
  v = Console_RegisterVariable(u"Load.ReadyToContinue", kConsoleVarBool, ConsoleVarDesc_Bool(&g_readyToContinue));
  v->readOnly = 1;
  if (!Console_FindCommand(u"Load.SetReadyToContinue"))
    Console_RegisterNewCommand(
        u"Load.SetReadyToContinue",
        ConsoleCommand_InitBoolArg(new ConsoleCommand, u"Load.SetReadyToContinue", &SetReadyCommand));
}

bool Loading() { return g_state == kLoaderLoading; }

LoadRequest* Append(const char* path) {
  if (Loading()) {
    Console_PrintfNarrow("Load: cannot queue %s while a load runs", path ? path : "");
    return nullptr;
  }
  if (!path || !path[0]) {
    Console_PrintfNarrow("Load: empty file name refused");
    return nullptr;
  }
  if (std::strlen(path) >= kLoaderPathSize) {
    Console_PrintfNarrow("Load: file name too long, refused");
    return nullptr;
  }
  if (g_loaderQueueCount >= kLoaderQueueSize) {
    Console_PrintfNarrow("Load: queue full, %s dropped", path);
    return nullptr;
  }
  LoadRequest& r = g_queue[g_loaderQueueCount++];
  r = LoadRequest{};
  std::strcpy(r.path, path);
  return &r;
}

}  // namespace

LoadStep::~LoadStep() = default;
void LoadStep::GameDefinedOperationA() {}
void LoadStep::GameDefinedOperationB() {}

void Loader_SetServices(LoaderServices* services) { g_services = services ? services : &g_absentServices; }

LoaderServices* Loader_Services() { return g_services; }

void Loader_Init(bool startThread) {
  if (!g_initialised) {
    Semaphore_Construct(&g_wake, 0);
    Semaphore_Construct(&g_threadLeft, 0);
    g_initialised = true;
  }
  if (startThread && !g_threadRunning.load()) {
    g_threadRunning.store(true);
    Thread_StartNamed("Orvex_AsyncLoader Thread", &LoaderThread, nullptr);
  }
  RegisterConsole();
  Loader_ClearQueue();
}

void Loader_Shutdown() {
  if (!g_initialised) return;
  if (Loading()) Loader_RequestCancel();
  if (g_threadRunning.exchange(false)) {
    Semaphore_Signal(&g_wake);
    Semaphore_Wait(&g_threadLeft);
  }
  g_state = kLoaderIdle;
  Loader_ClearQueue();
  Semaphore_Destroy(&g_wake);
  Semaphore_Destroy(&g_threadLeft);
  g_initialised = false;
  g_cancel.store(false);
  g_loaderLoad.abort.store(false);
}

bool Loader_AddFile(const char* path, uint8_t* digestOut) {
  LoadRequest* r = Append(path);
  if (!r) return false;
  r->digestOut = digestOut;
  return true;
}

bool Loader_AddLevelFile(const char* path) {
  LoadRequest* level = Append(path);
  if (!level) return false;
  level->digestOut = g_levelDigest;
  // The companion: the extension (after the last "." of the last
  // component) replaced by ".ent", or ".ent" appended.
  char ent[kLoaderPathSize + 8];
  std::strcpy(ent, path);
  char* dot = nullptr;
  for (char* p = ent; *p; p++) {
    if (*p == '.') dot = p;
    if (*p == '\\' || *p == '/') dot = nullptr;
  }
  if (dot) *dot = 0;
  std::strcat(ent, ".ent");
  if (std::strlen(ent) < kLoaderPathSize && FileExists(ent)) {
    uint32_t levelIndex = uint32_t(level - g_queue);
    if (Append(ent)) g_queue[levelIndex].restricted = 1;
  }
  return true;
}

bool Loader_AddCustom(LoadStep* step) {
  if (!step) return false;
  if (Loading() || g_loaderQueueCount >= kLoaderQueueSize) {
    Console_PrintfNarrow("Load: custom load step refused (queue full or loading)");
    delete step;
    return false;
  }
  LoadRequest& r = g_queue[g_loaderQueueCount++];
  r = LoadRequest{};
  r.custom = step;
  r.isCustom = 1;
  return true;
}

void Loader_ClearQueue() {
  if (Loading()) return;
  for (uint32_t i = 0; i < g_loaderQueueCount; i++) {
    if (g_queue[i].isCustom) delete g_queue[i].custom;
    g_queue[i] = LoadRequest{};
  }
  g_loaderQueueCount = 0;
  g_state = kLoaderIdle;
  g_published = 0.0f;
  {
    std::lock_guard<std::mutex> g(g_progressLock);
    g_overall = 0.0f;
    g_progressSlot = -1;
    g_progressWeight = 0.0f;
  }
  g_finished.store(false);
  g_cancel.store(false);
}

void Loader_Start(uint32_t contextKey, uint32_t textureGroup) {
  if (Loading()) return;
  // A full context table leaves the load without a current context.
  ResourceContext_Select(contextKey, textureGroup);
  g_published = 0.0f;
  g_cancel.store(false);
  g_finished.store(false);
  g_state = kLoaderLoading;
  if (g_threadRunning.load()) Semaphore_Signal(&g_wake);
}

void Loader_Update() {
  Thread_SleepSeconds(0.01f);
  if (g_takesInput) g_services->UpdateInput();
  switch (g_state) {
    case kLoaderLoading:
      if (g_pageOpen) UpdateMenus();
      if (!g_finished.load(std::memory_order_acquire)) {
        if (!g_threadRunning.load()) {
          LoadQueued();
        } else if (FrameClock_Get().fixedStep > 0.0f) {
          // A fixed-step run is repeatable frame for frame, so the frame
          // that polls a load waits for the loader thread instead of
          // counting frames while it works. The wait is bounded, so a
          // loader that itself waits on this thread only slows the run.
          for (int i = 0; i < kFixedStepLoadWaitPolls && !g_finished.load(std::memory_order_acquire) &&
                          g_threadRunning.load();
               ++i)
            Thread_SleepSeconds(0.001f);
        }
        if (!g_finished.load(std::memory_order_acquire)) {
          UpdateProgress();
          break;
        }
      }
      g_published = 1.0f;
      g_state = kLoaderWaitingForUser;
      ReportFinished();
      break;
    case kLoaderWaitingForUser:
      if (g_pageOpen) UpdateMenus();
      if (!g_readyToContinue) break;
      if (g_pageOpen) {
        g_services->ClosePage(g_loadingPage, false);
        g_state = kLoaderClosingPage;
      } else {
        g_state = kLoaderFinished;
      }
      break;
    case kLoaderClosingPage:
      UpdateMenus();
      if (!g_services->IsPageClosing(g_loadingPage)) g_state = kLoaderFinished;
      break;
    case kLoaderFinished:
      if (g_pageOpen) UpdateMenus();
      break;
    default:
      break;
  }
}

bool Loader_IsIdle() { return g_state == kLoaderIdle || g_state == kLoaderFinished; }

LoaderState Loader_GetState() { return LoaderState(g_state); }

void Loader_RequestCancel() {
  if (!Loading()) return;
  g_cancel.store(true);
  if (g_processingFile.load()) g_loaderLoad.abort.store(true);
}

void Loader_Cancel() {
  Loader_RequestCancel();
  while (Loading()) Loader_Update();
}

bool Loader_OpenLoadingScreen(const char* guiFile, uint32_t pageId, bool takesInput) {
  if (guiFile && guiFile[0]) {
    ResourceContext_Create(kResourceContextLoadingScreen, 0, 5);
    uint32_t before = g_services->PageCount();
    if (!Resource_LoadFile(guiFile)) {
      Console_PrintfNarrow("Load: loading screen %s could not be loaded", guiFile);
      return false;
    }
    uint32_t after = g_services->PageCount();
    for (uint32_t i = before; i < after && g_screenPageCount < kMaxScreenPages; i++)
      g_screenPages[g_screenPageCount++] = g_services->PageIdAt(i);
  }
  if (pageId == 0) return true;
  if (!g_services->PageExists(pageId)) return false;
  if (g_services->OpenPage(pageId)) {
    g_loadingPage = pageId;
    g_pageOpen = true;
    g_takesInput = takesInput;
  }
  return true;
}

void Loader_CloseLoadingPages() {
  if (g_loadingPage) {
    for (uint32_t i = 0; i < g_screenPageCount; i++) {
      g_services->ClosePage(g_screenPages[i], true);
      g_services->UnloadPage(g_screenPages[i]);
    }
    g_screenPageCount = 0;
    g_loadingPage = 0;
    ResourceContext_Release(kResourceContextLoadingScreen);
  }
  g_pageOpen = false;
  g_takesInput = false;
}

void Loader_SetProgressBySize(bool on) { g_progressBySize = on; }

float Loader_Progress() { return g_published; }

bool Loader_ReadyToContinue() { return g_readyToContinue; }

void Loader_SetReadyToContinue(bool ready) { g_readyToContinue = ready; }

uint32_t Loader_QueueCount() { return g_loaderQueueCount; }

const LoadRequest* Loader_Request(uint32_t index) { return index < g_loaderQueueCount ? &g_queue[index] : nullptr; }

const uint8_t* Loader_LevelDigest() { return g_levelDigest; }

const char* Loader_CurrentBaseName() {
  const ResourceLoadState* load = Resource_CurrentLoad();
  return load->haveBaseName ? load->baseName : nullptr;
}

void Loader_SetLightingMismatch() { g_lightingMismatch.store(true); }

bool Loader_LightingMismatch() { return g_lightingMismatch.load(); }

bool EntityRestrictedLoad_AllowsGuid(uint32_t guid) {
  if (!Resource_RestrictedLoad()) return true;
  return guid >= kRestrictedGuidFirst && guid <= kRestrictedGuidLast;
}

void Loader_LockTables() { RecursiveLock_Lock(&g_tablesLock); }

void Loader_UnlockTables() { RecursiveLock_Unlock(&g_tablesLock); }
