// The set and get operations agree with the parameter lists that the interface hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "acq/params/lists.h"
#include "host/host_services.h"
#include "host/info_queries.h"
#include "tests/integration/params_fixture.h"

namespace kstest {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class ParamsNames : public ParamsTest {
 protected:
  std::vector<std::string> Names(int32_t query) {
    char* info = nullptr;
    Hcpar* values = nullptr;
    int32_t count = 0;
    EXPECT_EQ(record().Info(proc_id(), query, &info, &values, &count), H_MSG_OK);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) names.push_back(TextOf(values[i]));
    HXFree(proc_id(), values);
    return names;
  }
};

// Every listed name is known to both operations, except that the get refuses the write-only
// names and the set the read-only names, in any letter case.
TEST_F(ParamsNames, EveryListedNameIsKnownUnlessItsAccessForbids) {
  const std::vector<std::string> all = Names(kQueryParameters);
  const std::vector<std::string> read_only = Names(kQueryParametersReadOnly);
  const std::vector<std::string> write_only = Names(kQueryParametersWriteOnly);
  const std::set<std::string> ro(read_only.begin(), read_only.end());
  const std::set<std::string> wo(write_only.begin(), write_only.end());
  ASSERT_EQ(all.size(), g_ParamsList.size());
  ASSERT_EQ(ro.size(), g_ReadOnlyParamsList.size());
  ASSERT_EQ(wo.size(), g_WriteOnlyParamsList.size());

  FGInstance* instance = Unopened();
  for (const std::string& name : all) {
    for (const std::string& spelled : {name, Upper(name)}) {
      const GetAnswer got = Get(instance, spelled.c_str());
      EXPECT_EQ(got.status == H_ERR_FGPARAM, wo.count(name) == 1) << "get " << spelled;
      const Herror set = Set(instance, spelled.c_str(), IntCell(1));
      EXPECT_EQ(set == H_ERR_FGPARAM, ro.count(name) == 1) << "set " << spelled;
    }
  }
  for (const std::string& name : read_only) EXPECT_EQ(std::count(all.begin(), all.end(), name), 1);
  for (const std::string& name : write_only) EXPECT_EQ(std::count(all.begin(), all.end(), name), 1);
}

}  // namespace
}  // namespace kstest
