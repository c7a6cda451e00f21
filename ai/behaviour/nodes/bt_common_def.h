// The class levels every category definition shares: a version word of the
// common level (0: the definition node's common block follows) and helpers
// for the bindings the node classes are made with.
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_param.h"

class BTDefNode;
class ChunkReader;
using ChunkWriter = ChunkReader;

// u32 word; the common block only when it is 0. False when the stream ran
// short.
bool BTCommonDef_Load(BTDefNode* node, ChunkReader* reader);
// Word 0, then the common block in its newest version.
void BTCommonDef_Save(const BTDefNode* node, ChunkWriter* writer);

// The frame of a category body: u32 class version, u32 category word, and
// the common level when that word is 0. -1 when the stream ran short, 0 when
// the version is above newest (nothing more is read), 1 when the class's own
// fields of *version follow.
int BTCategoryDef_LoadFrame(BTDefNode* node, ChunkReader* reader, uint32_t newest, uint32_t* version);
// The newest version, category word 0 and the common level.
void BTCategoryDef_SaveFrame(const BTDefNode* node, ChunkWriter* writer, uint32_t newest);

// A constant binding holding a float.
void BTParam_InitConstFloat(BTParam* param, float value);
// A variable binding with the key {scope, name} and path (first, 0, 0).
void BTParam_InitVariableKey(BTParam* param, uint32_t scope, uint32_t name, uint32_t firstPath);
// The float of a constant float binding, else false.
bool BTParam_IsConstFloat(const BTParam* param, float value);

// ---- typed reads of a binding for the world conditions: false when the
// binding fails, gives nothing or a value of another type (context may be null).
class BTNode;
struct Quat;
struct Vec3;
bool BTParam_EvalFloat(const BTParam* param, BTNode* node, float* out, const VariantPtr* context = nullptr);
bool BTParam_EvalBool(const BTParam* param, BTNode* node, bool* out);
// A point (type 6).
bool BTParam_EvalPoint(const BTParam* param, BTNode* node, Vec3* out, const VariantPtr* context = nullptr);
// A rotation (type 16, x y z w).
bool BTParam_EvalQuat(const BTParam* param, BTNode* node, Quat* out);
// An entity reference (type 14): its id.
bool BTParam_EvalEntity(const BTParam* param, BTNode* node, uint32_t* outId, uint32_t* outClass = nullptr);

// Reads an owned string of a definition body; false when fewer than 4
// bytes are left or the read failed.
struct String;
class ChunkReader;
bool BTDef_ReadString(ChunkReader* reader, String* s);
