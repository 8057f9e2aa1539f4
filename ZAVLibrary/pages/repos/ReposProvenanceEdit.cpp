/*
 * Turns a download into the four editable texts and turns the edited texts back into a provenance
 * record. Both directions branch on whether the download already has a provenance.
 */
#include "pages/repos/ReposProvenanceEdit.h"

#include "pages/repos/ReposCellTexts.h"
#include "repository/DownloadManager.h"

namespace zav {

ProvenanceFields provenanceFields(const DownloadRecord& download) {
    if (!download.provenance) {
        return {download.name, {}, {}, {}};
    }
    const Provenance& provenance = *download.provenance;
    return {provenance.title, provenance.author, provenance.sourcePage, provenance.license};
}

Provenance provenanceToSave(const DownloadRecord& download, const ProvenanceFields& fields,
                            std::string_view fileBytes, std::string now) {
    Provenance record;
    if (download.provenance) {
        // From here `fileBytes` and `now` go unused: the stored size, digest and date stay.
        record = *download.provenance;
    } else {
        record.schema = 1;
        record.source = "url";
        record.retrieved = std::move(now);
        record.sizeBytes = static_cast<std::int64_t>(fileBytes.size());
        // Whole kilobytes, rounded down: 2500 bytes give 2.
        record.sizeKb = record.sizeBytes / 1024;
        record.sha256 = DownloadManager::sha256Hex(fileBytes);
    }
    // True for every new record, so its label is always derived from the typed text.
    const bool licenceChanged = !download.provenance || download.provenance->license != fields.license;
    record.file = download.file;
    record.title = fields.title;
    record.author = fields.author;
    record.sourcePage = fields.sourcePage;
    record.license = fields.license;
    if (licenceChanged) {
        record.licenseName = shortLicense(fields.license);
    }
    return record;
}

} // namespace zav
