// The input of the dispatcher fuzz target: one byte string split into a
// resource file, its patch file and a shared file, plus the seeds the
// writers make for it.
//
//   layout: u32 fileBytes, u32 patchBytes, file, patch, shared (the rest)
//
//   std::vector<uint8_t> in = DispatcherFuzzInput_Pack(file, patch, shared);
//   DispatcherFuzzInput parts;
//   DispatcherFuzzInput_Unpack(in.data(), in.size(), &parts);
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct DispatcherFuzzInput {
  const uint8_t* file = nullptr;
  size_t fileSize = 0;
  const uint8_t* patch = nullptr;  // no patch file when patchSize is 0
  size_t patchSize = 0;
  const uint8_t* shared = nullptr;  // no shared file when sharedSize is 0
  size_t sharedSize = 0;
};

std::vector<uint8_t> DispatcherFuzzInput_Pack(const std::vector<uint8_t>& file, const std::vector<uint8_t>& patch,
                                              const std::vector<uint8_t>& shared);
// False when the two lengths do not fit the input.
bool DispatcherFuzzInput_Unpack(const uint8_t* data, size_t size, DispatcherFuzzInput* out);

// Seeds: plain and compressed files with patch ranges forwards and
// backwards, shared-file references, language companions, texture flags,
// typed values in chunk bodies, unknown tags and a self-referencing shared
// chunk.
std::vector<std::vector<uint8_t>> DispatcherFuzzInput_Seeds();
