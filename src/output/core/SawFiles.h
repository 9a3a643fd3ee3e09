#pragma once

// Cutting lists for saw machines: the Elumatec saw file (fixed-width records, lengths in mm/1000)
// and the TigerStop list (comma-separated decimals). Both walk the solution bar by bar and write
// one entry for each run of equal pieces on a bar.

#include "output/core/TextSink.h"

#include <cstdint>
#include <string>

struct RunData;
struct NumberFormat;

struct SawFileInput {
    // The result with its rows filled (first stock item and multiplicity of each row).
    const RunData* run = nullptr;
    const NumberFormat* format = nullptr;
    std::string taskFileName;
};

enum class SawFileResult {
    Written,
    WriteFailed,    // the file could not be written completely
    LengthTooLarge, // a length does not fit the Elumatec file's 7 digits; nothing was written
};

// The message for a result that is not Written.
std::string SawFileMessage(SawFileResult result);

// Largest length in mm/1000 that the Elumatec columns hold.
inline constexpr int64_t ElumatecLengthLimit = 9999999;

// A size in mm/1000: decimal sizes are millimetres, fraction sizes inches; halves round to even.
int64_t ToMicrometres(const NumberFormat& nf, int32_t size);

// Data sets the Elumatec file of this solution holds (the exporter asks above 1000).
int CountElumatecDataSets(const SawFileInput& input);

SawFileResult WriteElumatecFile(TextSink& sink, const SawFileInput& input);
SawFileResult WriteTigerStopFile(TextSink& sink, const SawFileInput& input);
