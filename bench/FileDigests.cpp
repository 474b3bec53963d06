// The SHA-256 of every file of the simulated service's BenchFiles and BenchBig groups, made from
// the service's own content functions, in the form `sha256sum -c` reads ("DIGEST  NAME"), so
// bench/files-vs-peers.sh can check each byte every program saved.
//
// Usage: bench_file_digests FILES SIZE BIG [SEED (default 1, as the service's)]

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "groupsim/SimData.h"

namespace {

std::string Digest(std::uint64_t seed, const std::string& key) {
    const std::size_t size = groupsim::FileSize(seed, key);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<char> block(1u << 20);
    for (std::size_t at = 0; at < size; at += block.size()) {
        const std::size_t n = std::min(block.size(), size - at);
        groupsim::FileBytesAt(seed, key, at, block.data(), n);
        EVP_DigestUpdate(ctx.get(), block.data(), n);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &length);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", md[i]);
        hex += two;
    }
    return hex;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: bench_file_digests FILES SIZE BIG [SEED]\n");
        return 2;
    }
    groupsim::BenchData bench;
    bench.files = std::atoi(argv[1]);
    bench.fileSize = std::strtoull(argv[2], nullptr, 10);
    bench.bigFile = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
    for (const auto& g : groupsim::DemoData(seed, 0, bench).groups) {
        if (g.name != "BenchFiles" && g.name != "BenchBig") continue;
        for (const auto& f : g.files.files)
            std::printf("%s  %s\n", Digest(seed, g.name + "/files/" + f).c_str(), f.c_str());
    }
    return 0;
}
