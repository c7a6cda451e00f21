#include "network/transport/resend_queue.h"

#include "foundation/memory/heap.h"
#include "network/transport/net_address.h"

namespace {

void UpdateLoad(ResendQueue* q) {
  const float byCount = float(q->count) / float(kResendQueueEntries);
  const float byBytes = float(q->bytes) / float(kResendQueueBytes);
  q->load = byCount > byBytes ? byCount : byBytes;
  if (q->load > q->peakLoad) q->peakLoad = q->load;
}

// The link (root or a child field) that holds the node with `key`, or the
// empty link where it would go.
int16_t* FindLink(ResendQueue* q, uint32_t key) {
  int16_t* link = &q->root;
  while (*link >= 0) {
    ResendNode& n = q->nodes[*link];
    if (n.key == key) return link;
    link = key < n.key ? &n.left : &n.right;
  }
  return link;
}

// Nodes live in the first nodeCount places: the last moves into a freed one.
void FreeNode(ResendQueue* q, int16_t index) {
  const int16_t last = int16_t(q->nodeCount - 1);
  if (index != last) {
    int16_t* link = FindLink(q, q->nodes[last].key);
    *link = index;
    q->nodes[index] = q->nodes[last];
  }
  --q->nodeCount;
}

void RemoveNode(ResendQueue* q, int16_t* link) {
  const int16_t index = *link;
  ResendNode& n = q->nodes[index];
  if (n.left < 0) {
    *link = n.right;
  } else if (n.right < 0) {
    *link = n.left;
  } else {
    // Two children: the replacement alternates between the largest key on
    // the left and the smallest on the right, keeping the tree balanced-ish.
    int16_t* r;
    if (q->nodeCount & 1u) {
      r = &n.left;
      while (q->nodes[*r].right >= 0) r = &q->nodes[*r].right;
    } else {
      r = &n.right;
      while (q->nodes[*r].left >= 0) r = &q->nodes[*r].left;
    }
    const int16_t rep = *r;
    // Detach the replacement (it has at most one child), then give it n's
    // children (read after the detach: it may have been one of them).
    *r = q->nodes[rep].left >= 0 ? q->nodes[rep].left : q->nodes[rep].right;
    q->nodes[rep].left = n.left;
    q->nodes[rep].right = n.right;
    *link = rep;
  }
  FreeNode(q, index);
}

}  // namespace

void ResendQueue_Init(ResendQueue* queue) {
  *queue = ResendQueue{};
}

bool ResendQueue_SentMs(const ResendQueue* queue, uint16_t sequence, uint32_t* sentMs) {
  for (int16_t i = queue->root; i >= 0;) {
    const ResendNode& n = queue->nodes[i];
    if (n.key == sequence) {
      *sentMs = queue->entries[n.slot].sentMs;
      return true;
    }
    i = sequence < n.key ? n.left : n.right;
  }
  return false;
}

bool ResendQueue_Contains(const ResendQueue* queue, uint16_t sequence) {
  uint32_t sentMs = 0;
  return ResendQueue_SentMs(queue, sequence, &sentMs);
}

bool ResendQueue_Add(ResendQueue* queue, uint32_t timeMs, uint8_t* datagram, uint32_t size) {
  if (!queue || !datagram || size < 2) return false;
  if (queue->count >= kResendQueueEntries || uint64_t(queue->bytes) + size > kResendQueueBytes) return false;
  const uint16_t sequence = NetWire_U16(datagram);
  int16_t* link = FindLink(queue, sequence);
  if (*link >= 0) return false;
  const int16_t node = int16_t(queue->nodeCount++);
  queue->nodes[node] = ResendNode{sequence, int32_t(queue->count), -1, -1};
  *link = node;
  queue->entries[queue->count++] = ResendEntry{timeMs, datagram, size};
  queue->bytes += size;
  UpdateLoad(queue);
  return true;
}

bool ResendQueue_Remove(ResendQueue* queue, uint16_t sequence) {
  int16_t* link = FindLink(queue, sequence);
  if (*link < 0) return false;
  const int32_t slot = queue->nodes[*link].slot;
  RemoveNode(queue, link);
  ResendEntry& e = queue->entries[slot];
  queue->bytes -= e.size;
  Heap_Free(e.datagram);
  const uint32_t last = queue->count - 1;
  if (uint32_t(slot) != last) {
    // The last slot moves into the freed one; its index entry follows.
    ResendEntry& moved = queue->entries[last];
    int16_t* movedLink = FindLink(queue, NetWire_U16(moved.datagram));
    if (*movedLink >= 0) queue->nodes[*movedLink].slot = slot;
    e = moved;
  }
  queue->entries[last] = ResendEntry{};
  --queue->count;
  UpdateLoad(queue);
  return true;
}

void ResendQueue_Clear(ResendQueue* queue) {
  for (uint32_t i = 0; i < queue->count; ++i) Heap_Free(queue->entries[i].datagram);
  const float peak = queue->peakLoad;
  *queue = ResendQueue{};
  queue->peakLoad = peak;
}
