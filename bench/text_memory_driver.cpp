// One run of the text engine on its largest text, for scripts/bench-text-memory to measure
// with /usr/bin/time -v: every buffer a real run holds is held here too (the input text,
// both streams, the body, the result), and nothing else.
//   text_memory_driver encrypt OUT   encrypts 15,750,000 bytes and writes the ciphertext
//   text_memory_driver decrypt IN    decrypts that ciphertext and checks the text
#include "vextrel/gearbox.h"
#include "vextrel/messages.h"
#include "vextrel/text_engine.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

std::string largestText() {
    std::string text(vextrel::kTextMaxPlainBytes, 'a');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

int fail(const char* what) {
    std::fprintf(stderr, "text_memory_driver: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return fail("usage: text_memory_driver encrypt|decrypt FILE");
    }
    const std::string_view mode = argv[1];
    vextrel::TextEngine engine;
    vextrel::TextArguments arguments{
        vextrel::Gearbox().basicPasswordHash(std::string_view("memory bench")), {}};
    if (mode == "encrypt") {
        arguments.text = largestText();
        const vextrel::TextResult result = engine.textEncryptor(arguments);
        if (result.size() != 2) {
            return fail("encryption failed");
        }
        std::ofstream(argv[2], std::ios::binary) << result[1];
        return 0;
    }
    if (mode == "decrypt") {
        std::ifstream in(argv[2], std::ios::binary);
        arguments.text.assign(std::istreambuf_iterator<char>(in), {});
        const vextrel::TextResult result = engine.textDecryptor(arguments);
        if (result.size() != 2 || result[0] != vextrel::kVerdictSuccess ||
            result[1] != largestText()) {
            return fail("decryption did not give the text back");
        }
        return 0;
    }
    return fail("the mode is encrypt or decrypt");
}
