#pragma once

#include "model/LibraryContent.h"
#include "search/IndexedIterator.h"
#include "search/NativeSearchRanking.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Where the two group rows stand among N search rows, as indexes of the search rows they come before.
struct ExplorerGroupPlacement {
    std::optional<std::size_t> alsoBefore;  // "__explorer-also__" (the similar sounds follow)
    std::optional<std::size_t> namedBefore; // "__explorer-named__" (the rest follows)
};

// None without a match count or when everything matches; "__explorer-also__" after the matches when
// similar rows follow, "__explorer-named__" after the similar rows when rows remain. Counts beyond the
// rows are clamped to them.
ExplorerGroupPlacement explorerGroupPlacement(std::size_t rows, std::optional<int> matchCount,
                                              std::optional<int> similarCount);

// The Explorer's rows in display order, read by position as the model's search rows are: the search rows
// with the group rows standing among them, or items of the page's own. Nothing is copied per row when it
// is made from search rows; copies share everything, and nothing changes once made.
class ExplorerRowList {
public:
    class const_iterator : public IndexedIterator<const_iterator> {
    public:
        using value_type = LibrarySnapshot::Item;
        using pointer = const LibrarySnapshot::Item*;
        using reference = const LibrarySnapshot::Item&;

        const_iterator() = default;
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type offset) const { return *(*this + offset); }

    private:
        friend class ExplorerRowList;
        const_iterator(const ExplorerRowList* list, std::size_t index)
            : IndexedIterator(index)
            , list_(list) {}
        const ExplorerRowList* list_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = LibrarySnapshot::Item;
    using size_type = std::size_t;

    ExplorerRowList() = default;
    // The search rows with their group rows (`explorerGroupPlacement` of their counts).
    explicit ExplorerRowList(const NativeSearchRows& rows);
    // Items of the list's own, group rows among them as marker items (implicit: a list of items reads
    // as the rows it gives).
    ExplorerRowList(std::vector<LibrarySnapshot::Item> items);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const LibrarySnapshot::Item& operator[](std::size_t row) const;
    const LibrarySnapshot::Item& front() const { return (*this)[0]; }
    const LibrarySnapshot::Item& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    bool isGroupRow(int row) const;
    bool isSoundRow(int row) const;
    int soundRowCount() const;
    // The rows of the group rows, ascending (at most one of each id).
    std::vector<int> groupRows() const;
    // The first row of `id` (a sound or a group row), none when no row shows it.
    std::optional<int> rowOf(std::string_view id) const;
    // The first row of each sound of `ids` that a sound row shows, ascending. A long list is read side by
    // side on the shared pool; the answer for the last `ids` asked is kept by the list and its copies.
    // Main thread only.
    std::vector<int> soundRowsOf(const std::set<std::string>& ids) const;

    // The same ids in the same order. Answered without reading ids when both lists read the same
    // search's rows or one was kept from the other with every row still there.
    bool sameIDs(const ExplorerRowList& other) const;

    // Both read the same search's rows at the same positions (so their kept rows are the same too).
    bool sharesRowsWith(const ExplorerRowList& other) const;

    // These rows as `library` has them now: each sound row its current item of that id, sounds no longer
    // there dropped, group rows kept. Rows that were already taken from this very list, or whose search
    // ran over entries made from it, come back as they are. The ids of a long list are looked up side by
    // side on the shared pool.
    ExplorerRowList keptIn(const SharedLibraryItems& library) const;
    // Every sound row already shows `library`'s item of its id and none is missing from it, known without
    // reading a row: the search rows' entries were made from this very list, which holds each id once.
    bool showsItemsOf(const SharedLibraryItems& library) const;

    // Copies of the rows' items.
    std::vector<LibrarySnapshot::Item> items() const;

private:
    friend class ExplorerPreparedRows;
    using Pointers = std::vector<const LibrarySnapshot::Item*>;
    // `keptIn` on the calling thread alone, a chunk at a time; none once `stopped` answers true.
    std::optional<ExplorerRowList> keptInAlone(const SharedLibraryItems& library,
                                               const std::function<bool()>& stopped) const;
    // The items of rows [begin, end) in `library` (group rows as themselves, gone sounds null).
    void findIn(const LibraryItems* library, Pointers& found, std::size_t begin, std::size_t end) const;
    ExplorerRowList keptFrom(Pointers found, const SharedLibraryItems& library) const;
    std::size_t soundIndex(std::size_t row) const;
    std::size_t rowOfSound(std::size_t sound) const;
    void findGroupRows();

    // Search rows, or (when `pointers_` is set) items pointed at, kept alive by `owner_`.
    NativeSearchRows search_;
    std::shared_ptr<const Pointers> pointers_;
    std::shared_ptr<const void> owner_;
    SharedLibraryItems library_; // the library list the pointed items were found in, if any
    std::optional<int> alsoRow_;
    std::optional<int> namedRow_;
    std::size_t size_ = 0;
    std::size_t groupCount_ = 0; // rows that are group rows
    // Lists holding the same token hold the same ids in the same order.
    std::shared_ptr<const int> idsToken_;
    // The last question of `soundRowsOf` and its answer.
    struct SelectionAnswer {
        std::set<std::string> ids;
        std::vector<int> rows;
    };
    std::vector<int> findSoundRows(const std::set<std::string>& ids) const;
    std::shared_ptr<std::optional<SelectionAnswer>> selection_ =
        std::make_shared<std::optional<SelectionAnswer>>();
};

// A list's kept rows (`ExplorerRowList::keptIn`) worked out ahead on the shared pool, so that the refresh
// of the next keystroke, while its search runs, finds them ready. Any thread.
class ExplorerPreparedRows {
public:
    // Starts keeping `rows` in `library` on one pool thread.
    static std::shared_ptr<const ExplorerPreparedRows> start(ExplorerRowList rows,
                                                             SharedLibraryItems library);

    // The kept rows when they are ready and were kept in `library`; none otherwise.
    std::optional<ExplorerRowList> take(const SharedLibraryItems& library) const;

private:
    mutable std::mutex mutex_;
    SharedLibraryItems library_;
    std::optional<ExplorerRowList> kept_;
};

} // namespace zav
