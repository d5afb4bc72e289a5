// A value for `set`, made ready by the catalogue before it is sent: a number takes the
// parameter's own type (a whole number for a float parameter becomes a float, a whole float for
// an integer parameter an integer), then it is checked against the range or the values.
#pragma once

#include <string>

#include "tools/ksacq/steps/parameter_catalogue.h"

namespace ksacq {

struct SetRefusal {
  std::string cause;  // what is wrong with the value
  std::string fix;    // what the catalogue accepts, and how to send it anyway
};

// The value converted to the catalogue's type, unless `forced`. A float that is no whole number
// for an integer parameter is kept as written (and refused by the check); a number that is one
// of a text parameter's values as written ("90" of rotate's) becomes that text.
host::Value InCatalogueType(const host::Value& value, const CatalogueAnswer& catalogue,
                            bool forced);

// Whether the catalogue accepts the value; false with the refusal. A text for a parameter whose
// values are numbers is left to the interface to refuse, which names the type to give.
bool CatalogueAccepts(const std::string& name, const host::Value& value,
                      const CatalogueAnswer& catalogue, SetRefusal* refusal);

// Whether a value read back stands for the one written: numbers alike (floats within a
// millionth), texts alike ignoring letter case.
bool SameSetting(const host::Value& written, const host::Value& read);

}  // namespace ksacq
