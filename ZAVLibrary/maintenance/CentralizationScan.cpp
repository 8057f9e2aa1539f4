// The discovery scan: every sound of the approved locations, with its pack, category and protection.
#include "maintenance/SoundCentralization.h"

#include "maintenance/CentralizationText.h"
#include "maintenance/Fs.h"
#include "search/SearchText.h"

#include <algorithm>
#include <chrono>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {

using namespace centralization;

namespace {

constexpr auto progressInterval = std::chrono::milliseconds(120);

// A folder still to be visited, with the protection it inherits from the folders above it.
struct Pending {
    std::filesystem::path folder;
    std::optional<std::string> protection;
};

// Paths ordered by Unicode scalar values after canonical composition (UTF-8 bytes keep that order).
void sortByComposedPath(std::vector<std::filesystem::path>& paths) {
    // Each key is computed once, not at every comparison. Paths with equal keys are ordered by the
    // path itself.
    std::vector<std::pair<std::string, std::filesystem::path>> keyed;
    keyed.reserve(paths.size());
    for (std::filesystem::path& path : paths) {
        keyed.emplace_back(composed(path.native()), std::move(path));
    }
    std::sort(keyed.begin(), keyed.end());
    paths.clear();
    for (auto& [key, path] : keyed) {
        paths.push_back(std::move(path));
    }
}

} // namespace

// Collects the distinct runs of letters, marks and digits. A folded text "kick_01
// drums/kick_01.wav" gives 01, drums, kick and wav, since the underscore, slash, dot and space all
// separate words.
std::set<std::string> SoundCentralization::words(std::string_view stem, std::string_view relative) {
    std::string text(stem);
    text += ' ';
    text += relative;
    const std::string folded = foldSearchText(text);
    std::set<std::string> found;
    std::string word;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(folded.data());
    const auto length = static_cast<int32_t>(folded.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        // Moves i past one character, so start and i enclose its bytes. Malformed bytes give a
        // negative value, which the test below treats as a separator before it looks up a
        // category.
        U8_NEXT(bytes, i, length, c);
        const bool alphanumeric =
            c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (alphanumeric) {
            word.append(folded, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
        } else if (!word.empty()) {
            found.insert(std::move(word));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // word.
            word.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!word.empty()) {
        found.insert(std::move(word));
    }
    return found;
}

// Walks each root depth first with its own stack. A folder or file that cannot be read becomes a
// warning and the scan goes on, while cancelling and unacceptable roots end it with an exception.
SoundCentralization::Discovery SoundCentralization::discover(const std::vector<std::filesystem::path>& roots,
                                                             const std::filesystem::path& destination,
                                                             const std::vector<Category>& categories,
                                                             const std::set<std::string>& projectSoundPaths,
                                                             const Cancellation& cancellation,
                                                             const ScanProgress& progress) const {
    Discovery discovery;
    // The destination is resolved first because the root validation and the containment tests
    // below all compare against that form.
    discovery.destination = resolvedFolderURL(destination);
    discovery.roots = validateRoots(roots, discovery.destination);
    const std::filesystem::path& central = discovery.destination;

    std::size_t foldersChecked = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    const auto report = [&] {
        if (progress) {
            progress(foldersChecked, discovery.files.size());
        }
    };

    for (const std::filesystem::path& root : discovery.roots) {
        std::vector<Pending> stack{{root, std::nullopt}};
        while (!stack.empty()) {
            const Pending pending = std::move(stack.back());
            stack.pop_back();
            const std::filesystem::path& folder = pending.folder;
            cancellation.check();
            // The central folder may lie inside a root; what it holds is already centralized and
            // must not be offered again.
            if (isInside(folder, central)) {
                continue;
            }
            try {
                checkContainment(folder, root);
            } catch (const std::exception& error) {
                discovery.warnings.push_back(describe(error));
                continue;
            }
            std::vector<std::string> names;
            try {
                names = fs_.list(folder);
            } catch (const std::exception& error) {
                discovery.warnings.push_back("Could not read " + folder.string() + ": " + describe(error));
                continue;
            }
            std::vector<std::filesystem::path> entries;
            for (const std::string& name : names) {
                if (!name.starts_with('.')) {
                    entries.push_back(folder / name);
                }
            }
            sortByComposedPath(entries);
            ++foldersChecked;

            std::vector<std::optional<Fs::Kind>> kinds(entries.size());
            // The folder is searched for project signs before its sounds are judged. Otherwise
            // "a.wav" would be listed unprotected because "z.als" comes later in the order.
            bool holdsProject = isProjectExtension(lowerExtension(folder));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                try {
                    kinds[i] = fs_.lstat(entries[i]).kind;
                } catch (const std::exception&) {
                }
                const std::string name = entries[i].filename().string();
                // An entry whose kind could not be read has an empty kind, which differs from a
                // folder, so its name alone can still protect the sounds beside it.
                if (kinds[i] != Fs::Kind::folder &&
                    (isProjectExtension(lowerExtension(name)) || isMarkerFileName(name))) {
                    holdsProject = true;
                }
            }
            // Protection passes down but not sideways: /S/Song/song.als protects
            // /S/Song/Samples/x.wav, but not the sounds in /S/Other.
            std::optional<std::string> folderProtection = pending.protection;
            if (holdsProject && !folderProtection) {
                folderProtection = std::string(inProjectFolder);
            }

            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::filesystem::path& entry = entries[i];
                cancellation.check();
                // Symbolic links are neither followed nor listed, so the walk cannot loop through
                // them or reach a sound by a second path.
                if (isInside(entry, central) || !kinds[i] || *kinds[i] == Fs::Kind::symlink) {
                    continue;
                }
                const std::string name = entry.filename().string();
                if (*kinds[i] == Fs::Kind::folder) {
                    // An ordinary package such as "Tool.app" is not entered. A project package
                    // such as "Song.logicx" is, and its own extension marks it as a project, so
                    // its sounds are listed with protection.
                    if (!isPackageName(name) || isProjectExtension(lowerExtension(name))) {
                        stack.push_back({entry, folderProtection});
                    }
                    continue;
                }
                if (*kinds[i] != Fs::Kind::regular || !isAudioExtension(lowerExtension(name))) {
                    continue;
                }
                File file;
                try {
                    file.stamp = fileStamp(entry);
                } catch (const std::exception& error) {
                    discovery.warnings.push_back("Could not inspect " + entry.string() + ": " +
                                                 describe(error));
                    continue;
                }
                file.source = entry;
                file.root = root;
                // Cuts the root and the slash after it: with root /S, "/S/Drums/a.wav" loses three
                // characters and becomes "Drums/a.wav". The root "/" already ends in its slash, so
                // only one character goes.
                file.relative =
                    root == "/" ? entry.native().substr(1) : entry.native().substr(root.native().size() + 1);
                std::vector<std::string> pieces;
                // The last piece ends at the text's size, which sets start beyond it and ends the
                // loop.
                for (std::size_t start = 0; start <= file.relative.size();) {
                    const std::size_t end = std::min(file.relative.find('/', start), file.relative.size());
                    if (end > start) {
                        pieces.push_back(file.relative.substr(start, end - start));
                    }
                    start = end + 1;
                }
                // "Pack/Kicks/Deep/a.wav" gives the pack "Pack" and the subfolders "Kicks" and
                // "Deep". A sound directly in the root takes the root's folder name as its pack.
                if (pieces.size() >= 2) {
                    file.pack = pieces.front();
                    file.subfolders.assign(pieces.begin() + 1, pieces.end() - 1);
                } else {
                    file.pack = root.filename().string();
                }
                const std::set<std::string> found = words(entry.stem().string(), file.relative);
                std::size_t bestScore = 0;
                file.category = std::string(fallbackCategory);
                // The score is the number of a category's keywords found among the words. Only a
                // higher score replaces the choice, so on a tie the earlier category wins, and
                // with no match the fallback stays.
                for (const Category& category : categories) {
                    const auto score = static_cast<std::size_t>(
                        std::count_if(category.keywords.begin(), category.keywords.end(),
                                      [&](const std::string& keyword) { return found.contains(keyword); }));
                    if (score > bestScore) {
                        bestScore = score;
                        file.category = category.name;
                    }
                }
                // The first reason that applies is kept: use in a project, then a project folder,
                // then a file that cannot be deleted. The file system is asked only when neither
                // of the others holds.
                if (projectSoundPaths.contains(entry.native())) {
                    file.protection = std::string(usedInProject);
                } else if (folderProtection) {
                    file.protection = folderProtection;
                } else if (!fs_.canDelete(entry)) {
                    file.protection = std::string(readOnlyOriginal);
                }
                discovery.files.push_back(std::move(file));
            }

            const auto now = std::chrono::steady_clock::now();
            if (!lastReport || now - *lastReport > progressInterval) {
                report();
                lastReport = now;
            }
        }
    }
    // Sent regardless of the interval, so the caller gets the final counts.
    report();
    // Folders come off the stack last in, first out, so the files are not in path order yet.
    // Sorting keys with indexes moves each file record only once, and equal keys keep the order of
    // discovery.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(discovery.files.size());
    for (std::size_t i = 0; i < discovery.files.size(); ++i) {
        order.emplace_back(composed(discovery.files[i].source.native()), i);
    }
    std::sort(order.begin(), order.end());
    std::vector<File> sorted;
    sorted.reserve(order.size());
    for (const auto& [key, index] : order) {
        sorted.push_back(std::move(discovery.files[index]));
    }
    discovery.files = std::move(sorted);
    return discovery;
}

} // namespace zav
