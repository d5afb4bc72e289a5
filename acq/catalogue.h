// The interface's own parameters: names, access, ranges, value lists, descriptions, and the
// texts of enumerated values with the camera library numbers they stand for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/host_types.h"

// One enumerated value: its text and the number the camera library (or the instance) uses.
struct EnumText {
  const char* text;
  int32_t number;
};

// The entry whose text equals text ignoring letter case, or null.
const EnumText* FindEnumText(std::span<const EnumText> list, const char* text);
// The text of the first entry with that number, or null.
const char* EnumTextOf(std::span<const EnumText> list, int32_t number);

// Enumerations shared by the catalogue answers, the set and the get operation.
inline constexpr EnumText kEnableStates[] = {{"enable", 1}, {"disable", 0}};
// Camera library rotation codes 0 to 3 by position.
inline constexpr EnumText g_RotationList[] = {{"disable", 0}, {"90", 1}, {"180", 2}, {"270", 3}};
// 3D noise reduction: off, or on with a frame count of 2 to 8 (the number is the frame count).
inline constexpr EnumText g_Noise3DList[] = {{"disable", 0}, {"2", 2}, {"3", 3}, {"4", 4},
                                             {"5", 5},       {"6", 6}, {"7", 7}, {"8", 8}};
inline constexpr int32_t kNoise3DMaxFrames = 8;
// Binning codes: bit 0 the bin-sum mode, bit 1 the bin-average mode; no camera state reads as
// kBinningUnknown, and setting it selects no binning.
inline constexpr int32_t kBinningUnknown = -1;
inline constexpr EnumText kResolutionModes[] = {
    {"Normal", 0}, {"BINSUM2X", 1}, {"BINAVR2X", 2}, {"Unknown", kBinningUnknown}};
inline constexpr EnumText kTriggerShutterModes[] = {{"STANDARD", 0}, {"GRR", 1}};
inline constexpr EnumText kTriggerSignalTypes[] = {
    {"LeadingEdge", 0}, {"TrailingEdge", 1}, {"HighLevel", 2}, {"LowLevel", 3}, {"DoubleEdge", 4}};
inline constexpr EnumText kStrobeModes[] = {{"AUTO", 0}, {"MANUAL", 1}};
inline constexpr EnumText kStrobePolarities[] = {{"LowLevel", 0}, {"HighLevel", 1}};
// Colour spaces by the channel count they give the instance.
inline constexpr EnumText kColorSpaces[] = {{"BGR24", 3}, {"Gray", 1}};
inline constexpr EnumText kInputLineModes[] = {{"GPInput", 2}, {"TriggerInput", 0}};
// Both output lines accept all three modes, although line 1 lists only two of them.
inline constexpr EnumText kOutputLineModes[] = {
    {"GPOutput", 3}, {"StrobeOutput", 1}, {"PWMOutput", 4}};
inline constexpr int64_t kBitsPerChannelValues[] = {8, 10, 12};

inline constexpr size_t kParamCount = 56;
extern const std::array<const char*, kParamCount> g_ParamsList;
extern const std::array<const char*, 3> g_ReadOnlyParamsList;
extern const std::array<const char*, 4> g_WriteOnlyParamsList;

// The most cells an answer writes ("noise_reduction_3d_values").
inline constexpr int32_t kMaxAnswerCells = 8;

// Answer cells. Texts handed to the host are the module's own (constants or texts it keeps);
// the host only reads them.
inline void PutTextCell(Hcpar& cell, const char* text) {
  cell.par.s = const_cast<char*>(text);
  cell.type = STRING_PAR;
}
inline void PutIntegerCell(Hcpar& cell, int64_t value) {
  cell.par.l = value;
  cell.type = LONG_PAR;
}
inline void PutFloatCell(Hcpar& cell, double value) {
  cell.par.d = value;
  cell.type = DOUBLE_PAR;
}

// The catalogue answerers. Each takes the whole query (name and suffix), compares it ignoring
// letter case, and answers 2 after filling the cells, or 5321 without writing anything.
Herror GetParamRange(const char* query, Hcpar* cells, int32_t* count);
Herror GetParamValues(const char* query, Hcpar* cells, int32_t* count);
Herror GetParamDescription(const char* query, Hcpar* cell);
