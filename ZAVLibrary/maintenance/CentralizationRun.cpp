// The run: verified copies, guarded removals of originals, and the transfer record after every step.
#include "maintenance/SoundCentralization.h"

#include "maintenance/CentralizationText.h"
#include "maintenance/Fs.h"
#include "platform/Failure.h"
#include "platform/Task.h"

#include <algorithm>
#include <map>

namespace zav {

using centralization::describe;
using centralization::itemExists;
using centralization::nameKey;

namespace {

const char* const invalidPlan = "Invalid transfer plan. Scan again.";
const char* const notVerified = "The copied audio could not be verified; original left in place.";

} // namespace

// A plan that breaks a rule ends in an exception before anything is written, and so does a failure
// to set up the record. From the loop on, a sound's standard exceptions go into the returned
// report, so one bad sound does not stop the ones after it.
SoundCentralization::Report SoundCentralization::execute(const Plan& plan, const Cancellation& cancellation,
                                                         const RunProgress& progress) const {
    // Runs a clean-up step whose own failure must not replace the error being handled.
    const auto ignoringErrors = [](auto&& step) {
        try {
            step();
        } catch (const std::exception&) {
        }
    };
    const std::filesystem::path& central = plan.destination;

    // A. Validation: nothing is written before the whole plan holds.
    if (plan.entries.empty()) {
        throw Failure("Select sounds to centralize.");
    }
    {
        // Sources are compared byte for byte, destinations by their name key. "Kick.wav" and
        // "kick.wav" in one folder are two valid sources, yet as destinations they collide,
        // because a case-insensitive volume would give both the same file.
        std::set<std::string> sources;
        std::set<std::string> destinations;
        for (const Entry& entry : plan.entries) {
            if (!sources.insert(entry.file.source.native()).second ||
                !destinations.insert(nameKey(entry.destination.native())).second) {
                throw Failure("Duplicate transfer entries. Review again.");
            }
        }
    }
    validateRoots(plan.roots, central);
    for (const Entry& entry : plan.entries) {
        cancellation.check();
        const File& file = entry.file;
        const bool knownRoot = std::find(plan.roots.begin(), plan.roots.end(), file.root) != plan.roots.end();
        // The destination must be exactly what the central folder and the relative path produce,
        // so the two fields of an entry cannot disagree. A protected sound is refused only as a
        // move; copying it passes, since a copy leaves the original alone.
        if (!knownRoot || entry.destination == file.source ||
            entry.destination != standardized(central / entry.relative) || entry.destination == central ||
            (entry.operation == Operation::move && file.protection)) {
            throw Failure(invalidPlan);
        }
        checkContainment(file.source, file.root);
        checkContainment(entry.destination, central);
        if (entry.operation == Operation::move && projectNearby(file.source, file.root)) {
            throw Failure("A project was found after review. Scan again to protect its audio: " +
                          file.source.string());
        }
        if (fileStamp(file.source) != file.stamp) {
            throw Failure("A sound changed since review. Scan again: " + file.source.string());
        }
        // The sidecar's name must be free as well, even if this sound has no sidecar now, because
        // one may exist by the time the sound is copied.
        if (itemExists(fs_, entry.destination) || itemExists(fs_, sidecarOf(entry.destination))) {
            throw Failure("A destination is now occupied. Review again: " + entry.destination.string());
        }
    }
    cancellation.check();

    // B. The transfer record, before the first sound is touched.
    const std::filesystem::path recordFolder = central / recordFolderName;
    checkContainment(recordFolder, central);
    fs_.createFolders(recordFolder);
    const std::string idText = plan.id.text();
    fs_.writeAtomically(recordFolder / (idText + "-plan.json"), encode(plan));
    Report report;
    report.planID = plan.id;
    report.journal = recordFolder / (idText + "-result.json");
    // Each save writes the whole report again under the same name, so the record shows the state
    // after the latest step that was saved.
    const auto saveReport = [&] { fs_.writeAtomically(*report.journal, encode(report)); };
    saveReport();

    // C. One sound after another.
    const std::size_t total = plan.entries.size();
    for (std::size_t i = 0; i < total; ++i) {
        // A stop between two sounds ends the loop and still returns a report of what was done,
        // whereas a stop during validation throws.
        if (cancellation.stopped()) {
            report.cancelled = true;
            break;
        }
        const Entry& entry = plan.entries[i];
        const File& file = entry.file;
        const std::filesystem::path folder = entry.destination.parent_path();
        // The temporary file lies in the destination's own folder, so giving it the final name is
        // a rename and not a second copy. The leading dot makes the discovery scan pass over it.
        const std::filesystem::path temporary = folder / (".zav-transfer-" + Uuid::random().text());
        const std::filesystem::path sourceSidecar = sidecarOf(file.source);
        const std::filesystem::path destinationSidecar = sidecarOf(entry.destination);
        bool sidecarPlaced = false;
        // Set once the audio has its final name, so it also tells the handler below which side of
        // that step a failure fell on. It is an index into the receipts and stays valid when that
        // vector grows.
        std::optional<std::size_t> receipt;
        try {
            checkContainment(file.source, file.root);
            const Stamp stamp0 = fileStamp(file.source);
            if (stamp0 != file.stamp) {
                throw Failure("Original changed after review; left in place.");
            }
            checkContainment(entry.destination, central);
            fs_.createFolders(folder);
            fs_.copyFile(file.source, temporary);
            // The original is hashed after the copy was made and its stamp is read again after
            // both digests. A write to it during the copy or the hashing therefore shows up as a
            // different digest or a different stamp.
            const std::string digest = fileDigest(file.source, &cancellation);
            if (fileDigest(temporary, &cancellation) != digest || fileStamp(file.source) != stamp0) {
                throw Failure(notVerified);
            }
            // The sidecar gets its final name before the audio does, so a centralized sound does
            // not appear without the sidecar that belongs to it.
            if (itemExists(fs_, sourceSidecar)) {
                checkContainment(sourceSidecar, file.root);
                const Stamp sidecarStamp = fileStamp(sourceSidecar);
                const std::filesystem::path sidecarCopy = folder / (".zav-sidecar-" + Uuid::random().text());
                try {
                    fs_.copyFile(sourceSidecar, sidecarCopy);
                    if (fileDigest(sidecarCopy, &cancellation) != fileDigest(sourceSidecar, &cancellation) ||
                        fileStamp(sourceSidecar) != sidecarStamp) {
                        throw Failure("Provenance changed; original left in place.");
                    }
                    fs_.sync(sidecarCopy);
                    fs_.renameNoReplace(sidecarCopy, destinationSidecar);
                    sidecarPlaced = true;
                } catch (...) {
                    ignoringErrors([&] { fs_.unlink(sidecarCopy); });
                    throw;
                }
            }
            checkContainment(entry.destination, central);
            // The copy's bytes reach the disk before it takes its final name, so a power loss never
            // leaves an empty file under a name the record calls verified.
            fs_.sync(temporary);
            fs_.renameNoReplace(temporary, entry.destination);
            report.receipts.push_back(Receipt{file.source, entry.destination, entry.relative, entry.operation,
                                              digest, false, std::nullopt});
            receipt = report.receipts.size() - 1;
            // The new names reach the disk before the record claims them and before any original goes.
            fs_.sync(folder);
            // If this save fails, the exception skips the removal below, so an original is not
            // deleted while its copy is unrecorded.
            saveReport();
            // A stop requested by now turns the move into a copy: the receipt stays, with the
            // original not marked as removed.
            if (entry.operation == Operation::move && !cancellation.stopped()) {
                if (projectNearby(file.source, file.root)) {
                    throw Failure("A project appeared during transfer. Original kept in place.");
                }
                checkContainment(file.source, file.root);
                // The original may have been edited since it was copied, and removing it then
                // would lose the edit. The stamp is compared first, so a visible change is caught
                // without reading the whole file again.
                if (fileStamp(file.source) != stamp0 || fileDigest(file.source, &cancellation) != digest) {
                    throw Failure(
                        "Original changed during transfer; verified central copy kept, original left in "
                        "place.");
                }
                fs_.unlink(file.source);
                report.receipts[*receipt].originalRemoved = true;
                saveReport();
            }
        } catch (const std::exception& error) {
            ignoringErrors([&] { fs_.unlink(temporary); });
            // A sidecar without its audio is withdrawn. Once a receipt exists the audio is in
            // place and its sidecar stays with it.
            if (sidecarPlaced && !receipt) {
                ignoringErrors([&] { fs_.unlink(destinationSidecar); });
            }
            // Cancelling is not listed as a failure, but a receipt that already exists still gets
            // the error's text.
            if (dynamic_cast<const CancellationError*>(&error) != nullptr) {
                report.cancelled = true;
            } else {
                report.failures.push_back(file.source.string() + ": " + describe(error));
            }
            if (receipt) {
                report.receipts[*receipt].error = describe(error);
            }
        }
        if (progress) {
            progress(i + 1, total);
        }
        // Without a working record no further sound is touched, since later removals could not be
        // traced.
        try {
            saveReport();
        } catch (const std::exception& error) {
            report.failures.push_back("Could not save the transfer record: " + describe(error));
            break;
        }
        if (report.cancelled) {
            break;
        }
    }

    // F. Clean-up of folders that moves left empty, then the final record.
    if (cancellation.stopped()) {
        report.cancelled = true;
    }
    if (plan.cleanEmptyFolders && !report.cancelled) {
        // Receipts do not carry the root, so it is looked up by source. Validation made the
        // sources unique and each receipt comes from an entry, so the lookup below finds its key.
        std::map<std::string, std::filesystem::path> rootOf;
        for (const Entry& entry : plan.entries) {
            rootOf.emplace(entry.file.source.native(), entry.file.root);
        }
        for (const Receipt& receipt : report.receipts) {
            if (!receipt.originalRemoved) {
                continue;
            }
            const std::filesystem::path& root = rootOf.at(receipt.source.native());
            // Climbs from the moved sound towards its root. With root /S and source
            // /S/Drums/Kicks/a.wav it tries /S/Drums/Kicks, then /S/Drums, and stops at /S. It
            // also stops at a folder that holds the central folder.
            for (std::filesystem::path folder = receipt.source.parent_path();;
                 folder = folder.parent_path()) {
                if (folder == root || !isInside(folder, root) || isInside(central, folder)) {
                    break;
                }
                try {
                    checkContainment(folder, root);
                    fs_.removeFolder(folder);
                } catch (const std::exception&) {
                    // A folder that cannot be removed ends the climb, because its parents still
                    // hold it.
                    break;
                }
                report.removedFolders.push_back(folder.string());
            }
        }
    }
    // The sounds are already transferred here, so a failed save is added to the report and not
    // thrown, which would lose the result.
    try {
        saveReport();
    } catch (const std::exception& error) {
        report.failures.push_back("The latest transfer record could not be saved: " + describe(error));
    }
    return report;
}

} // namespace zav
