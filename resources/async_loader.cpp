/*
 * Runs a queue of files and custom steps as one load, with all its state in g_loader. Loader_Start
 * freezes the queue and wakes the loader thread, which works through it in LoadQueued; without a
 * thread, Loader_Update does that work itself. Loader_Update drives the state on the main thread:
 * loading, waiting for the user, closing the page if one is open, finished. The atomic `finished`
 * hands the results back, and the progress fields pass under their own lock. Requests must be
 * queued before the start, and Loader_Update must be called repeatedly for the state to move on.
 */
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
#include "resources/services/audio_service.h"
#include "resources/services/audio_sound_data.h"

namespace {

constexpr uint32_t kRestrictedGuidFirst = 950000;
constexpr uint32_t kRestrictedGuidLast = 989999;

// Polls of 1 ms a fixed-step frame waits for the loader thread at most.
constexpr int kFixedStepLoadWaitPolls = 30000;
constexpr uint32_t kMaxScreenPages = 64;
constexpr uint32_t kMaxFinishSteps = 8;

// The module's whole state. Loader_Reset returns it to what it is at
// start-up (the installed services stay: they belong to the seam).
struct AsyncLoaderState {
  LoaderServices absentServices;
  LoaderServices* services = &absentServices;

  // The queue has no lock. The main thread changes it only while the state is not loading, and
  // during a load LoadQueued alone writes to it (the results), so a new function that edits
  // entries must refuse while Loading() is true.
  LoadRequest queue[kLoaderQueueSize] = {};
  uint32_t queueCount = 0;
  int32_t state = kLoaderIdle;  // main thread only
  uint8_t levelDigest[16] = {};

  // Loader thread.
  bool initialised = false;
  // Tells the thread to keep going and also tells the main thread who processes the queue: while
  // it is false, Loader_Update runs LoadQueued itself.
  std::atomic<bool> threadRunning{false};
  Semaphore wake;
  Semaphore threadLeft;

  // Stored with release order as the last act of LoadQueued and read with acquire order in
  // Loader_Update, so once it is seen true the request results are visible to the main thread
  // without a lock.
  std::atomic<bool> finished{false};
  std::atomic<bool> cancel{false};
  std::atomic<bool> processingFile{false};
  std::atomic<bool> lightingMismatch{false};
  bool progressBySize = false;

  // Progress, shared under the lock.
  std::mutex progressLock;
  // The share of the total size taken by completed files, 0 to 1. The file being read adds up to
  // progressWeight on top; a progressSlot of -1 means no file is being measured.
  float overall = 0.0f;
  int32_t progressSlot = -1;
  float progressWeight = 0.0f;

  // Console variables (main thread).
  float published = 0.0f;
  bool readyToContinue = false;

  // The loading screen (main thread).
  uint32_t loadingPage = 0;
  bool pageOpen = false;
  bool takesInput = false;
  uint32_t screenPages[kMaxScreenPages];
  uint32_t screenPageCount = 0;

  // The loader's own load: bound on the thread that processes the queue, its
  // abort request set by a cancel from the main thread.
  ResourceLoadState load;

  RecursiveLock tablesLock;

  // The frame clock as it stood when the load started: what the loader
  // thread reads while the main thread's frames advance the live one.
  FrameClock clockAtStart = {};

  // Main-thread installs of what the chunk handlers left aside; installed
  // at start-up (the seam's, like the services).
  void (*finishSteps[kMaxFinishSteps])() = {};
  uint32_t finishStepCount = 0;
};

AsyncLoaderState g_loader;

// An unreadable file counts as 0 bytes: it gets no share of the progress, and the load still tries
// it later.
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
  // The thread's previous load is put back at the end. This matters when the queue runs on the
  // main thread, which may have a load of its own bound.
  ResourceLoadState* outer = Resource_CurrentLoad();
  Resource_BindLoad(&g_loader.load);
  g_loader.lightingMismatch.store(false);
  // Sizes are gathered before the first file is read because a file's weight needs the total.
  // Files of 300 and 100 bytes weigh 0.75 and 0.25. Custom steps keep size 0 and do not move the
  // progress.
  uint64_t sizes[kLoaderQueueSize] = {};
  uint64_t sum = 0;
  if (g_loader.progressBySize) {
    for (uint32_t i = 0; i < g_loader.queueCount; i++) {
      if (g_loader.queue[i].isCustom) continue;
      sizes[i] = DiskSize(g_loader.queue[i].path);
      sum += sizes[i];
    }
  }
  {
    std::lock_guard<std::mutex> g(g_loader.progressLock);
    g_loader.overall = 0.0f;
    g_loader.progressSlot = -1;
    g_loader.progressWeight = 0.0f;
  }
  uint64_t done = 0;
  for (uint32_t i = 0; i < g_loader.queueCount; i++) {
    if (g_loader.cancel.load()) break;
    LoadRequest& r = g_loader.queue[i];
    bool result = false;
    if (r.isCustom) {
      if (r.custom) r.custom->Load();
      result = true;
    } else {
      int32_t slot = ResFile_Open(r.path, r.digestOut != nullptr);
      if (slot >= 0) {
        if (g_loader.progressBySize) {
          std::lock_guard<std::mutex> g(g_loader.progressLock);
          g_loader.progressSlot = slot;
          // A size sum of 0 (every file empty or unreadable) gives no weight.
          g_loader.progressWeight = sum ? float(double(sizes[i]) / double(sum)) : 0.0f;
        }
        ResFile_SetLoaderSlot(slot);
        ResourceLoad_SetBaseName(&g_loader.load, r.path);
        // Holds for this one file and is cleared after it, so the ".ent" file queued behind a
        // restricted level is loaded without the restriction.
        g_loader.load.restricted = r.restricted != 0;
        // Raised just around the processing of a file, so that Loader_RequestCancel knows when
        // there is a file to abort.
        g_loader.processingFile.store(true);
        Resource_EnterDirectLoad();
        result = Resource_ProcessSlot(slot);
        Resource_LeaveDirectLoad();
        g_loader.processingFile.store(false);
        g_loader.load.restricted = false;
        ResourceLoad_SetBaseName(&g_loader.load, nullptr);
        if (g_loader.progressBySize) {
          // The slot is withdrawn and the file's full share added under one lock, so
          // UpdateProgress never counts the file twice or misses it. It must also happen before
          // ResFile_Close, since UpdateProgress calls ResFile_Tell on the published slot.
          std::lock_guard<std::mutex> g(g_loader.progressLock);
          g_loader.progressSlot = -1;
          done += sizes[i];
          g_loader.overall = sum ? float(double(done) / double(sum)) : 0.0f;
        }
        ResFile_SetLoaderSlot(-1);
        ResFile_Close(slot, r.digestOut);
      }
    }
    // Checked again before the result is stored: an entry during which a cancel arrived keeps the
    // 0 it was queued with, even if it ran to its end.
    if (g_loader.cancel.load()) break;
    r.result = result ? 1 : 0;
  }
  Resource_BindLoad(outer);
  g_loader.finished.store(true, std::memory_order_release);
}

// Set by LoaderThread for itself only. When the queue runs on the main thread it stays false,
// which lets chunk handlers install their data at once.
thread_local bool t_onLoaderThread = false;

// One signal of `wake` stands for one load, or for the request to leave; the second look at
// threadRunning tells them apart. The clock is attached once by address, and Loader_Start
// refreshes that copy before each signal.
void LoaderThread(void*) {
  t_onLoaderThread = true;
  FrameClock_ReadFrom(&g_loader.clockAtStart);
  while (g_loader.threadRunning.load()) {
    Semaphore_Wait(&g_loader.wake);
    if (g_loader.threadRunning.load()) LoadQueued();
  }
  Semaphore_Signal(&g_loader.threadLeft);
}

// Adds the part of the current file already read to the completed share. With files of 300 and 100
// bytes and the second one half read, the value is 0.75 + 0.25 * 0.5 = 0.875.
void UpdateProgress() {
  if (!g_loader.progressBySize) {
    g_loader.published = 0.0f;
    return;
  }
  float value;
  {
    std::lock_guard<std::mutex> g(g_loader.progressLock);
    value = g_loader.overall;
    if (g_loader.progressSlot >= 0) {
      uint32_t size = ResFile_CurrentFileSize();
      if (size > 0) {
        double f = double(ResFile_Tell(g_loader.progressSlot)) / double(size);
        if (f > 1.0) f = 1.0;
        value += g_loader.progressWeight * float(f);
      }
    }
  }
  if (value > 1.0f) value = 1.0f;
  // The negated comparison also keeps the old value if the new one is not a number.
  if (!(value >= g_loader.published)) value = g_loader.published;  // never moves back within a load
  g_loader.published = value;
}

void UpdateMenus() {
  LoaderTablesScope tables;
  g_loader.services->UpdateMenus();
}

// Reports what the load could not do (main thread: the console is not
// reached from the loader thread).
void ReportFinished() {
  // A cancelled load returns early because entries that were never reached also hold result 0 and
  // would be listed as failures.
  if (g_loader.cancel.load()) {
    Console_PrintfNarrow("Load: cancelled");
    return;
  }
  for (uint32_t i = 0; i < g_loader.queueCount; i++) {
    const LoadRequest& r = g_loader.queue[i];
    if (!r.isCustom && !r.result) Console_PrintfNarrow("Load: could not load %s", r.path);
  }
  if (g_loader.lightingMismatch.load())
    Console_PrintfNarrow("Load: the lighting data does not match the level; it loaded without it");
}

// The console's way to change the flag, as the variable itself is registered read-only. Without an
// argument it prints the current value and changes nothing.
bool SetReadyCommand(bool value, bool noArgument, bool help) {
  if (help) {
    Console_Printf(u"Sets the value of the 'ready to continue' variable at the end of the loading process.");
    return true;
  }
  if (noArgument) {
    Console_Printf(u"UserReadyToContinue: %s", g_loader.readyToContinue ? u"TRUE" : u"FALSE");
    return true;
  }
  g_loader.readyToContinue = value;
  return true;
}

void RegisterConsole() {
  ConsoleVariable* v =
      Console_RegisterVariable(u"Load.Progress", kConsoleVarFloat, ConsoleVarDesc_Float(&g_loader.published, 0.0f, 1.0f));
  v->readOnly = 1;
  v = Console_RegisterVariable(u"Load.ReadyToContinue", kConsoleVarBool, ConsoleVarDesc_Bool(&g_loader.readyToContinue));
  v->readOnly = 1;
  // Loader_Shutdown leaves the command registered, so a later Loader_Init must not create a second
  // one.
  if (!Console_FindCommand(u"Load.SetReadyToContinue"))
    Console_RegisterNewCommand(
        u"Load.SetReadyToContinue",
        ConsoleCommand_InitBoolArg(new ConsoleCommand, u"Load.SetReadyToContinue", &SetReadyCommand));
}

bool Loading() { return g_loader.state == kLoaderLoading; }

// The common checks for file requests. A path may have at most 255 characters, because the
// terminator needs the last byte of the 256. The returned pointer leads into the fixed queue array
// and stays valid when more entries are appended.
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
  if (g_loader.queueCount >= kLoaderQueueSize) {
    Console_PrintfNarrow("Load: queue full, %s dropped", path);
    return nullptr;
  }
  LoadRequest& r = g_loader.queue[g_loader.queueCount++];
  r = LoadRequest{};
  std::strcpy(r.path, path);
  return &r;
}

}  // namespace

LoadStep::~LoadStep() = default;
void LoadStep::GameDefinedOperationA() {}
void LoadStep::GameDefinedOperationB() {}

// Null selects the built-in default object, so the pointer is never null and callers use it
// unchecked.
void LoaderServices_Install(LoaderServices* services) {
  g_loader.services = services ? services : &g_loader.absentServices;
}

LoaderServices* LoaderServices_Get() { return g_loader.services; }

void Loader_Init(bool startThread) {
  if (!g_loader.initialised) {
    Semaphore_Construct(&g_loader.wake, 0);
    Semaphore_Construct(&g_loader.threadLeft, 0);
    g_loader.initialised = true;
  }
  if (startThread && !g_loader.threadRunning.load()) {
    // Must be set before the thread starts: LoaderThread tests it first and would leave at once if
    // it were still false.
    g_loader.threadRunning.store(true);
    Thread_StartNamed("Orvex_AsyncLoader Thread", &LoaderThread, nullptr);
  }
  RegisterConsole();
  Loader_ClearQueue();
}

// The order matters. The cancel shortens a running load, the cleared threadRunning ends the
// thread's loop, and the signal wakes it if it sleeps. After threadLeft arrives nothing else uses
// the queue or the semaphores, so they can be cleared and destroyed.
void Loader_Shutdown() {
  if (!g_loader.initialised) return;
  if (Loading()) Loader_RequestCancel();
  if (g_loader.threadRunning.exchange(false)) {
    Semaphore_Signal(&g_loader.wake);
    Semaphore_Wait(&g_loader.threadLeft);
  }
  // Set before Loader_ClearQueue, which does nothing while the state is loading.
  g_loader.state = kLoaderIdle;
  Console_PinThreadLines(false);
  Loader_ClearQueue();
  Semaphore_Destroy(&g_loader.wake);
  Semaphore_Destroy(&g_loader.threadLeft);
  g_loader.initialised = false;
  g_loader.cancel.store(false);
  g_loader.load.abort.store(false);
}

void Loader_Reset() {
  Loader_Shutdown();
  g_loader.state = kLoaderIdle;
  std::memset(g_loader.levelDigest, 0, sizeof g_loader.levelDigest);
  g_loader.finished.store(false);
  g_loader.processingFile.store(false);
  g_loader.lightingMismatch.store(false);
  g_loader.progressBySize = false;
  {
    std::lock_guard<std::mutex> g(g_loader.progressLock);
    g_loader.overall = 0.0f;
    g_loader.progressSlot = -1;
    g_loader.progressWeight = 0.0f;
  }
  g_loader.published = 0.0f;
  g_loader.readyToContinue = false;
  g_loader.loadingPage = 0;
  g_loader.pageOpen = false;
  g_loader.takesInput = false;
  g_loader.screenPageCount = 0;
}

// The digest pointer is kept in the queue and handed to ResFile_Close when the file is done, so
// the buffer must outlive the load.
bool Loader_AddFile(const char* path, uint8_t* digestOut) {
  LoadRequest* r = Append(path);
  if (!r) return false;
  r->digestOut = digestOut;
  return true;
}

bool Loader_AddLevelFile(const char* path) {
  LoadRequest* level = Append(path);
  if (!level) return false;
  level->digestOut = g_loader.levelDigest;
  // The companion: the extension (after the last "." of the last
  // component) replaced by ".ent", or ".ent" appended.
  char ent[kLoaderPathSize + 8];
  std::strcpy(ent, path);
  char* dot = nullptr;
  for (char* p = ent; *p; p++) {
    if (*p == '.') dot = p;
    // A dot in a folder name is not an extension: "Envs.v2\\Farm" becomes "Envs.v2\\Farm.ent",
    // while "Envs\\Farm.pc" becomes "Envs\\Farm.ent".
    if (*p == '\\' || *p == '/') dot = nullptr;
  }
  if (dot) *dot = 0;
  std::strcat(ent, ".ent");
  if (std::strlen(ent) < kLoaderPathSize && FileExists(ent)) {
    uint32_t levelIndex = uint32_t(level - g_loader.queue);
    // The level is restricted only if its companion really got into the queue. If the companion is
    // absent, its name is too long or the queue is full, the level stays queued unrestricted and
    // the call still succeeds.
    if (Append(ent)) g_loader.queue[levelIndex].restricted = 1;
  }
  return true;
}

bool Loader_AddCustom(LoadStep* step) {
  if (!step) return false;
  if (Loading() || g_loader.queueCount >= kLoaderQueueSize) {
    Console_PrintfNarrow("Load: custom load step refused (queue full or loading)");
    delete step;
    return false;
  }
  LoadRequest& r = g_loader.queue[g_loader.queueCount++];
  r = LoadRequest{};
  r.custom = step;
  r.isCustom = 1;
  return true;
}

void Loader_ClearQueue() {
  if (Loading()) return;
  for (uint32_t i = 0; i < g_loader.queueCount; i++) {
    if (g_loader.queue[i].isCustom) delete g_loader.queue[i].custom;
    g_loader.queue[i] = LoadRequest{};
  }
  g_loader.queueCount = 0;
  g_loader.state = kLoaderIdle;
  g_loader.published = 0.0f;
  {
    std::lock_guard<std::mutex> g(g_loader.progressLock);
    g_loader.overall = 0.0f;
    g_loader.progressSlot = -1;
    g_loader.progressWeight = 0.0f;
  }
  g_loader.finished.store(false);
  g_loader.cancel.store(false);
}

// The flags and the clock copy are set before the signal, because the loader thread may begin as
// soon as it is woken. Without a thread nothing runs here; the next Loader_Update does the load.
void Loader_Start(uint32_t contextKey, uint32_t textureGroup) {
  if (Loading()) return;
  // A full context table leaves the load without a current context.
  ResourceContext_Select(contextKey, textureGroup);
  g_loader.published = 0.0f;
  g_loader.cancel.store(false);
  g_loader.finished.store(false);
  g_loader.state = kLoaderLoading;
  FrameClock_Copy(&g_loader.clockAtStart);
  // Until the frame that sees the load finished, what the loader thread
  // prints waits (in a fixed-step run) for that frame's wait to end.
  if (g_loader.threadRunning.load()) Console_PinThreadLines(true);
  if (g_loader.threadRunning.load()) Semaphore_Signal(&g_loader.wake);
}

void Loader_Update() {
  // Keeps loops that call this function until a state is reached, such as the one in
  // Loader_Cancel, from spinning.
  Thread_SleepSeconds(0.01f);
  if (g_loader.takesInput) g_loader.services->UpdateInput();
  switch (g_loader.state) {
    case kLoaderLoading:
      if (g_loader.pageOpen) UpdateMenus();
      if (!g_loader.finished.load(std::memory_order_acquire)) {
        if (!g_loader.threadRunning.load()) {
          // Processes the whole queue within this call and sets `finished`, so the check below
          // falls through and the load is completed in the same update.
          LoadQueued();
        } else if (FrameClock_Get().fixedStep > 0.0f) {
          // A fixed-step run is repeatable frame for frame, so the frame
          // that polls a load waits for the loader thread instead of
          // counting frames while it works. The wait is bounded, so a
          // loader that itself waits on this thread only slows the run.
          for (int i = 0; i < kFixedStepLoadWaitPolls && !g_loader.finished.load(std::memory_order_acquire) &&
                          g_loader.threadRunning.load();
               ++i)
            Thread_SleepSeconds(0.001f);
          // The loader's lines of this wait follow the lines the frame
          // printed before it, wherever the thread was when they were made.
          if (g_loader.finished.load(std::memory_order_acquire)) Console_PinThreadLines(false);
        }
        if (!g_loader.finished.load(std::memory_order_acquire)) {
          UpdateProgress();
          break;
        }
      }
      g_loader.published = 1.0f;
      // Cancelled loads come through here too, so the installs below also run for what was read
      // before the cancel. The state changes first, hence Loader_ThreadLoading already answers
      // false inside the finish steps.
      g_loader.state = kLoaderWaitingForUser;
      // What the chunks left for the main thread is built in before anyone
      // uses the loaded level.
      AudioSoundData_Get()->InstallLoaded();
      for (uint32_t i = 0; i < g_loader.finishStepCount; ++i) g_loader.finishSteps[i]();
      Console_PinThreadLines(false);
      ReportFinished();
      break;
    case kLoaderWaitingForUser:
      if (g_loader.pageOpen) UpdateMenus();
      // Loader_Start does not clear this flag. If it was set earlier, the wait ends at the first
      // update after the load completes.
      if (!g_loader.readyToContinue) break;
      if (g_loader.pageOpen) {
        g_loader.services->ClosePage(g_loader.loadingPage, false);
        g_loader.state = kLoaderClosingPage;
      } else {
        g_loader.state = kLoaderFinished;
      }
      break;
    case kLoaderClosingPage:
      UpdateMenus();
      if (!g_loader.services->IsPageClosing(g_loader.loadingPage)) g_loader.state = kLoaderFinished;
      break;
    case kLoaderFinished:
      if (g_loader.pageOpen) UpdateMenus();
      break;
    default:
      break;
  }
}

bool Loader_OnThread() { return t_onLoaderThread; }

bool Loader_ThreadLoading() { return Loading() && g_loader.threadRunning.load(); }

bool Loader_AddFinishStep(void (*step)()) {
  if (!step) return false;
  for (uint32_t i = 0; i < g_loader.finishStepCount; ++i)
    if (g_loader.finishSteps[i] == step) return true;
  if (g_loader.finishStepCount == kMaxFinishSteps) return false;
  g_loader.finishSteps[g_loader.finishStepCount++] = step;
  return true;
}

void Loader_RemoveFinishStep(void (*step)()) {
  for (uint32_t i = 0; i < g_loader.finishStepCount; ++i) {
    if (g_loader.finishSteps[i] != step) continue;
    // The later steps move down one place, which keeps the order in which they were added and will
    // run: A, B, C without B becomes A, C.
    for (uint32_t k = i + 1; k < g_loader.finishStepCount; ++k) g_loader.finishSteps[k - 1] = g_loader.finishSteps[k];
    g_loader.finishSteps[--g_loader.finishStepCount] = nullptr;
    return;
  }
}

void Loader_SetIdle() {
  if (g_loader.state != kLoaderLoading) g_loader.state = kLoaderIdle;
}

bool Loader_IsIdle() { return g_loader.state == kLoaderIdle || g_loader.state == kLoaderFinished; }

LoaderState Loader_GetState() { return LoaderState(g_loader.state); }

// `cancel` stops the queue between entries, while `abort` reaches into the file being processed
// and is therefore raised only when there is one.
void Loader_RequestCancel() {
  if (!Loading()) return;
  g_loader.cancel.store(true);
  if (g_loader.processingFile.load()) g_loader.load.abort.store(true);
}

// Leaves the loader waiting for the user, not idle. Loader_IsIdle stays false until the ready flag
// lets the updates go on, or Loader_SetIdle or Loader_ClearQueue is called.
void Loader_Cancel() {
  Loader_RequestCancel();
  while (Loading()) Loader_Update();
  Console_PinThreadLines(false);
}

// Loads the file at once on the calling thread and notes which pages it added by comparing the
// page count: a count going from 3 to 5 records the pages at 3 and 4. Page id 0 loads the file
// without opening a page.
bool Loader_OpenLoadingScreen(const char* guiFile, uint32_t pageId, bool takesInput) {
  if (guiFile && guiFile[0]) {
    ResourceContext_Create(kResourceContextLoadingScreen, 0, 5);
    uint32_t before = g_loader.services->PageCount();
    if (!Resource_LoadFile(guiFile)) {
      Console_PrintfNarrow("Load: loading screen %s could not be loaded", guiFile);
      return false;
    }
    uint32_t after = g_loader.services->PageCount();
    for (uint32_t i = before; i < after && g_loader.screenPageCount < kMaxScreenPages; i++)
      g_loader.screenPages[g_loader.screenPageCount++] = g_loader.services->PageIdAt(i);
  }
  if (pageId == 0) return true;
  if (!g_loader.services->PageExists(pageId)) return false;
  if (g_loader.services->OpenPage(pageId)) {
    g_loader.loadingPage = pageId;
    g_loader.pageOpen = true;
    g_loader.takesInput = takesInput;
  }
  return true;
}

// Pages are closed and unloaded before the context created for them is released. The recorded
// pages are dropped only if a page was opened; the two flags are cleared in either case.
void Loader_CloseLoadingPages() {
  if (g_loader.loadingPage) {
    for (uint32_t i = 0; i < g_loader.screenPageCount; i++) {
      g_loader.services->ClosePage(g_loader.screenPages[i], true);
      g_loader.services->UnloadPage(g_loader.screenPages[i]);
    }
    g_loader.screenPageCount = 0;
    g_loader.loadingPage = 0;
    ResourceContext_Release(kResourceContextLoadingScreen);
  }
  g_loader.pageOpen = false;
  g_loader.takesInput = false;
}

// To be set while no load runs, as LoadQueued reads it without a lock at several points of a load.
void Loader_SetProgressBySize(bool on) { g_loader.progressBySize = on; }

float Loader_Progress() { return g_loader.published; }

bool Loader_ReadyToContinue() { return g_loader.readyToContinue; }

void Loader_SetReadyToContinue(bool ready) { g_loader.readyToContinue = ready; }

uint32_t Loader_QueueCount() { return g_loader.queueCount; }

// Points into the queue itself. The result in it is settled once the state has left loading, and
// clearing the queue resets it.
const LoadRequest* Loader_Request(uint32_t index) { return index < g_loader.queueCount ? &g_loader.queue[index] : nullptr; }

const uint8_t* Loader_LevelDigest() { return g_loader.levelDigest; }

const char* Loader_CurrentBaseName() {
  const ResourceLoadState* load = Resource_CurrentLoad();
  return load->haveBaseName ? load->baseName : nullptr;
}

void Loader_SetLightingMismatch() { g_loader.lightingMismatch.store(true); }

bool Loader_LightingMismatch() { return g_loader.lightingMismatch.load(); }

// Both ends of the range are included: 950000 and 989999 pass under restriction, 949999 and 990000
// do not.
bool EntityRestrictedLoad_AllowsGuid(uint32_t guid) {
  if (!Resource_RestrictedLoad()) return true;
  return guid >= kRestrictedGuidFirst && guid <= kRestrictedGuidLast;
}

void Loader_LockTables() { RecursiveLock_Lock(&g_loader.tablesLock); }

void Loader_UnlockTables() { RecursiveLock_Unlock(&g_loader.tablesLock); }
