#pragma once
// The module info of a VST3 bundle (Contents/Resources/moduleinfo.json), which hosts of
// VST3 3.7.5 and later read to list a module's classes without loading its binary.

#include "travesty/factory.h"

#include <string>
#include <vector>

namespace vst3host {

// The JSON text of the module info, from the factory's answers: the module's name (the
// bundle's name), its version (that of its first class), the factory information, and
// every class with its identifier in text form. A class without a vendor of its own
// gets the factory's.
std::string ModuleInfoJson(const std::string& moduleName, const v3_factory_info& factory,
                           const std::vector<v3_class_info_2>& classes);

} // namespace vst3host
