/*
 * Checks SHA-256 digests against fixed message and digest pairs, hashed whole and in pieces. File
 * digests are compared with the in-memory digest of the same content, so they rely on the one-shot
 * check. Hex text is tested on its own because the vector checks compare through it.
 */
#include "platform/Sha256.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zav {
namespace {

struct Vector {
    std::string message;
    const char* digest;
};

std::vector<Vector> knownVectors() {
    // The 56-byte message leaves no room for the padding byte and 8-byte length (65 > 64), forcing
    // a second block; a million bytes fill exactly 15625 blocks.
    return {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

TEST(Sha256, oneShotMatchesTheStandardVectors) {
    for (const auto& v : knownVectors()) {
        SCOPED_TRACE(v.message.substr(0, 20));
        EXPECT_EQ(hexEncodeDigest(sha256(v.message)), v.digest);
    }
}

TEST(Sha256, piecesGiveTheSameDigestAsTheWholeAndFinishStartsOver) {
    for (const auto& v : knownVectors()) {
        SCOPED_TRACE(v.message.substr(0, 20));
        Sha256 digest;
        // Uneven pieces, including empty ones, across the 64-byte block boundaries.
        std::size_t offset = 0;
        // Sizes cycle through 0, 3, 24, 21, so four steps advance 48 bytes; the + 3 gets the loop
        // past zero. An empty message reaches finish() without any update.
        for (std::size_t piece = 0; offset < v.message.size(); piece = (piece * 7 + 3) % 150) {
            const std::size_t size = std::min(piece, v.message.size() - offset);
            digest.update(std::string_view(v.message).substr(offset, size));
            offset += size;
        }
        EXPECT_EQ(hexEncodeDigest(digest.finish()), v.digest);
        digest.update("abc");
        EXPECT_EQ(hexEncodeDigest(digest.finish()),
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
}

TEST(Sha256, fileDigestStreamsAcrossBlocks) {
    const auto folder = testRunFolder() / "sha256";
    // Sizes around the 1 MiB read block: below, exactly, and spanning three blocks.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{5} << 19) + 3}) {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The byte pattern repeats only after 2 MiB, so hashing the first block again in place
            // of the second changes the digest.
            content[i] = static_cast<char>((i * 2654435761u) >> 13);
        }
        const auto file = folder / ("file-" + std::to_string(size));
        writeFileAtomically(file, content);
        EXPECT_EQ(sha256OfFile(file), sha256(content));
    }
    // A missing file must throw, not pass for the empty one tested above.
    EXPECT_THROW(sha256OfFile(folder / "missing"), std::filesystem::filesystem_error);
}

TEST(Sha256, hexEncodingIsTwoLowerCaseDigitsPerByte) {
    const std::vector<std::uint8_t> bytes{0x00, 0x0f, 0xa0, 0xff, 0x5c};
    EXPECT_EQ(hexEncodeDigest(bytes), "000fa0ff5c");
    EXPECT_EQ(hexEncodeDigest(sha256("x")).size(), 64u);
}

} // namespace
} // namespace zav
