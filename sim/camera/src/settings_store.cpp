/*
 * Keeps a camera's settings as doubles, checked against limits that come from a static table and
 * are adjusted to the camera's model. The table is built at compile time and indexed directly by
 * the enum value, which is why its order is asserted. DescribeSetting merges a row with the model;
 * the constructor takes the starting values from it, and Set takes the limits. Nothing here locks,
 * so callers sharing a store must serialise their access.
 */
#include "sim/camera/src/settings_store.h"

#include <cstring>
#include <string_view>

#include "camlib/camera_types.h"

namespace kssim {
namespace {

struct SettingRow {
  Setting id;
  const char* setter;
  const char* getter;
  int lines;
  int values;
  std::array<double, kMaxSettingValues> min;
  std::array<double, kMaxSettingValues> max;
  std::array<DefaultSource, kMaxSettingValues> defaults;
};

// The table turns its getter column into text, so a setting without a getter arrives as "none" and
// is stored as null.
constexpr const char* GetterOrNull(const char* name) {
  return std::string_view(name) == "none" ? nullptr : name;
}

// Lets a list with commas pass through KS_SIM_SETTING as one argument and come out as a braced
// initialiser.
#define KS_VALUES(...) \
  { __VA_ARGS__ }
#define KS_FIXED(v) (DefaultSource{v, false})
// The 0.0 stands until DescribeSetting replaces it; a new row with this default needs a case in
// the switch there, or the setting starts at 0.0.
#define KS_MODEL (DefaultSource{0.0, true})
constexpr SettingRow kSettings[] = {
#define KS_SIM_SETTING(id, pair, setter, getter, lines, values, minimum, maximum, defaults) \
  {Setting::id, #setter, GetterOrNull(#getter), lines, values, minimum, maximum, defaults},
#include "sim/camera/src/settings_list.inc"
#undef KS_SIM_SETTING
};
#undef KS_VALUES
#undef KS_FIXED
#undef KS_MODEL

// Lookups use the enum value as the row index without comparing ids, so a row out of place would
// silently apply another setting's limits.
constexpr bool RowsInEnumOrder() {
  for (size_t i = 0; i < std::size(kSettings); ++i) {
    if (static_cast<size_t>(kSettings[i].id) != i) return false;
  }
  return true;
}
static_assert(std::size(kSettings) == static_cast<size_t>(Setting::kCount));
static_assert(RowsInEnumOrder());

}  // namespace

SettingDescriptor DescribeSetting(Setting id, const CameraModel& model) {
  const SettingRow& row = kSettings[static_cast<size_t>(id)];
  SettingDescriptor described{row.id,     row.setter, row.getter, row.lines,
                              row.values, row.min,    row.max,    {}};
  for (int v = 0; v < row.values; ++v) described.defaults[v] = row.defaults[v].value;
  switch (id) {
    case Setting::kAnalogGain:
      described.min[0] = model.analog_gain_min;
      described.max[0] = model.analog_gain_max;
      described.defaults[0] = UnityAnalogGain(model);
      break;
    case Setting::kTriggerMode:
      // Modes count from 0: a model with 3 trigger modes accepts 0 to 2.
      described.max[0] = model.trigger_modes - 1;
      break;
    case Setting::kIspOutFormat:
      described.defaults[0] = model.color ? kOutputBgr24 : kOutputGray8;
      break;
    default:
      break;
  }
  return described;
}

// Matches the whole name, case included; id is left untouched when nothing matches.
bool FindSettingBySetter(const char* setter, Setting& id) {
  if (setter == nullptr) return false;
  for (const auto& row : kSettings) {
    if (std::strcmp(row.setter, setter) == 0) {
      id = row.id;
      return true;
    }
  }
  return false;
}

// Only the model's address is kept, and Set reads through it later, so the model must outlive the
// store.
SettingsStore::SettingsStore(const CameraModel& model) : model_(&model) {
  for (const auto& generic : kSettings) {
    const SettingDescriptor row = DescribeSetting(generic.id, model);
    auto& slot = values_[static_cast<size_t>(row.id)];
    for (int line = 0; line < row.lines; ++line) {
      for (int v = 0; v < row.values; ++v) slot.push_back(row.defaults[v]);
    }
  }
}

StoreResult SettingsStore::Set(Setting id, int line,
                               const std::array<double, kMaxSettingValues>& values) {
  const SettingRow& row = kSettings[static_cast<size_t>(id)];
  if (line < 0 || line >= row.lines) return StoreResult::kBadLine;
  const SettingDescriptor limits = DescribeSetting(id, *model_);
  for (int v = 0; v < row.values; ++v) {
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused too. All values are checked before the first is written.
    if (!(values[v] >= limits.min[v] && values[v] <= limits.max[v])) {
      return StoreResult::kOutOfRange;
    }
  }
  auto& slot = values_[static_cast<size_t>(id)];
  for (int v = 0; v < row.values; ++v) slot[line * row.values + v] = values[v];
  return StoreResult::kOk;
}

StoreResult SettingsStore::Get(Setting id, int line,
                               std::array<double, kMaxSettingValues>& values) const {
  const SettingRow& row = kSettings[static_cast<size_t>(id)];
  if (line < 0 || line >= row.lines) return StoreResult::kBadLine;
  const auto& slot = values_[static_cast<size_t>(id)];
  values = {};
  for (int v = 0; v < row.values; ++v) values[v] = slot[line * row.values + v];
  return StoreResult::kOk;
}

double SettingsStore::Value(Setting id, int value_index) const {
  return Value(id, 0, value_index);
}

// Unlike Get, checks neither index; the caller must stay within the row's lines and values.
double SettingsStore::Value(Setting id, int line, int value_index) const {
  const SettingRow& row = kSettings[static_cast<size_t>(id)];
  return values_[static_cast<size_t>(id)][line * row.values + value_index];
}

}  // namespace kssim
