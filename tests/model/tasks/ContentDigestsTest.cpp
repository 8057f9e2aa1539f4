/*
 * Checks which duplicate candidates get a content digest and that the digest is the SHA-256 of the
 * file's bytes. `digestDuplicateCandidates` groups candidates by `duplicateDigestKey`, looks up
 * their paths by id and reads files only where a key is shared. The fixture supplies four small
 * files and the map from id to path, and tests add files or change the map before calling. What
 * happens to a hash that came with a candidate matters throughout: it stays when no read is
 * attempted and is cleared when the read fails.
 */
#include "model/tasks/ContentDigests.h"

#include "../ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Sha256.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Sets the fields these tests depend on: id, format, size and duration, and a hash when one is
// given to show whether it is kept or replaced.
DuplicateCandidate candidate(std::string id, std::string format, std::int64_t sizeKb, double duration,
                             std::optional<std::string> hash = std::nullopt) {
    DuplicateCandidate c;
    c.id = std::move(id);
    c.format = std::move(format);
    c.sizeKb = sizeKb;
    c.duration = duration;
    c.contentHash = std::move(hash);
    return c;
}

// The expected value, computed from bytes in memory and independently of the code that reads
// files.
std::string digestOf(const std::string& bytes) {
    const Sha256Digest digest = sha256(bytes);
    return hexEncodeDigest(digest);
}

class ContentDigests : public ::testing::Test {
protected:
    // Runs before each test, so a test may delete files or add paths freely. The contents differ
    // ("bytes of a", "bytes of b"), so a digest given to the wrong candidate would show.
    void SetUp() override {
        folder = testing::makeTemporaryFolder("digests");
        for (const char* name : {"a", "b", "c", "d"}) {
            writeFile(folder / (std::string(name) + ".wav"), std::string("bytes of ") + name);
            paths[name] = std::string(name) + ".wav";
        }
    }
    void writeFile(const fs::path& file, const std::string& bytes) { writeFileAtomically(file, bytes); }
    std::vector<std::optional<std::string>> hashes(const std::vector<DuplicateCandidate>& candidates) {
        std::vector<std::optional<std::string>> out;
        for (const DuplicateCandidate& c : candidates) {
            out.push_back(c.contentHash);
        }
        return out;
    }

    fs::path folder;
    // From candidate id to a path relative to `folder`. An id missing here means that no file can
    // be read for that candidate.
    std::unordered_map<std::string, std::string> paths;
};

TEST_F(ContentDigests, theKeyGroupsFormatFamiliesSizesAndHundredths) {
    struct Case {
        const char* name;
        DuplicateCandidate a, b;
        bool shared;
    };
    // Durations are compared in rounded hundredths of a second: 1.234 and 1.2349 both give 123,
    // but 1.236 gives 124. 0.125 gives 12.5, which rounds away from zero to 13 and meets 0.13;
    // rounding to even would give 12. The format text decides the family, not the file name, since
    // the files here all end in ".wav".
    const Case cases[] = {
        {"wav and aif of one length", candidate("a", "wav", 10, 1.234), candidate("b", "aif", 10, 1.2349),
         true},
        {"one hundredth apart", candidate("a", "wav", 10, 1.234), candidate("b", "wav", 10, 1.236), false},
        {"caf and aiff are pcm", candidate("a", "caf", 10, 2), candidate("b", "aiff", 10, 2), true},
        {"wav never meets mp3", candidate("a", "wav", 10, 2), candidate("b", "mp3", 10, 2), false},
        {"upper-case WAV is its own family", candidate("a", "WAV", 10, 2), candidate("b", "wav", 10, 2),
         false},
        {"other sizes", candidate("a", "wav", 10, 2), candidate("b", "wav", 11, 2), false},
        {"halves away from zero", candidate("a", "wav", 10, 0.125), candidate("b", "wav", 10, 0.13), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(duplicateDigestKey(c.a) == duplicateDigestKey(c.b), c.shared) << c.name;
        // Ties the key to its effect: with just two candidates, both get a digest when the keys
        // match and neither does when they differ. The contents play no part, as the two files
        // have different bytes.
        const auto digested = digestDuplicateCandidates({c.a, c.b}, folder, paths);
        EXPECT_EQ(digested[0].contentHash.has_value(), c.shared) << c.name;
        EXPECT_EQ(digested[1].contentHash.has_value(), c.shared) << c.name;
    }
}

TEST_F(ContentDigests, onlyCandidatesWithAPartnerAndAPathAreRead) {
    // "x" shares its key with no other candidate, and "no-path" has partners but no entry in
    // `paths`. Neither is read, so both keep the hash they came with, while the three others
    // receive digests.
    const std::vector<DuplicateCandidate> candidates{
        candidate("a", "wav", 10, 1), candidate("x", "mp3", 3, 9, "kept"), candidate("b", "wav", 10, 1),
        candidate("c", "wav", 10, 1), candidate("no-path", "wav", 10, 1, "as it came")};
    const auto digested = digestDuplicateCandidates(candidates, folder, paths);
    ASSERT_EQ(digested.size(), candidates.size());
    for (std::size_t i = 0; i < digested.size(); ++i) {
        EXPECT_EQ(digested[i].id, candidates[i].id); // input order kept
    }
    EXPECT_EQ(hashes(digested),
              (std::vector<std::optional<std::string>>{digestOf("bytes of a"), "kept", digestOf("bytes of b"),
                                                       digestOf("bytes of c"), "as it came"}));
}

TEST_F(ContentDigests, withoutALibraryFolderNothingChanges) {
    const std::vector<DuplicateCandidate> candidates{candidate("a", "wav", 10, 1, "old"),
                                                     candidate("b", "wav", 10, 1)};
    // The two candidates share a key and have paths, so the missing folder is the sole reason that
    // nothing is read. The first keeps "old" and the second still has no hash.
    EXPECT_EQ(digestDuplicateCandidates(candidates, std::nullopt, paths), candidates);
    EXPECT_TRUE(digestDuplicateCandidates({}, std::nullopt, paths).empty());
    EXPECT_TRUE(digestDuplicateCandidates({}, folder, paths).empty());
}

TEST_F(ContentDigests, unreadableFilesHaveNoDigest) {
    fs::remove(folder / "b.wav");
    // Opening a pipe for reading normally waits for a writer. None comes here, so a plain blocking
    // open would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    fs::create_directory(folder / "dir.wav");
    const fs::path outside = testing::makeTemporaryFolder("outside");
    // Holds the same bytes as "a.wav": if the link or the path out of the folder were followed,
    // the result would be that file's digest and not an empty one.
    writeFile(outside / "secret.wav", "bytes of a");
    fs::create_symlink(outside / "secret.wav", folder / "link.wav");
    paths["pipe"] = "pipe.wav";
    paths["dir"] = "dir.wav";
    paths["link"] = "link.wav";
    paths["escape"] = "../" + outside.filename().string() + "/secret.wav";
    // All six share one key, so the kind of file behind the path decides alone. The "stale" hashes
    // must be cleared: a path was given, but the file could not be read.
    const std::vector<DuplicateCandidate> candidates{candidate("a", "wav", 10, 1),
                                                     candidate("b", "wav", 10, 1, "stale"),
                                                     candidate("pipe", "wav", 10, 1),
                                                     candidate("dir", "wav", 10, 1),
                                                     candidate("link", "wav", 10, 1, "stale"),
                                                     candidate("escape", "wav", 10, 1)};
    const auto digested = digestDuplicateCandidates(candidates, folder, paths);
    EXPECT_EQ(hashes(digested),
              (std::vector<std::optional<std::string>>{digestOf("bytes of a"), std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(ContentDigests, theDigestOfAFileIsThatOfItsBytes) {
    writeFile(folder / "empty.wav", "");
    // An empty file has a digest like any other readable file; a missing one, checked below, gives
    // `nullopt`.
    EXPECT_EQ(contentDigest(folder / "empty.wav"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Three full pieces of 1 MiB and 17 bytes more, so the last read is a short one.
    std::string large(3 * 1'048'576 + 17, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        // `i * 7` alone repeats every 256 bytes, which would make the full pieces identical. The
        // slower `i / 1000` term makes them differ, so pieces taken in the wrong order would
        // change the digest.
        large[i] = static_cast<char>(i * 7 + i / 1000);
    }
    writeFile(folder / "large.wav", large); // crosses several 1 MiB pieces
    EXPECT_EQ(contentDigest(folder / "large.wav"), digestOf(large));
    EXPECT_EQ(contentDigest(folder / "missing.wav"), std::nullopt);
}

} // namespace
} // namespace zav
