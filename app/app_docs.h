// kamvio-cam-control's options, and the texts made from them: --help and the manual page.
#pragma once

#include <span>
#include <string>

#include "doc/command_doc.h"

namespace kamvio {

std::span<const OptionDoc> AppOptions();
std::string AppHelp();
std::string AppManPage();

}  // namespace kamvio
