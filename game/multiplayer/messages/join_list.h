// The authority's join list: one entry per player expected in play, with
// its state 0 (waiting for the player's PLAYERINFO entity), 1 (handed to
// the network game for the world-state transfer), 2 (world state
// delivered, the go message 32832 sent) and 3 (the player reported ready
// with 158). Once every entry is ready and the start countdown has run out
// (or at once in an adversarial game whose host is ready), the start time
// is fixed and sent to each ready player (32865), whose entry then goes.
//
//   JoinList_Build();          // the level's network phase begins
//   JoinList_Update();         // every frame while waiting, and in play
//   JoinList_Clear();          // the level is unloaded
#pragma once
#include <cstdint>

struct NetMessage;

struct JoinEntry {
  uint32_t PlayerId = 999;
  float WaitTime = 0.0f;
  uint8_t Deferred = 0;
  uint32_t State = 0;
  // Seconds since the go was last sent (state 2): it goes again every
  // second until the player reports ready, as the player may not have
  // been waiting for it yet.
  float GoTime = 0.0f;
};

struct JoinNode {
  JoinNode* next = nullptr;
  JoinNode* previous = nullptr;
  JoinEntry* entry = nullptr;
};

struct JoinList {
  JoinNode* head = nullptr;
  JoinNode* tail = nullptr;
  uint32_t count = 0;
  // Optional node hooks (none installed by the program).
  JoinNode* (*allocNode)(void* argument) = nullptr;
  void (*freeNode)(JoinNode* node) = nullptr;
};

// The start protocol's globals.
struct JoinStart {
  float Countdown = 1.0f;  // seconds, counted down once all are ready
  float StartTime = 0.0f;  // game time play starts at; 0 = not fixed
  uint8_t StartReached = 0;
  uint8_t HostReady = 0;
};

constexpr float kJoinKickSeconds = 180.0f;
constexpr uint32_t kJoinKickWaitedTooLong = 19;
constexpr uint32_t kJoinKickNoEntry = 8;

JoinList& JoinList_Get();
JoinStart& JoinStart_Get();

void JoinList_Build();
void JoinList_Update();
// Adds an entry in state 0 (a player already listed keeps its entry);
// false when the entry cannot be made, the player then kicked with 8.
bool JoinList_Add(uint32_t playerId);
void JoinList_HandOver(uint32_t playerId);
void JoinList_OnPlayerSynced(uint32_t playerId);
void JoinList_SendGo(uint32_t playerId);
void JoinList_SendStartTime(uint32_t playerId);
bool JoinList_OnPlayerReady(NetMessage* message);
bool JoinList_OnPlayerRemoved(NetMessage* message);
void JoinList_Clear();
bool JoinList_Remove(JoinNode* node);
JoinNode* JoinList_PushFront(void* hookArgument, JoinEntry* entry);
// The entry of a player (null when none).
JoinEntry* JoinList_Find(uint32_t playerId);

// The host's frame step of the list in play and while waiting: players of
// the network game that have no entry yet are added (joiners of a running
// game), then the update runs; once a frame.
void JoinList_HostStep();
// Every machine's side of the start: the local player's body, once its
// PLAYERINFO names one, is bound to the local player manager, and a client
// waiting for the start reports ready (158) after the host's go.
void JoinList_LocalPlayerStep();
// Whether the start of play still waits on the list.
bool JoinList_Waiting();
