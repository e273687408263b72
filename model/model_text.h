// The model's own messages (a refused value, a profile's line, a file that cannot be used)
// are English templates with %1, %2 for their parts. A program that speaks the user's
// language installs a translator for them at start (the window and kamvio-ctl do, with Qt's
// translations, context "Model"); without one they stay English.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a template for Qt's lupdate; the model itself has no Qt (Qt's own is the same).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace kamvio {

using ModelTranslator = std::string (*)(const char* text);
// Installed once at start, before any other thread runs.
void SetModelTranslator(ModelTranslator translator);

// The template `text` in the user's language, its %1, %2, ... replaced by `parts` in turn;
// in English whatever the user's language when `translated` is false (for logs and scripts).
std::string ModelText(const char* text, std::initializer_list<std::string_view> parts = {},
                      bool translated = true);

}  // namespace kamvio
