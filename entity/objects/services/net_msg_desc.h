// Message descriptors: what the network packs of a class's message record,
// field by field (type code, byte offset, widths, flags, precision). Each
// class builds its descriptors through the descriptor service, which the
// network installs; without it (the null default makes no descriptor)
// nothing is built.
//
// The service's adders keep real descriptor records when a service makes
// them (NetMsgDesc_New): a field past the maximum the descriptor was made
// with is refused whole, with a console line, and the count stays exact.
//
//   NetMsgDescService* s = NetMsgDescService_Get();
//   NetMsgDesc* d = s->Create(152, classId, 8, 40);
//   if (!d) return false;                       // no network descriptors
//   s->AddField(d, 1, 0, 8, 8, 1, 0.0f, 0.0f);  // eight bytes at 0
//   s->AddRecord(d, field);                     // a record the adder cannot express
//   s->Finalise(d);                             // packed size; base back to 0
#pragma once
#include <cstdint>

// One field of a descriptor (the network's layout).
struct NetMsgField {
  uint8_t typeCode = 0;
  uint8_t firstBit = 0;      // type 16: the group's lowest bit in its word
  uint16_t offset = 0;       // byte offset in the message record
  uint8_t storageBits = 0;   // the value's width in memory
  uint8_t wireBits = 0;      // the width on the wire where the type leaves it open
  uint8_t flags = 0;         // 1: sent when changed; 2: when moved by more than the precision
  uint8_t length = 0;        // strings: bytes; the adder stores the bit width
  float precision = 0.0f;    // range or precision (squared for types 7, 8, 12, 20)
  float minimum = 0.0f;
  float maximum = 0.0f;
  uint8_t groupWidths[32] = {};  // type 16: widths of the groups, lowest first
};
static_assert(sizeof(NetMsgField) == 52);

// Field type codes the engine's descriptors use.
constexpr uint8_t kNetFieldBytes = 1;
constexpr uint8_t kNetFieldInt32 = 5;
constexpr uint8_t kNetFieldFloat = 6;
constexpr uint8_t kNetFieldPosition = 12;
constexpr uint8_t kNetFieldUnsigned = 14;
constexpr uint8_t kNetFieldQuaternion = 15;
constexpr uint8_t kNetFieldBitGroup = 16;
constexpr uint8_t kNetFieldPathId = 19;
constexpr uint8_t kNetFieldOptionalPosition = 20;
constexpr uint8_t kNetFieldOptionalQuaternion = 21;

struct NetMsgDesc {
  uint32_t messageType = 0;
  uint32_t classId = 0;
  uint32_t structSize = 0;
  uint32_t packedSize = 0;
  uint8_t fieldCount = 0;
  uint8_t maxFields = 0;
  NetMsgField* fields = nullptr;  // room for maxFields
};

// A descriptor with room for maxFields (at most 255) fields; null when that
// is more or memory runs out.
NetMsgDesc* NetMsgDesc_New(uint32_t messageType, uint32_t classId, uint32_t maxFields, uint32_t structSize);
void NetMsgDesc_Delete(NetMsgDesc* desc);
// Appends count fields of the type at offset + the field base, each next
// one bits / 8 bytes further: storage, wire bits and length = bits, the
// flags, the precision (squared for types 7, 8, 12 and 20). False, with
// nothing appended and a console line, when they do not all fit.
bool NetMsgDesc_AddField(NetMsgDesc* desc, uint32_t typeCode, uint32_t offset, uint32_t bits, uint32_t count,
                         uint8_t flags, float precision);
// Appends one record as it is (its offset absolute); refused like a field.
bool NetMsgDesc_AddRecord(NetMsgDesc* desc, const NetMsgField& field);
// What a field costs at most on the wire: a fixed byte part (the heading
// code 11, the characters of a string) and bits (the coded bits, or the
// type's own width).
void NetMsgField_WireSize(const NetMsgField& field, uint32_t* fixedBytes, uint32_t* bits);
// Stores and answers the packed size (the fixed bytes plus the bits in
// whole bytes: the widest message the fields make) and sets the field base back to 0.
uint32_t NetMsgDesc_Finalise(NetMsgDesc* desc);
// The module-wide base added to the offsets the adder is given; 0 at start.
void NetMsgDesc_SetFieldBase(uint32_t base);
uint32_t NetMsgDesc_FieldBase();

class NetMsgDescService {
 public:
  virtual ~NetMsgDescService() = default;
  virtual NetMsgDesc* Create(uint32_t /*category*/, uint32_t /*id*/, uint32_t /*maxFields*/, uint32_t /*recordSize*/) {
    return nullptr;
  }
  // The defaults below work on the records of NetMsgDesc_New; rangeB is not
  // kept.
  virtual void AddField(NetMsgDesc* descriptor, uint32_t typeCode, uint32_t offset, uint32_t bits, uint32_t count,
                        uint8_t flags, float rangeA, float /*rangeB*/) {
    if (descriptor) NetMsgDesc_AddField(descriptor, typeCode, offset, bits, count, flags, rangeA);
  }
  virtual void AddRecord(NetMsgDesc* descriptor, const NetMsgField& field) {
    if (descriptor) NetMsgDesc_AddRecord(descriptor, field);
  }
  virtual void SetFieldBase(uint32_t base) { NetMsgDesc_SetFieldBase(base); }
  // The packed size.
  virtual uint32_t Finalise(NetMsgDesc* descriptor) {
    if (descriptor) return NetMsgDesc_Finalise(descriptor);
    NetMsgDesc_SetFieldBase(0);
    return 0;
  }
};
void NetMsgDescService_Install(NetMsgDescService* service);
NetMsgDescService* NetMsgDescService_Get();
