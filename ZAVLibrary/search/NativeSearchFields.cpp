#include "search/NativeSearchFields.h"

#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

namespace zav {

NativeSearchFields makeSearchFields(std::string_view name, std::string_view tags, std::string_view category,
                                    std::string_view heard) {
    NativeSearchFields fields;
    fields.name = foldSearchText(name);
    fields.tags = foldSearchText(tags);
    fields.category = foldSearchText(category);
    fields.heard = foldSearchText(heard);
    fields.nameWords = tokenizeForSearch(fields.name);
    fields.tagWords = tokenizeForSearch(fields.tags);
    fields.categoryWords = tokenizeForSearch(fields.category);
    fields.heardWords = tokenizeForSearch(fields.heard);
    return fields;
}

} // namespace zav
