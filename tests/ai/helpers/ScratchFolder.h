#pragma once

#include "TemporaryFolder.h"

namespace zav::testing {

using ScratchFolder = TemporaryFolder;

} // namespace zav::testing
