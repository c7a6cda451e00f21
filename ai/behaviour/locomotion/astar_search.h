// A* over a graph the derived class describes through its hooks: nodes are
// 32-bit entity ids, their neighbours are reached by index. The open list
// gives the least f first, the newest first among equal values (a 4-ary
// heap on f and the order of insertion); expanded nodes are not
// closed, so a cheaper way found later opens them again. Records come from
// one shared pool of 32-byte blocks (a search takes them in batches and gives
// them all back at its end) and are found through an open-addressed index
// hashed by the node id.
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
  uint32_t openAt;  // its place in the open heap while open
  AStarSearchRecord* parent;
};
static_assert(sizeof(AStarSearchRecord) == 32);

// An entry of the open heap: its place in the open order as one number, f's
// bits in an order that compares as unsigned above the insertion number
// inverted (the least key first: the least f, of equal f the newest).
struct AStarOpenEntry {
  uint64_t key;
  AStarSearchRecord* record;
};
static_assert(sizeof(AStarOpenEntry) == 16);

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

  // The open records, least f at the top (newest first among equal f);
  // the array is kept between searches.
  AStarOpenEntry* heap = nullptr;
  uint32_t openCount = 0;
  uint32_t heapCapacity = 0;
  uint32_t openOrder = 0;  // insertions this search
  void HeapUp(uint32_t at);
  void HeapDown(uint32_t at);
  uint32_t recordCount = 0;
  // Every block this search holds, in the order the pool gave them: taken
  // from the shared pool a batch at a time under one hold of its lock, and
  // given back together at End, newest first (the order in which the pool
  // frees fastest: its newest chunk is its first), so a search does not
  // lock per block. Every block handed out is a record, so the first
  // recordCount are the records and the rest are the reserve.
  void** held = nullptr;
  uint32_t blocksHeld = 0;
  uint32_t heldCapacity = 0;
  // One more batch of blocks; false when the pool gave none.
  bool TakeBatch();
  // The records by node, open-addressed (at most a quarter full, kept
  // between searches and emptied at End): a record is found, or found
  // missing, mostly in one probe.
  AStarSearchRecord** index = nullptr;
  uint32_t indexMask = 0;  // slot count - 1; 0 before the first record
  bool IndexReserve();
  AStarSearchRecord* IndexFind(uint32_t node) const;
};

// Runs the search from start; with a path, its node ids are added to out
// from the goal back, so out runs from start to goal. End is called in
// every case. Whether a path was found.
bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out);
// Blocks of the shared record pool in use (records and their links).
uint64_t AStarSearch_PoolBlocksInUse();
