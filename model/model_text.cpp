#include "model/model_text.h"

namespace kamvio {

namespace {

ModelTranslator g_translator = nullptr;

}  // namespace

void SetModelTranslator(ModelTranslator translator) {
    g_translator = translator;
}

std::string ModelText(const char* text, std::initializer_list<std::string_view> parts,
                      bool translated) {
    const std::string templ = g_translator && translated ? g_translator(text) : std::string(text);
    std::string out;
    out.reserve(templ.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char next = i + 1 < templ.size() ? templ[i + 1] : '\0';
        const auto index = static_cast<std::size_t>(next - '1');
        // A part is put in as it is: a "%2" inside it is never replaced in turn.
        if (templ[i] == '%' && next >= '1' && next <= '9' && index < parts.size()) {
            out += parts.begin()[index];
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

}  // namespace kamvio
