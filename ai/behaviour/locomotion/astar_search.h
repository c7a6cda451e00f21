// A* over a graph the derived class describes through its hooks: nodes are
// 32-bit entity ids, their neighbours are reached by index. The open list is
// kept sorted by f (newest first among equal values); expanded nodes are not
// closed, so a cheaper way found later opens them again. Records come from
// one shared pool of 32-byte blocks (a search takes them in batches and gives
// them all back at its end) and are found through a 256-bucket table hashed
// by the node id.
//
//   class Grid : public AStarSearch { ...hooks... };
//   Grid search;
//   List path;                                  // node ids, start first
//   if (AStarSearch_Run(&search, startId, &path)) use(path);
#pragma once
#include <cstdint>

struct List;

struct AStarSearchRecord {
  uint32_t node;
  float g;  // cost so far (1e30 until reached)
  float h;
  float f;  // g + h
  uint8_t inOpen;
  AStarSearchRecord* parent;
};
static_assert(sizeof(AStarSearchRecord) == 32);

constexpr uint32_t kAStarBuckets = 256;

class AStarSearch {
 public:
  AStarSearch() = default;
  virtual ~AStarSearch();
  AStarSearch(const AStarSearch&) = delete;
  AStarSearch& operator=(const AStarSearch&) = delete;

  // Whether a search from start may run (base: true).
  virtual bool Begin(uint32_t /*start*/) { return true; }
  // Empties the open list and gives every record back to the pool.
  virtual void End();
  virtual bool GetNeighbourCount(uint32_t node, uint32_t* count) = 0;
  virtual bool IsNeighbourUsable(uint32_t node, uint32_t i) = 0;
  virtual bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) = 0;
  virtual float Heuristic(uint32_t node) = 0;
  virtual float Cost(uint32_t node, uint32_t i, uint32_t neighbour) = 0;
  virtual bool IsGoal(uint32_t node) = 0;

  // The node's record, made (g 1e30, not open) when it has none; null when
  // the pool is out of memory.
  AStarSearchRecord* RecordOf(uint32_t node);
  // Puts the record into the open list at its place by f (taken out first
  // when it is open already).
  void OpenInsert(AStarSearchRecord* record);
  // The first open record, taken out of the list (null: none open).
  AStarSearchRecord* OpenPop();

  struct Link;
  Link* TableLink(const AStarSearchRecord* record);
  void OpenUnlink(Link* link);
  Link* open = nullptr;  // ascending f
  Link* openTail = nullptr;
  Link* lastLink = nullptr;  // the table link RecordOf found last
  Link* spare = nullptr;     // open-list links taken out, kept until End
  Link* buckets[kAStarBuckets] = {};
  uint32_t recordCount = 0;
  // Pool blocks this search holds and has not handed out: taken from the
  // shared pool a batch at a time under one hold of its lock, and given
  // back with the rest at End, so a search does not lock per block.
  void* reserve = nullptr;
  // Every block this search holds (handed out or in reserve), in the order
  // the pool gave them: End gives them back newest first, the order in
  // which the pool frees fastest (its newest chunk is its first).
  void** held = nullptr;
  uint32_t blocksHeld = 0;
  uint32_t heldCapacity = 0;
  void* TakeBlock();
  // The table's links by node, open-addressed (at most half full, kept
  // between searches and emptied at End): a record is found in one or two
  // probes instead of a walk along its bucket's chain.
  Link** index = nullptr;
  uint32_t indexMask = 0;  // slot count - 1; 0 before the first record
  bool IndexReserve();
  Link* IndexFind(uint32_t node) const;
};

// Runs the search from start; with a path, its node ids are added to out
// from the goal back, so out runs from start to goal. End is called in
// every case. Whether a path was found.
bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out);
// Blocks of the shared record pool in use (records and their links).
uint64_t AStarSearch_PoolBlocksInUse();
