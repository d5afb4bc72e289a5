#include "acq/catalogue.h"

#include <optional>

#include "acq/text.h"

namespace {

enum class Type : uint8_t { kInteger, kFloat, kString };
// kGeneric: a host parameter the interface describes but does not list as its own.
enum class Access : uint8_t { kReadWrite, kReadOnly, kWriteOnly, kGeneric };

struct Range {
  double minimum;
  double maximum;
  double step;
  double initial;
};

struct Param {
  const char* name;
  Type type;
  Access access;
  std::optional<Range> range = std::nullopt;
  std::span<const EnumText> texts = {};    // "_values" answer when it lists texts
  std::span<const int64_t> integers = {};  // "_values" answer when it lists integers
  const char* description = nullptr;       // null: no "_description" answer
  int write_only_rank = 0;                 // position in g_WriteOnlyParamsList, from 1
};

constexpr int64_t kActionValues[] = {1};
// Output line 1 lists two of the three modes it accepts.
constexpr EnumText kOutput1ListedModes[] = {{"GPOutput", 3}, {"PWMOutput", 4}};

constexpr Type kInt = Type::kInteger;
constexpr Type kFloat = Type::kFloat;
constexpr Type kText = Type::kString;
constexpr Access kRW = Access::kReadWrite;
constexpr Access kRO = Access::kReadOnly;
constexpr Access kWO = Access::kWriteOnly;

// The one catalogue table. Listed rows are in the order of g_ParamsList; each answerer searches
// the rows in this order (every name differs, so the order decides nothing but the time taken).
constexpr Param kParams[] = {
    {.name = "bits_per_channel",
     .type = kInt,
     .access = Access::kGeneric,
     .integers = kBitsPerChannelValues,
     .description = "Specifies the desired bits per channel in the HALCON image"},
    {.name = "camera_play",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "Resume or start the video",
     .write_only_rank = 1},
    {.name = "software_trig",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "When camera is set in software trigger mode ,call this to make a software "
                    "trigger,the camera will output a frame in each software trigger",
     .write_only_rank = 4},
    {.name = "camera_pause",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "Pause the video",
     .write_only_rank = 2},
    {.name = "grab_timeout",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 32767, 1, 1000},
     .description = "Specifies the desired timeout for aborting a pending grab in milliseconds"},
    {.name = "show_camera_settings",
     .type = kInt,
     .access = kWO,
     .integers = kActionValues,
     .description = "show the settings window of the camera",
     .write_only_rank = 3},
    {.name = "shutter",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 5000000, 100, 100000},
     .description = "The exposure time of the camera ,the unit is us"},
    {.name = "contrast",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 200, 1, 100},
     .description = "The contrast of the camera"},
    {.name = "gamma",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 1000, 1, 100},
     .description = "The gamma of the camera"},
    {.name = "exposure_mode",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 1, 1, 1},
     .description = "The exposure mode of the camera, 0:manual  1:auto"},
    {.name = "auto_exposure_target",
     .type = kInt,
     .access = kRW,
     .range = Range{40, 160, 1, 120},
     .description = "Automatic exposure target brightness"},
    {.name = "frame_speed",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 2, 1, 0},
     .description = "The frame speed of the camera,0 means lowest,2 means highest"},
    {.name = "anti_flick",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 2, 1, 0},
     .description = "The anti-flick mode of the camera,0 means not enable anti-flick,1 means 50hz "
                    "anti-flick,2 means 60 hz anti-flick"},
    {.name = "horizontal_mirror_enable",
     .type = kText,
     .access = kRW,
     .texts = kEnableStates,
     .description = "Camera's horizontal mirroring enable status"},
    {.name = "vertical_mirror_enable",
     .type = kText,
     .access = kRW,
     .texts = kEnableStates,
     .description = "Camera's vertical mirroring enabled state"},
    {.name = "sharpness",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 100, 1, 0},
     .description = "The sharpness of the camera"},
    {.name = "noise_reduction_2d",
     .type = kText,
     .access = kRW,
     .texts = kEnableStates,
     .description = "2d noise reduction status of the camera"},
    {.name = "noise_reduction_3d",
     .type = kText,
     .access = kRW,
     .texts = g_Noise3DList,
     .description = "3d noise reduction parameters of the camera"},
    {.name = "rotate",
     .type = kText,
     .access = kRW,
     .texts = g_RotationList,
     .description = "Camera rotation parameters"},
    {.name = "monochrome_enable",
     .type = kText,
     .access = kRW,
     .texts = kEnableStates,
     .description = "The camera's mono mode enable status"},
    {.name = "inverse_enable",
     .type = kText,
     .access = kRW,
     .texts = kEnableStates,
     .description = "Camera negative mode enable status"},
    {.name = "resolution",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 255, 1, 0},
     .description = "The resolution index of the camera, The 255 is ROI other preset"},
    // The separator after "full pixels" is a full-width comma in the GBK code page.
    {.name = "resolution_mod",
     .type = kText,
     .access = kRW,
     .texts = kResolutionModes,
     .description = "'Normal' full pixels"
                    "\xA3\xAC"
                    "'BINSUM2X' sum2x2 pixels, 'BINAVR2X' average2x2 pixels"},
    {.name = "offsetX",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 16384, 1, 0},
     .description = "Image Offset Column"},
    {.name = "offsetY",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 16384, 1, 0},
     .description = "Image Offset Row"},
    {.name = "width",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 16384, 1, 640},
     .description = "Image width"},
    {.name = "height",
     .type = kInt,
     .access = kRW,
     .range = Range{1, 16384, 1, 480},
     .description = "Image height"},
    {.name = "trigger_mode",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 2, 1, 0},
     .description = "The trig mode of the camra,0 means continuas mode,1 means software trigger "
                    "mode ,2 means hardware trigmode"},
    {.name = "trigger_level_jitter_time",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 10000000, 1, 0},
     .description = "The trig jitter time of the camra, in microseconds"},
    {.name = "trigger_delay_time",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 10000000, 1, 0},
     .description = "The trig delay time of the camra, in microseconds"},
    {.name = "trigger_shutter_mode",
     .type = kText,
     .access = kRW,
     .texts = kTriggerShutterModes,
     .description = "The shutter mode of the camra"},
    {.name = "trigger_signal_type",
     .type = kText,
     .access = kRW,
     .texts = kTriggerSignalTypes,
     .description = "The trigger signal type of the camra"},
    {.name = "strobe_mode",
     .type = kText,
     .access = kRW,
     .texts = kStrobeModes,
     .description = "The strobe mode of the camra"},
    {.name = "strobe_polarity",
     .type = kText,
     .access = kRW,
     .texts = kStrobePolarities,
     .description = "The strobe polarity of the camra"},
    {.name = "strobe_delay_time",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 10000000, 1, 50},
     .description = "The strobe delay time of the camra, in microseconds"},
    {.name = "strobe_pulse_width",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 10000000, 1, 10},
     .description = "The strobe width of the camra, in microseconds"},
    {.name = "color_temperature",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 3, 1, 2},
     .description = "The color temperature of the camera"},
    {.name = "red_gain",
     .type = kFloat,
     .access = kRW,
     .range = Range{0.1, 4.0, 0.1, 1.0},
     .description = "Red channel gain of the camera"},
    {.name = "green_gain",
     .type = kFloat,
     .access = kRW,
     .range = Range{0.1, 4.0, 0.1, 1.0},
     .description = "Green channel gain of the camera"},
    {.name = "blue_gain",
     .type = kFloat,
     .access = kRW,
     .range = Range{0.1, 4.0, 0.1, 1.0},
     .description = "Blue channel gain of the camera"},
    {.name = "saturation",
     .type = kInt,
     .access = kRW,
     .range = Range{0, 200, 1, 100},
     .description = "Saturation of the camera"},
    {.name = "gain",
     .type = kFloat,
     .access = kRW,
     .range = Range{1.0, 15.0, 0.1, 1.0},
     .description = "Analog gain of the camera"},
    {.name = "color_space",
     .type = kText,
     .access = kRW,
     .texts = kColorSpaces,
     .description = "The color format of the image"},
    {.name = "In0Mod", .type = kText, .access = kRW, .texts = kInputLineModes},
    {.name = "Out0Mod", .type = kText, .access = kRW, .texts = kOutputLineModes},
    {.name = "Out1Mod", .type = kText, .access = kRW, .texts = kOutput1ListedModes},
    {.name = "GPI0", .type = kInt, .access = kRO},
    {.name = "GPI1", .type = kInt, .access = kRO},
    {.name = "GPO0", .type = kInt, .access = kRW},
    {.name = "GPO1", .type = kInt, .access = kRW},
    {.name = "GPO2", .type = kInt, .access = kRW},
    {.name = "GPO3", .type = kInt, .access = kRW},
    {.name = "PWMOut0Cycle", .type = kInt, .access = kRW},
    {.name = "PWMOut0Duty", .type = kInt, .access = kRW, .range = Range{1, 99, 1, 50}},
    {.name = "PWMOut1Cycle", .type = kInt, .access = kRW},
    {.name = "PWMOut1Duty", .type = kInt, .access = kRW, .range = Range{1, 99, 1, 50}},
    {.name = "serial_number", .type = kText, .access = kRO},
};

constexpr bool Listed(const Param& p) {
  return p.access != Access::kGeneric;
}
constexpr bool HasValues(const Param& p) {
  return !p.texts.empty() || !p.integers.empty();
}

template <typename Pred>
constexpr size_t CountRows(Pred pred) {
  size_t n = 0;
  for (const Param& p : kParams) n += pred(p) ? 1 : 0;
  return n;
}

// The names of the rows that pred selects, in table order.
template <size_t N, typename Pred>
constexpr std::array<const char*, N> NamesOf(Pred pred) {
  std::array<const char*, N> names{};
  size_t n = 0;
  for (const Param& p : kParams) {
    if (pred(p)) names[n++] = p.name;
  }
  return names;
}

constexpr std::array<const char*, 4> WriteOnlyNames() {
  std::array<const char*, 4> names{};
  for (const Param& p : kParams) {
    if (p.access == Access::kWriteOnly) names[p.write_only_rank - 1] = p.name;
  }
  return names;
}

constexpr auto kIsReadOnly = [](const Param& p) { return p.access == Access::kReadOnly; };

static_assert(CountRows(Listed) == kParamCount);
static_assert(CountRows(kIsReadOnly) == 3);
static_assert(CountRows([](const Param& p) { return p.access == Access::kWriteOnly; }) == 4);
static_assert(CountRows([](const Param& p) { return p.range.has_value(); }) == 27);
static_assert(CountRows(HasValues) == 21);
static_assert(CountRows([](const Param& p) { return p.description != nullptr; }) == 43);

// True when query is name followed by suffix, letter case ignored throughout.
bool IsQueryFor(const char* query, const char* name, const char* suffix) {
  for (const char* part : {name, suffix}) {
    for (; *part != '\0'; ++part, ++query) {
      if (LowerAscii(*query) != LowerAscii(*part)) return false;
    }
  }
  return *query == '\0';
}

const Param* FindQuery(const char* query, const char* suffix, bool (*answers)(const Param&)) {
  if (query == nullptr) return nullptr;
  for (const Param& p : kParams) {
    if (answers(p) && IsQueryFor(query, p.name, suffix)) return &p;
  }
  return nullptr;
}

}  // namespace

const std::array<const char*, kParamCount> g_ParamsList = NamesOf<kParamCount>(Listed);
const std::array<const char*, 3> g_ReadOnlyParamsList = NamesOf<3>(kIsReadOnly);
const std::array<const char*, 4> g_WriteOnlyParamsList = WriteOnlyNames();

const EnumText* FindEnumText(std::span<const EnumText> list, const char* text) {
  for (const EnumText& entry : list) {
    if (EqualsIgnoringCase(entry.text, text)) return &entry;
  }
  return nullptr;
}

const char* EnumTextOf(std::span<const EnumText> list, int32_t number) {
  for (const EnumText& entry : list) {
    if (entry.number == number) return entry.text;
  }
  return nullptr;
}

Herror GetParamRange(const char* query, Hcpar* cells, int32_t* count) {
  const Param* p =
      FindQuery(query, "_range", [](const Param& row) { return row.range.has_value(); });
  if (p == nullptr) return H_ERR_FGPARAM;
  const Range& r = *p->range;
  const double values[] = {r.minimum, r.maximum, r.step, r.initial};
  for (int i = 0; i < 4; ++i) {
    if (p->type == Type::kFloat) {
      PutFloatCell(cells[i], values[i]);
    } else {
      PutIntegerCell(cells[i], static_cast<int64_t>(values[i]));
    }
  }
  *count = 4;
  return H_MSG_OK;
}

Herror GetParamValues(const char* query, Hcpar* cells, int32_t* count) {
  const Param* p = FindQuery(query, "_values", HasValues);
  if (p == nullptr) return H_ERR_FGPARAM;
  int32_t n = 0;
  for (const EnumText& entry : p->texts) PutTextCell(cells[n++], entry.text);
  for (const int64_t value : p->integers) PutIntegerCell(cells[n++], value);
  // The actions (the write-only parameters) leave the caller's count of 1 standing.
  if (p->access != Access::kWriteOnly) *count = n;
  return H_MSG_OK;
}

Herror GetParamDescription(const char* query, Hcpar* cell) {
  const Param* p =
      FindQuery(query, "_description", [](const Param& row) { return row.description != nullptr; });
  if (p == nullptr) return H_ERR_FGPARAM;
  PutTextCell(*cell, p->description);
  return H_MSG_OK;
}
