// "Network.TracePackedPayload TYPE SUBTYPE": a message of that type and
// subtype, filled field by field with sample values, goes once raw and once
// in its packed form through one batch of the router and back; the packed
// bytes and whether both came back alike are printed.
#include "network/replication/net_packed_trace.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/quat.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_channel.h"
#include "network/base/net_message.h"
#include "network/replication/net_field_codec.h"
#include "network/replication/net_msg_table.h"

namespace {

// Sample values each codec carries: integers and floats from the field's
// index, positions inside the quantised range, headings, identity-free
// rotations and a short text.
void TraceFillField(const NetMsgField& f, uint32_t index, uint8_t* v) {
  const uint32_t n = NetMsgField_ValueBytes(f);
  // Codes that are never sent occupy no bytes and stay zero.
  if (n == 0) return;
  const float fi = float(index);
  switch (f.typeCode) {
    case 6: {
      const float x = fi + 0.5f;
      std::memcpy(v, &x, 4);
      break;
    }
    case 13: {
      // The middle of the field's own range: 0 to 10 gives 5.
      const float x = f.minimum + (f.maximum - f.minimum) * 0.5f;
      std::memcpy(v, &x, 4);
      break;
    }
    case 7:
    case 8:
    case 9:
    case 12:
    case 20: {
      const float p[3] = {fi + 1.25f, 2.5f, -fi - 0.75f};
      // A code whose value is shorter than three floats takes only the leading bytes.
      std::memcpy(v, p, n < 12 ? n : 12);
      break;
    }
    case 10:
    case 11:
    case 15:
    case 21: {
      Quat q;
      // The added 0.5 keeps field 0 from getting a zero angle, which would be no rotation at all.
      Quat_FromEuler(&q, Vec3{0.0f, 0.25f * fi + 0.5f, 0.0f});
      std::memcpy(v, &q, 16);
      break;
    }
    case 17: {
      const char16_t text[] = u"trace";
      const uint32_t room = n / 2;
      // Stops one unit short of the buffer, so the zeroed structure supplies the terminator: room
      // for 4 units holds "tra" and a zero.
      for (uint32_t i = 0; i + 1 < room && i < 5; ++i) std::memcpy(v + 2 * i, &text[i], 2);
      break;
    }
    default: {
      // One more than the index, so field 0 also carries something other than the zero it started
      // with.
      const uint32_t x = index + 1;
      std::memcpy(v, &x, n < 4 ? n : 4);
      break;
    }
  }
}

// Holds more than the two messages expected, so that a surplus shows up as a wrong count instead
// of being lost.
struct TraceTaken {
  NetMessage* messages[4] = {};
  uint32_t count = 0;
};

// Takes over each message the batch yields. Up to four are kept for the command to compare and
// free; further ones are freed here.
void TraceTake(NetMessage* m, void* context) {
  auto* t = static_cast<TraceTaken*>(context);
  if (t->count < 4) t->messages[t->count++] = m;
  else NetMessage_Free(m);
}

// Answers true for help and when both copies came back alike. Each early exit frees what it has
// allocated so far.
bool TracePackedPayloadCommand(const char* value, bool noArgument, bool helpRequested) {
  if (helpRequested) {
    Console_PrintfNarrow("Sends a sample message of TYPE SUBTYPE raw and packed through one batch and back");
    return true;
  }
  unsigned type = 0, subtype = 0;
  if (noArgument || !value || std::sscanf(value, "%u %u", &type, &subtype) != 2 || type > 0xFFFF ||
      subtype > 0xFFFF) {
    Console_PrintfNarrow("Network.TracePackedPayload: ERROR: give a message type and subtype");
    return false;
  }
  const NetMsgDesc* d = NetMsgDesc_Lookup(type, subtype);
  if (!d) {
    Console_PrintfNarrow("Network.TracePackedPayload: no descriptor of %u/%u", type, subtype);
    return false;
  }
  std::vector<uint8_t> structure(d->structSize ? d->structSize : 1, 0);
  for (uint32_t i = 0; i < d->fieldCount; ++i) {
    const NetMsgField& f = d->fields[i];
    // A field reaching past the structure is left unfilled; the sum is made in 64 bits so it
    // cannot wrap.
    if (uint64_t(f.offset) + NetMsgField_ValueBytes(f) <= d->structSize)
      TraceFillField(f, i, structure.data() + f.offset);
  }
  std::vector<uint8_t> packed(uint64_t(d->packedSize) + 16, 0);
  const uint32_t used = NetMsgDesc_EncodePacked(d, structure.data(), packed.data(), uint32_t(packed.size()));
  NetMessage* raw = NetMessage_Alloc(type, d->structSize, subtype, structure.data());
  // An answer of 0 from the encoder means the fields did not fit the buffer.
  if (!raw || used == 0 || used > 2047) {
    if (raw) NetMessage_Free(raw);
    Console_PrintfNarrow("Network.TracePackedPayload: %u/%u cannot be packed (no network game or too large)", type,
                         subtype);
    return false;
  }
  raw->target = 6001;
  raw->time = 1.5f;
  // The batch: the raw message, then the same one packed.
  std::vector<uint8_t> batch(kNetBatchBytes, 0);
  // The length of the first message is where the second starts. A 0 here skips the second pack,
  // and either failure leaves no batch to unpack.
  uint32_t at = NetMessage_Pack(batch.data(), uint32_t(batch.size()), raw);
  const uint32_t second = at ? NetMessage_PackPacked(batch.data() + at, uint32_t(batch.size()) - at, raw,
                                                     packed.data(), used)
                             : 0;
  // Both pack calls read this message, so it is freed only after the second.
  NetMessage_Free(raw);
  NetMessage* b = second ? NetMessage_Alloc(kNetBatchType, at + second, 0, batch.data()) : nullptr;
  if (!b) {
    Console_PrintfNarrow("Network.TracePackedPayload: %u/%u does not fit a batch", type, subtype);
    return false;
  }
  TraceTaken taken;
  NetBatch_Unpack(b, &TraceTake, &taken);
  NetMessage_Free(b);
  // Count, header and payload length are settled first, because the byte comparison below relies
  // on both payloads being structSize long.
  bool same = taken.count == 2;
  for (uint32_t i = 0; same && i < 2; ++i) {
    const NetMessage* m = taken.messages[i];
    same = m->type == type && m->subtype == subtype && m->target == 6001 && m->payloadLength == d->structSize;
  }
  // The raw one is the original; the packed one is what the descriptor
  // reads from the packed bytes.
  if (same) {
    // Quantised codecs do not give back the exact value, so the packed copy is held against a
    // second decoding of the same bytes and not against the filled structure.
    std::vector<uint8_t> expected(structure.size(), 0);
    BitReader r;
    BitReader_Init(&r, packed.data(), used * 8);
    for (uint32_t i = 0; i < d->fieldCount; ++i) NetMsgField_Read(d->fields[i], expected.data(), d->structSize, &r);
    same = d->structSize == 0 || (std::memcmp(taken.messages[0]->payload, structure.data(), d->structSize) == 0 &&
                                  std::memcmp(taken.messages[1]->payload, expected.data(), d->structSize) == 0);
  }
  // Room for 24 bytes as 48 digits, the two dots and the terminator.
  char hex[2 * 24 + 4] = {};
  const uint32_t shown = used < 24 ? used : 24;
  // Each call writes two digits and a zero, and the next call overwrites that zero.
  for (uint32_t i = 0; i < shown; ++i) std::snprintf(hex + 2 * i, 3, "%02x", packed[i]);
  // The third byte copied is the terminator; 30 used bytes print as 48 digits and two dots.
  if (used > shown) std::memcpy(hex + 2 * shown, "..", 3);
  Console_PrintfNarrow("Network.TracePackedPayload: %u/%u, %u fields, %u-byte structure, %u of at most %u packed bytes",
                       type, subtype, uint32_t(d->fieldCount), d->structSize, used, d->packedSize);
  Console_PrintfNarrow("Network.TracePackedPayload: %u/%u packed: %s", type, subtype, hex);
  Console_PrintfNarrow("Network.TracePackedPayload: %u/%u through a batch of %u messages: %s", type, subtype,
                       taken.count, same ? "read back the same" : "read back DIFFERENT");
  // The comparison and the count above still read these messages, so they are freed last.
  for (uint32_t i = 0; i < taken.count; ++i) NetMessage_Free(taken.messages[i]);
  return same;
}

}  // namespace

void NetPackedTrace_RegisterConsole() {
  // The name is looked up first, so a repeated call adds no second command.
  if (Console_FindCommand(u"Network.TracePackedPayload")) return;
  Console_RegisterNewCommand(u"Network.TracePackedPayload",
                             ConsoleCommand_InitStringArg(new ConsoleCommand, u"Network.TracePackedPayload",
                                                          &TracePackedPayloadCommand));
}
