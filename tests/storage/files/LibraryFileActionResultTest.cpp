/*
 * Builds batch results from a table of counts and checks the exact text they produce: a one-line
 * summary, and an error only when something failed or was left over. The error's message begins
 * with that same summary.
 */
#include "storage/files/LibraryFileActionResult.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

std::vector<std::string> names(int count, const std::string& prefix) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back(prefix + std::to_string(i) + ".wav");
    }
    return list;
}

TEST(LibraryFileActionResultTest, summariesAndErrorsReadExactly) {
    struct Case {
        LibraryFileAction action;
        int completed;
        int failed;
        int remaining;
        const char* summary;
        std::optional<std::string> error;
    };
    // The message spells out ten failures at most: with 11 failures, f1 to f10 get a line each and
    // the last one is folded into "1 more sounds", which stays plural even for one.
    std::string twelve = "Duplicated 1 of 12 sounds.";
    for (int i = 1; i <= 10; ++i) {
        twelve += "\nf" + std::to_string(i) + ".wav: That sound is no longer in the library";
    }
    twelve += "\n1 more sounds could not be changed.";
    const Case cases[] = {
        {LibraryFileAction::trash, 2, 0, 0, "Moved to Trash 2 of 2 sounds.", std::nullopt},
        {LibraryFileAction::duplicate, 3, 1, 0, "Duplicated 3 of 4 sounds.",
         "Duplicated 3 of 4 sounds.\nf1.wav: That sound is no longer in the library"},
        {LibraryFileAction::duplicate, 1, 11, 0, "Duplicated 1 of 12 sounds.", twelve},
        {LibraryFileAction::trash, 1, 0, 2, "Moved to Trash 1 of 3 sounds.",
         "Moved to Trash 1 of 3 sounds.\n2 sounds were not changed because the operation stopped."},
        {LibraryFileAction::duplicate, 0, 0, 0, "Duplicated 0 of 0 sounds.", std::nullopt},
    };
    for (const Case& c : cases) {
        LibraryFileActionResult result;
        result.action = c.action;
        result.completed = names(c.completed, "c");
        for (const std::string& name : names(c.failed, "f")) {
            result.failures.push_back({name, "That sound is no longer in the library"});
        }
        result.remaining = names(c.remaining, "r");
        // requested is a field of its own, so it has to be set to the sum of the three lists; 1 +
        // 0 + 2 gives the "1 of 3" of the fourth row.
        result.requested = c.completed + c.failed + c.remaining;
        EXPECT_EQ(result.summary(), c.summary);
        const auto error = result.failureError();
        // This must be an ASSERT, since c.error is dereferenced below as soon as the result has an
        // error.
        ASSERT_EQ(error.has_value(), c.error.has_value()) << c.summary;
        if (error) {
            EXPECT_EQ(error->message(), *c.error);
            EXPECT_EQ(error->numericCode(), 7);
            EXPECT_STREQ(error->domain(), "com.zavlib.mac");
        }
    }
}

} // namespace
} // namespace zav
