// A command-line front on the file engine for whole-run measurements (peak memory under
// /usr/bin/time -v, timings on real disks). Not part of the product.
//
//   vextrel_file_driver encrypt|decrypt PASSWORD WRITE_FOLDER FILE...
//   vextrel_file_driver forge PASSWORD ENCRYPTED_FILE OUTPUT_FILE PLAIN_LENGTH SIZE [PADDING]
//
// forge rewrites the plain length a good encrypted file claims (keeping its message seed, so
// the file still deciphers), optionally its padding length (0 to 255), and pads the result
// with zeros to SIZE bytes: the hostile file a wrong password or a damaged lead-in block
// amounts to.
#include "vextrel/file_engine.h"
#include "vextrel_file_reference.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int usage() {
    std::fprintf(stderr,
                 "usage: vextrel_file_driver encrypt|decrypt PASSWORD WRITE_FOLDER FILE...\n"
                 "       vextrel_file_driver forge PASSWORD ENCRYPTED OUTPUT PLAIN_LENGTH SIZE "
                 "[PADDING]\n");
    return 2;
}

int forge(const vextrel::SecureBytes& hash, const fs::path& from, const fs::path& to,
          std::int64_t plainLength, std::uint64_t size, int paddingLength) {
    std::ifstream in(from, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    vextrel::test::DecodedFile decoded =
        vextrel::test::decodeFile(file, hash.span(), vextrel::kStreamSteps);
    decoded.recipe.plainLength = plainLength;
    if (paddingLength >= 0) {
        decoded.recipe.padding.assign(static_cast<std::size_t>(paddingLength), 'p');
    }
    const std::vector<std::uint8_t> forged =
        vextrel::test::encodeFile(decoded.recipe, hash.span(), vextrel::kStreamSteps);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(forged.data()),
              static_cast<std::streamsize>(forged.size()));
    out.close();
    if (size > forged.size()) {
        fs::resize_file(to, size);
    }
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return usage();
    }
    const std::string mode = argv[1];
    vextrel::SecureBytes hash = vextrel::Gearbox().basicPasswordHash(std::string_view(argv[2]));
    if (mode == "forge") {
        if (argc != 7 && argc != 8) {
            return usage();
        }
        const int padding = argc == 8 ? std::atoi(argv[7]) : -1;
        if (padding > 255) {
            return usage();
        }
        return forge(hash, argv[3], argv[4], std::strtoll(argv[5], nullptr, 10),
                     std::strtoull(argv[6], nullptr, 10), padding);
    }
    if (mode != "encrypt" && mode != "decrypt") {
        return usage();
    }
    vextrel::FileEngineOptions options;
    options.pauseBetweenFiles = std::chrono::milliseconds(0);
    vextrel::FileBatchArguments args{std::move(hash), argv[3], {}, mode};
    for (int i = 4; i < argc; ++i) {
        args.files.emplace_back(argv[i]);
    }
    int failures = 0;
    for (const std::string& line : vextrel::FileEngine(options).manager(args)) {
        std::printf("%s\n", line.c_str());
        failures += line.rfind('*', 0) == 0 ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}
