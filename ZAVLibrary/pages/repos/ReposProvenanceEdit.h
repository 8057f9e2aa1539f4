#pragma once

#include "storage/files/Provenance.h"

#include <string>
#include <string_view>

// The licence details a person edits for one download: the four texts the dialog shows, and the record
// saved from what was typed. Plain values.
namespace zav {

struct ProvenanceFields {
    std::string title;
    std::string author;
    std::string sourcePage;
    std::string license;

    friend bool operator==(const ProvenanceFields&, const ProvenanceFields&) = default;
};

// What the dialog shows: the provenance's texts; without one the download's name and empty texts.
ProvenanceFields provenanceFields(const DownloadRecord& download);

// The record to save for `download` from the typed `fields` (kept exactly as typed), given the bytes of
// its file and the time `now` (ISO 8601). An existing provenance is the start and keeps its source, link,
// date, sizes and digest; without one a new record is made from the file ("url" source, its size and
// SHA-256). The short licence label is taken from a changed licence text; an unchanged one keeps the
// stored label (the short label knows fewer licences than the one recorded at download). The record
// always names the download's own file, so the sidecar written is this download's.
Provenance provenanceToSave(const DownloadRecord& download, const ProvenanceFields& fields,
                            std::string_view fileBytes, std::string now);

} // namespace zav
