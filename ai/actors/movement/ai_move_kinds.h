// The game's named AI moves: the move kinds that the AI move library holds
// under the name hash of each game move. A kind makes, sizes, reads and
// writes the request record of its move (the payload of message 186: an
// 8-byte header {i32 move hash, u16 word A, u16 word B}, and for the moves
// that take parameters the move's own 100 bytes after it), and fills the
// parameter kinds' records from fifteen tree bindings.
//
//   AIMoveKind* kind = static_cast<AIMoveKind*>(MoveLibrary_Find(library, hash));
//   void* record = kind->CreateRequest();
//   if (kind->HasParams() && !kind->EvaluateParams(node, params, record)) ...;  // nothing posted
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_param.h"
#include "ai/behaviour/nodes/bt_send_command_def.h"

class AIMoveLibrary;
class BTNode;

// The fifteen bindings of a parameter move, in the record's order.
constexpr uint32_t kAIMoveParamCount = 15;
constexpr uint32_t kAIMoveParamVersion = 4;
constexpr uint32_t kAIMoveParamRecordSize = 108;
constexpr uint32_t kAIMovePlainRecordSize = 8;
constexpr uint32_t kAIMoveSavedRequestSize = 12;
constexpr uint32_t kAIMoveKindCount = 12;

struct AIMoveParams {
  AIMoveParams();
  ~AIMoveParams();
  AIMoveParams(const AIMoveParams&) = delete;
  AIMoveParams& operator=(const AIMoveParams&) = delete;
  BTParam bindings[kAIMoveParamCount];
};

// False for a cut stream (bindings read so far are kept). Versions above 4
// read nothing more after the word.
bool AIMoveParams_Load(AIMoveParams* params, ChunkReader* reader);
void AIMoveParams_Save(const AIMoveParams* params, ChunkWriter* writer);
// Resolves every binding against the node; all must give their table's type.
// Then (and only then) writes the record's parameter bytes and answers true.
bool AIMoveParams_Evaluate(const AIMoveParams* params, BTNode* node, void* record);

// A move kind: the parameter kind (108-byte records, parameters) or the plain
// kind (8-byte records, none). The command-type operations of the send
// command nodes are the kind's request operations.
class AIMoveKind : public BTCommandType {
 public:
  AIMoveKind(const char* displayName, bool hasParams) : name(displayName), params(hasParams) {}
  const char* GetName() const { return name; }
  void* CreateRequest() { return Create(); }
  uint32_t RequestSize() const { return params ? kAIMoveParamRecordSize : kAIMovePlainRecordSize; }
  // Zeroes words A and B (null is ignored).
  void ClearRequest(void* record);
  bool HasParams() const { return params; }
  // True for the plain kind; with parameters, AIMoveParams_Evaluate (false
  // without a block).
  bool EvaluateParams(BTNode* node, const AIMoveParams* block, void* record);

  void* Create() override;
  void Destroy(void* record) override;
  uint32_t PayloadSize(const void* record) override;
  void Write(const void* record, ChunkWriter* writer) override;
  bool Read(void* record, ChunkReader* reader) override;
  uint32_t StreamSize(const void* record) override;
  void* CreateGameData() override;
  bool ReadGameData(void* data, ChunkReader* reader) override;
  bool HasGameData() override { return params; }
  void WriteGameData(const void* data, ChunkWriter* writer) override;
  void DestroyGameData(void* data) override;

 private:
  const char* name;
  bool params;
};

// Empties the library and inserts the twelve named moves' kinds.
void AIMoveLibrary_Register(AIMoveLibrary* library);
