// The asynchronous loader: the game fills a queue of load requests, selects
// the resource context the loaded resources will belong to and starts the
// loader; the "Orvex_AsyncLoader Thread" processes the queued files one
// after the other through the chunk dispatcher while the main thread keeps a
// loading screen going, publishes "Load.Progress" and at the end waits until
// "Load.ReadyToContinue" is set.
//
//   Loader_Init();                               // pre-initialisation
//   Loader_ClearQueue();
//   Loader_AddLevelFile("Envs\\Farm.pc");        // + "Envs\\Farm.ent" if present
//   Loader_Start(levelContextKey, 1);
//   while (!Loader_IsIdle()) Loader_Update();    // once per frame
//
// The loader thread reads the frame clock as it stood when its load started
// (the main thread's frames advance the live clock meanwhile), so what it
// stamps with a time is stamped alike in every run.
//
// Chunk handlers that fill tables the loading page reads (blueprints, text,
// materials, fonts) insert under LoaderTablesScope; the main thread holds
// the same lock while it updates the loading page, so it never sees a
// half-inserted entry.
#pragma once
#include <cstdint>

constexpr uint32_t kLoaderQueueSize = 20;
constexpr uint32_t kLoaderPathSize = 256;

// A load step of the game's own, run on the loader thread in place of a file.
class LoadStep {
 public:
  virtual ~LoadStep();
  // Two operations whose meaning the game defines for its own steps; the
  // loader never calls them. They do nothing unless a step overrides them.
  virtual void GameDefinedOperationA();
  virtual void GameDefinedOperationB();
  // Runs the step on the loader thread.
  virtual void Load() = 0;
};

struct LoadRequest {
  char path[kLoaderPathSize];
  LoadStep* custom;    // owned; used when isCustom is set
  uint8_t isCustom;
  uint8_t result;      // true once loaded
  uint8_t restricted;  // entity chunks restricted while this entry loads
  uint8_t* digestOut;  // receives the MD5 of the file as read, or null
};

enum LoaderState : int32_t {
  kLoaderIdle = 0,
  kLoaderLoading = 1,
  kLoaderFinished = 2,
  kLoaderWaitingForUser = 3,
  kLoaderClosingPage = 4,
};

// Creates the loader thread (once; with startThread false there is none and
// queued loads run on the main thread inside Loader_Update), registers
// "Load.Progress", "Load.ReadyToContinue" and "Load.SetReadyToContinue",
// then clears the queue.
void Loader_Init(bool startThread = true);
// Cancels a running load, stops the thread and waits for it to leave.
void Loader_Shutdown();
// Shutdown, then the rest of the module back to its start-up state: the
// progress and its published value, "ready to continue", progress by size,
// the level digest, the lighting mismatch and the loading-screen pages (tests
// call it in place of resetting each by hand). The installed services stay.
void Loader_Reset();

// Append a request; false (with a console message) when the queue is full,
// the path is empty or too long, or a load is running.
bool Loader_AddFile(const char* path, uint8_t* digestOut);
// Appends the level file (digest into the level digest) and, when a file of
// the same name with the extension ".ent" exists, marks the level's request
// restricted and appends the ".ent" file.
bool Loader_AddLevelFile(const char* path);
// Appends a custom step; the queue owns it (deleted when refused too).
bool Loader_AddCustom(LoadStep* step);
// Deletes the custom steps, empties the queue; state idle, progress 0, the
// finished and cancel flags cleared. Ignored while a load runs.
void Loader_ClearQueue();
// Selects the resource context of the key (created when absent) and the
// texture group, and starts the load.
void Loader_Start(uint32_t contextKey, uint32_t textureGroup);
// One main-thread step; called every frame while the game waits for a load.
void Loader_Update();
bool Loader_IsIdle();  // state idle or finished
// A finished (or waiting) loader back to idle; a running load is left alone.
void Loader_SetIdle();
LoaderState Loader_GetState();

// Asks a running load to stop after the current chunk of the current file
// (the remaining entries keep their previous results). Does not wait.
void Loader_RequestCancel();
// Loader_RequestCancel, then Loader_Update until the state leaves loading.
void Loader_Cancel();

bool Loader_OpenLoadingScreen(const char* guiFile, uint32_t pageId, bool takesInput);
void Loader_CloseLoadingPages();

// Progress measured by file sizes (set by the game); off: 0 until done.
void Loader_SetProgressBySize(bool on);
float Loader_Progress();  // the value of "Load.Progress"
bool Loader_ReadyToContinue();
void Loader_SetReadyToContinue(bool ready);

uint32_t Loader_QueueCount();
const LoadRequest* Loader_Request(uint32_t index);
const uint8_t* Loader_LevelDigest();

// True on the loader thread. Its chunk handlers build what they read aside
// and leave it for the main thread to install (on the main thread, a
// handler of a load without a thread may install at once).
bool Loader_OnThread();
// True (main thread) while a load runs on the loader thread: its handlers
// may be filling the entity tables, so what would touch them waits.
bool Loader_ThreadLoading();

// A main-thread step run when a load ends, before anything uses what it
// loaded: the owner of a handler that leaves what it read aside installs it
// there. Adding a step twice keeps one; false when the table (8 steps) is
// full. Kept by Loader_Reset, as the installed services are.
bool Loader_AddFinishStep(void (*step)());
void Loader_RemoveFinishStep(void (*step)());

// The current file's base name (lower case, no folder, no extension), or
// null between files. For handlers on the loading thread.
const char* Loader_CurrentBaseName();
// Set by the resource file list when the level's lighting data does not
// match; cleared when a load starts, reported when it ends. Safe from any
// thread.
void Loader_SetLightingMismatch();
bool Loader_LightingMismatch();

// True when an entity of this GUID may be created while restricted entity
// loading is on (950000 .. 989999), and always when it is off.
bool EntityRestrictedLoad_AllowsGuid(uint32_t guid);

// The lock of the tables the loading page reads.
void Loader_LockTables();
void Loader_UnlockTables();
class LoaderTablesScope {
 public:
  LoaderTablesScope() { Loader_LockTables(); }
  ~LoaderTablesScope() { Loader_UnlockTables(); }
  LoaderTablesScope(const LoaderTablesScope&) = delete;
  LoaderTablesScope& operator=(const LoaderTablesScope&) = delete;
};
