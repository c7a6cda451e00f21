// The sound data chunks of the resource files: reverb presets ("RVBP"), DSP
// presets ("ADSP"), sound samples ("SDSM"), sound definitions ("SDEV"), the
// mixer with its categories and mix snapshots ("SDMX") and the placed sound
// emitters ("SDPH"). Each handler reads its records version by version and
// hands them to the audio service (resources/services/audio_service.h).
#pragma once
#include <cstdint>

class ChunkReader;
struct Curve;
struct ChunkHeader;
struct PhononRecord;
struct SoundMixerRecord;

bool ReverbPresetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool DspPresetChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool SoundSampleChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool SoundDefChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool SoundMixerChunk_Load(const ChunkHeader& header, ChunkReader* r);
bool PhononChunk_Load(const ChunkHeader& header, ChunkReader* r);

// One emitter record of the given chunk version and header flags.
bool Phonon_Read(PhononRecord* emitter, ChunkReader* r, uint32_t version, uint32_t headerFlags);
// Drops the volume of a temporary emitter.
void PhononTemp_Destruct(PhononRecord* emitter);

void SoundChunks_InstallChunkHandlers();
