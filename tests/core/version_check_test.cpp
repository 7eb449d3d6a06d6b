#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/update/version_check.h"

namespace vantric {
namespace {

const RunningVersion RUNNING{3, 0, 17};
const char* const RUNNING_TEXT = "Version 3.0.17";

TEST(VersionCheck, first_line_decides_whether_a_newer_release_is_offered) {
    struct Case {
        const char* file;
        std::optional<std::string> offered;  // the release part of the message
    };
    const Case cases[] = {
        {"3.0.18.", "Version 3.0.18 available"},  // empty label: a single blank before "available"
        {"3.1.0.beta", "Version 3.1.0 beta available"},
        {"4.0.0.x", "Version 4.0.0 x available"},
        {"  3.1.0. rc 1 \r\nanything else\n", "Version 3.1.0 rc 1 available"},
        {"3.0.100.", "Version 3.0.100 available"},  // numbers, not texts: 100 > 17
        {"10.0.0.", "Version 10.0.0 available"},
        {"3.0.17.x", std::nullopt},  // same numbers, label ignored
        {"3.0.9.x", std::nullopt},
        {"2.9.99.x", std::nullopt},
        {"3.1.0", std::nullopt},      // three parts
        {"3.1.0.a.b", std::nullopt},  // five parts
        {"3.1.x.y", std::nullopt},    // text patch number
        {"3.1.0.5\n", "Version 3.1.0 5 available"},
        {"3.1. .x", std::nullopt},
        {"+-4.0.0.x", std::nullopt},
        {"", std::nullopt},
        {"\n4.0.0.x", std::nullopt},  // only the first line counts
    };
    for (const Case& c : cases) {
        const auto message = check_version_text(c.file, RUNNING, RUNNING_TEXT);
        if (c.offered) {
            ASSERT_TRUE(message.has_value()) << c.file;
            EXPECT_EQ(*message, "Currently running Version 3.0.17\n\n" + *c.offered) << c.file;
        } else {
            EXPECT_FALSE(message.has_value()) << c.file;
        }
    }
}

}  // namespace
}  // namespace vantric
