// The texts of enumerated values with the camera library numbers (or channel counts) they stand
// for, shared by the catalogue answers, the set and the get operation, open and the info queries.
#pragma once

#include <cstdint>
#include <span>

// One enumerated value: its text and the number the camera library (or the instance) uses.
struct EnumText {
  const char* text;
  int32_t number;
};

// The entry whose text equals text ignoring letter case, or null.
const EnumText* FindEnumText(std::span<const EnumText> list, const char* text);
// The text of the first entry with that number, or null.
const char* EnumTextOf(std::span<const EnumText> list, int32_t number);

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
inline constexpr EnumText kOutput1ListedModes[] = {{"GPOutput", 3}, {"PWMOutput", 4}};
inline constexpr int64_t kBitsPerChannelValues[] = {8, 10, 12};
// The actions answer one value.
inline constexpr int64_t kActionValues[] = {1};
