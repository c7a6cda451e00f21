// Photo capture: the finished frame saved as an uncompressed 24-bit bitmap
// "PhotoMode\%08u.bmp" below the game root when photo mode asks for one. The
// renderer's frame end calls PhotoCapture_SaveIfRequested after the final
// composite and before presenting, so the picture is what the back buffer
// holds then. The back buffer is read first: nothing is written without it,
// and the rows follow the read-back's own size and pitch. Each picture is
// written whole under a temporary name and renamed into place without ever
// replacing a picture already there.
#pragma once
#include <cstdint>
#include <vector>

struct RenderReadBack;

constexpr uint32_t kBmpHeaderBytes = 54;

// (3 W + 3) rounded down to a multiple of 4.
inline uint64_t Bmp_RowStride(uint32_t width) { return (uint64_t(width) * 3 + 3) & ~uint64_t(3); }
// Appends the 54 header bytes; returns the file size stride x H + 54 (0 when
// it does not fit 32 bits: nothing appended then).
uint32_t BmpFile_WriteHeader(std::vector<uint8_t>* out, uint32_t width, uint32_t height);
// The whole file of an RGBA read-back: rows bottom-up in blue, green, red,
// padded with zeros. False for a read-back whose size, pitch or byte count
// do not hold its pixels.
bool Bmp_Encode(const RenderReadBack& image, std::vector<uint8_t>* out);
// Writes the file at the host path through a temporary name; false when it
// cannot be written or a file is already there.
bool PhotoCapture_WriteBmp(const char* hostPath, const RenderReadBack& image);
// Called once per frame by the frame end: nothing unless photo mode's
// capturing flag is set; clears it, counts the photo, picks the first free
// name from the counter and writes the picture.
void PhotoCapture_SaveIfRequested();
// The photo counter: 0 at program start, it only grows (tests set it).
uint32_t PhotoCapture_Counter();
void PhotoCapture_SetCounter(uint32_t value);
