// Every file-system call of a clean run, failed, killed or cut by a power loss in turn: whatever happens,
// no sound is lost, no final name holds other bytes, and the result file tells the truth.
#include "MaintenanceTestSupport.h"

#include "maintenance/SoundCentralization.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace zav {
namespace {

using SC = SoundCentralization;
using testing::readBytes;
using testing::writeBytes;

// Thrown by the power-loss file system from the moment the power goes; deliberately no std::exception,
// so nothing in the engine can mistake it for a failed call and carry on.
struct PowerLoss {};

// The real file system, remembering what a power loss would take back: file data written since its last
// sync, and renames whose folder was not synced since. Removals count as durable at once (the worst case).
class PowerLossFs final : public Fs {
public:
    // cutAt is the number of the first call that fails, counted from 1. With zero or less the
    // power never goes, and calls are only passed on and recorded.
    explicit PowerLossFs(int cutAt)
        : cutAt_(cutAt) {}

    // As in the other overrides, step comes first, so the call at which the power goes never
    // reaches the disk.
    Attributes lstat(const std::filesystem::path& path) const override {
        step();
        return Fs::system().lstat(path);
    }
    Attributes stat(const std::filesystem::path& path) const override {
        step();
        return Fs::system().stat(path);
    }
    std::unique_ptr<Reader> openRead(const std::filesystem::path& path) const override {
        step();
        return Fs::system().openRead(path);
    }
    // The copy stays marked until sync is called for its path. Until then a power loss leaves it
    // empty.
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        step();
        Fs::system().copyFile(from, to);
        unsyncedData_.insert(to);
    }
    // One call has two effects: for a file it makes the data durable, for a folder the renames
    // into it. A rename is matched by the folder of its new name; the folder it came from plays no
    // part.
    void sync(const std::filesystem::path& path) const override {
        step();
        Fs::system().sync(path);
        unsyncedData_.erase(path);
        std::erase_if(pendingRenames_,
                      [&](const auto& rename) { return rename.second.parent_path() == path; });
    }
    void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        step();
        Fs::system().renameNoReplace(from, to);
        // Unsynced data belongs to the file and not to its name, so the mark follows the rename.
        // Otherwise a copy whose rename was synced, but whose data was not, would wrongly survive
        // whole.
        if (unsyncedData_.erase(from) > 0) {
            unsyncedData_.insert(to);
        }
        pendingRenames_.emplace_back(from, to);
    }
    void unlink(const std::filesystem::path& path) const override {
        step();
        Fs::system().unlink(path);
        unsyncedData_.erase(path);
    }
    void createFolders(const std::filesystem::path& path) const override {
        step();
        Fs::system().createFolders(path);
    }
    void removeFolder(const std::filesystem::path& path) const override {
        step();
        Fs::system().removeFolder(path);
    }
    std::vector<std::string> list(const std::filesystem::path& folder) const override {
        step();
        return Fs::system().list(folder);
    }
    std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) const override {
        step();
        return Fs::system().realPath(path);
    }
    // Nothing is recorded here, so the model counts the file as durable once the call returns.
    void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const override {
        step();
        Fs::system().writeAtomically(path, bytes);
    }
    bool canDelete(const std::filesystem::path& path) const override {
        step();
        return Fs::system().canDelete(path);
    }

    // What the disk holds after the power came back.
    void loseUnsyncedWork() const {
        // Newest first, because a later rename may build on an earlier one: after a to b and b to
        // c, c has to go back to b before b can go back to a.
        for (auto it = pendingRenames_.rbegin(); it != pendingRenames_.rend(); ++it) {
            const auto& [from, to] = *it;
            std::error_code error;
            std::filesystem::rename(to, from, error);
            // A rename that cannot be undone, for example because the file was unlinked since,
            // leaves the mark where it is. Otherwise the mark returns to the old name, so that the
            // loop below empties the right file.
            if (!error && unsyncedData_.erase(to) > 0) {
                unsyncedData_.insert(from);
            }
        }
        // This has to follow the undone renames, since the marks now carry the names the disk is
        // left with. Errors are ignored, as a marked file may be gone.
        for (const std::filesystem::path& path : unsyncedData_) {
            std::error_code error;
            std::filesystem::resize_file(path, 0, error);
        }
    }

    int calls() const { return calls_; }

private:
    // Throws at call cutAt_ and at each later one, so cleanup code that runs after the cut cannot
    // change the disk through this object either.
    void step() const {
        if (++calls_ >= cutAt_ && cutAt_ > 0) {
            throw PowerLoss{};
        }
    }

    int cutAt_;
    // The Fs methods are const, so the bookkeeping they update has to be mutable.
    mutable int calls_ = 0;
    mutable std::set<std::filesystem::path> unsyncedData_;
    mutable std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pendingRenames_;
};

// A 3 MiB sound with a sidecar in nested folders, a protected copy, moves and a folder to clean up.
struct Fixture {
    // Declared first, because root and central are built from it.
    testing::TemporaryFolder folder{"zav-maintenance", testing::memoryBackedFolder()};
    std::filesystem::path root = folder / "Drive";
    std::filesystem::path central = folder / "Central";
    // The bytes as they were written, by source path. The checks compare the disk with these.
    std::map<std::filesystem::path, std::string> originals;
    std::map<std::filesystem::path, std::string> sidecars;
    SC::Plan plan;

    // Scans and plans without the file system of the test, so only the calls of execute are
    // counted, failed or cut. guarded.wav lies beside cut.aep and is therefore copied; the other
    // three sounds are moved.
    Fixture() {
        std::filesystem::create_directories(central);
        add("Pack/Sub/big.wav", 3 << 20);
        add("Pack/Sub/Deeper/small.wav", 20000);
        add("Edit/guarded.wav", 5000);
        add("loose.wav", 7000);
        writeBytes(root / "Edit/cut.aep", "project");
        sidecars[root / "Pack/Sub/big.provenance.json"] = "{\"source\":\"https://example.org/big\"}";
        for (const auto& [path, bytes] : sidecars) {
            writeBytes(path, bytes);
        }
        const SC centralization;
        SC::Cancellation cancellation;
        const SC::Discovery discovery = centralization.discover({root}, central, {}, {}, cancellation, {});
        std::set<std::string> all;
        for (const SC::File& file : discovery.files) {
            all.insert(file.source.string());
        }
        plan = centralization.makePlan(discovery, all, SC::Layout::pack, SC::Policy::moveUnprotected, true,
                                       nullptr);
    }

    void add(const std::string& relative, std::size_t size) {
        // The right side of the assignment is evaluated first, so size() does not count the new
        // entry yet and the seeds run 1, 2, 3, 4. With different bytes for each sound, a mix-up of
        // two files shows.
        originals[root / relative] = testing::noiseBytes(size, static_cast<unsigned>(originals.size() + 1));
        writeBytes(root / relative, originals[root / relative]);
    }

    // The promises of the run, checked on disk. `crashed`: the run did not end, so its temporaries may
    // remain and the record may lag behind the last step.
    void expectSafe(bool crashed, const std::string& when) const {
        // At least one of original and copy must exist, and whichever exists must hold the full
        // bytes. Both may exist, as after a plain copy or in a move that stopped before its
        // removal.
        for (const SC::Entry& entry : plan.entries) {
            const std::string& bytes = originals.at(entry.file.source);
            const bool original = std::filesystem::exists(entry.file.source);
            const bool copy = std::filesystem::exists(entry.destination);
            if (original) {
                EXPECT_EQ(readBytes(entry.file.source), bytes)
                    << when << ": original changed " << entry.file.source;
            }
            if (copy) {
                EXPECT_EQ(readBytes(entry.destination), bytes)
                    << when << ": other bytes under " << entry.destination;
            }
            EXPECT_TRUE(original || copy) << when << ": lost " << entry.file.source;
        }
        // The source sidecar stays even when its sound is moved away.
        for (const auto& [path, bytes] : sidecars) {
            EXPECT_EQ(readBytes(path), bytes) << when << ": source sidecar";
        }
        const std::filesystem::path result =
            central / ".zav-centralization" / (plan.id.text() + "-result.json");
        // A run may stop before it writes a result, so a missing file is accepted. One that exists
        // has to parse, even after a kill or a power loss.
        if (std::filesystem::exists(result)) {
            nlohmann::json json;
            // A failed ASSERT leaves only this method, so the tests ask HasFailure afterwards to
            // end their loops.
            ASSERT_NO_THROW(json = nlohmann::json::parse(readBytes(result))) << when;
            for (const nlohmann::json& receipt : json["receipts"]) {
                // A receipt is tied to its plan entry by the relative destination. One that
                // matches no entry fails the check below.
                const SC::Entry* entry = nullptr;
                for (const SC::Entry& candidate : plan.entries) {
                    if (receipt["relative"] == candidate.relative) {
                        entry = &candidate;
                    }
                }
                ASSERT_NE(entry, nullptr) << when;
                EXPECT_EQ(receipt["digest"], hexEncodeDigest(sha256(originals.at(entry->file.source))))
                    << when;
                EXPECT_TRUE(std::filesystem::exists(entry->destination)) << when << ": receipt without copy";
                // The record may lag behind the disk but not run ahead of it. An original that is
                // gone without a claim is left to expectAccounted, which applies to finished runs.
                if (receipt["originalRemoved"] == true) {
                    EXPECT_FALSE(std::filesystem::exists(entry->file.source)) << when << ": claimed removal";
                }
            }
        }
        if (!crashed) {
            // A run that ended by itself must have cleared its temporaries, also after a failed
            // call. They are recognised by name, anywhere below central.
            std::error_code error;
            for (const auto& item : std::filesystem::recursive_directory_iterator(central, error)) {
                const std::string name = item.path().filename().string();
                EXPECT_FALSE(name.starts_with(".zav-transfer-") || name.starts_with(".zav-sidecar-") ||
                             name.find(".tmp-") != std::string::npos)
                    << when << ": temporary left " << item.path();
            }
        }
    }

    // A finished run accounts for every original it removed, in its report and its file.
    void expectAccounted(const SC::Report& report, const std::string& when) const {
        // Starts from the disk: a missing original needs a receipt with its source and
        // originalRemoved set. An original that is still there needs none, so a copy or a failed
        // move passes.
        for (const SC::Entry& entry : plan.entries) {
            if (std::filesystem::exists(entry.file.source)) {
                continue;
            }
            const bool reported =
                std::any_of(report.receipts.begin(), report.receipts.end(), [&](const auto& receipt) {
                    return receipt.source == entry.file.source && receipt.originalRemoved;
                });
            EXPECT_TRUE(reported) << when << ": removal not reported " << entry.file.source;
        }
        for (const SC::Receipt& receipt : report.receipts) {
            EXPECT_TRUE(std::filesystem::exists(receipt.destination)) << when;
        }
    }
};

// Runs the plan with no fault set and returns the number of file-system calls, the upper bound of
// the loops below. The counts make sure that the fixture still holds moves, a copy and a folder to
// remove; without them the fault tests could pass while proving little.
int callsOfACleanRun() {
    Fixture fixture;
    testing::FaultyFs counting;
    const SC centralization(counting);
    SC::Cancellation cancellation;
    const SC::Report report = centralization.execute(fixture.plan, cancellation, {});
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.movedCount(), 3u);
    EXPECT_EQ(report.copiedCount(), 1u);
    EXPECT_FALSE(report.removedFolders.empty());
    fixture.expectSafe(false, "clean run");
    return counting.calls;
}

TEST(CentralizationFaults, aFailedCallAtAnyPointLosesNothingAndLeavesNoTemporaries) {
    const int calls = callsOfACleanRun();
    // With few or no calls counted, the loops would pass without testing much.
    ASSERT_GT(calls, 50);
    for (const int error : {EIO, ENOSPC}) {
        // Runs from 1 to the last call of the clean run. A run changes its tree, so each step
        // needs a fresh Fixture, and as the trees are built alike, the call numbers carry over.
        for (int k = 1; k <= calls; ++k) {
            const std::string when =
                std::string(error == EIO ? "EIO" : "ENOSPC") + " at call " + std::to_string(k);
            Fixture fixture;
            testing::FaultyFs fs;
            fs.failAt = k;
            fs.error = error;
            const SC centralization(fs);
            SC::Cancellation cancellation;
            // Two outcomes are allowed. Either a report comes back, which must account for the
            // removals and must not call the failure a cancellation, or execute throws, and then
            // the originals must all be in place.
            try {
                const SC::Report report = centralization.execute(fixture.plan, cancellation, {});
                fixture.expectAccounted(report, when);
                EXPECT_FALSE(report.cancelled) << when;
            } catch (const std::exception&) {
                // Refused before the first sound: nothing may have moved.
                for (const auto& [path, bytes] : fixture.originals) {
                    EXPECT_TRUE(std::filesystem::exists(path)) << when;
                }
            }
            fixture.expectSafe(false, when);
            // EXPECT does not end a test, so without this return one defect would be reported
            // again for the remaining call numbers.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(CentralizationFaults, aProcessKilledAtAnyCallLosesNoSound) {
    const int calls = callsOfACleanRun();
    for (int k = 1; k <= calls; ++k) {
        const std::string when = "killed at call " + std::to_string(k);
        Fixture fixture;
        // SIGKILL ends a whole process, so the run happens in a child. The fixture exists before
        // the fork, which lets the parent check the same folder against the same plan.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            testing::FaultyFs fs;
            fs.onCall = [k](int number) {
                if (number == k) {
                    ::raise(SIGKILL);
                }
            };
            const SC centralization(fs);
            SC::Cancellation cancellation;
            // No exception may travel up into the child's copy of the test runner. The _exit that
            // follows skips destructors, so the child does not tear down the Fixture whose folder
            // the parent is about to check.
            try {
                centralization.execute(fixture.plan, cancellation, {});
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that ended normally never reached call k, and the step would have tested
        // nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << when;
        fixture.expectSafe(true, when);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(CentralizationFaults, aPowerLossAtAnyCallLosesNoSoundAndLeavesNoEmptyCopyUnderItsName) {
    const int calls = callsOfACleanRun();
    for (int k = 1; k <= calls; ++k) {
        const std::string when = "power lost at call " + std::to_string(k);
        Fixture fixture;
        // This run stays in the test's own process, because the list of unsynced work lives in
        // this object and is needed after the cut.
        const PowerLossFs fs(k);
        const SC centralization(fs);
        SC::Cancellation cancellation;
        bool cut = false;
        // An ordinary exception is swallowed here but leaves cut false, so the assertion below
        // fails if the power loss did not come through.
        try {
            centralization.execute(fixture.plan, cancellation, {});
        } catch (const PowerLoss&) {
            cut = true;
        } catch (const std::exception&) {
        }
        ASSERT_TRUE(cut) << when;
        // The disk has to fall back before it is checked. A copy renamed without any sync returns
        // to its temporary name, empty; an empty file stays under a final name only if the rename
        // was synced before the data.
        fs.loseUnsyncedWork();
        fixture.expectSafe(true, when);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace zav
