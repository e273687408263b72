// kamvio-ctl's commands and options, and the texts made from them: --help, the manual
// page and the bash completion.
#pragma once

#include <span>
#include <string>

#include "doc/command_doc.h"

namespace kamvio {

std::span<const CommandDoc> CtlCommands();
std::span<const OptionDoc> CtlOptions();

std::string CtlHelp();
std::string CtlManPage();
std::string CtlBashCompletion();

}  // namespace kamvio
