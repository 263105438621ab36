/*
 * Runs table-driven checks of joining a component onto a path and of splitting the last component
 * off again. A row carries its input together with the expected text, and one parameterised test
 * body per table compares them. In the expected results doubled slashes fold into one and trailing
 * slashes go, while the root keeps its single slash.
 */
#include <string>

#include <gtest/gtest.h>

#include "Platform/Path.h"

namespace {

struct JoinCase {
    std::string path;
    std::string component;
    std::string joined;

    // GoogleTest uses this operator to describe a failing row. PrintToString puts quotes around
    // the text, so an empty path or component still shows up.
    friend std::ostream& operator<<(std::ostream& out, const JoinCase& c) {
        return out << testing::PrintToString(c.path) << " + "
                   << testing::PrintToString(c.component);
    }
};

class AppendingPathComponent : public testing::TestWithParam<JoinCase> {};

TEST_P(AppendingPathComponent, JoinsWithOneSeparator) {
    EXPECT_EQ(platform::appendingPathComponent(GetParam().path, GetParam().component),
              GetParam().joined);
}

// A component that starts with a slash is still appended and does not replace the path: "/tmp" and
// "/abs" give "/tmp/abs". An empty path adds no separator, so a relative component stays relative,
// and an empty component leaves "/tmp" as it is.
INSTANTIATE_TEST_SUITE_P(Table, AppendingPathComponent,
                         testing::Values(JoinCase{"/tmp", "scratch.tiff", "/tmp/scratch.tiff"},
                                         JoinCase{"/tmp/", "scratch.tiff", "/tmp/scratch.tiff"},
                                         JoinCase{"/", "scratch.tiff", "/scratch.tiff"},
                                         JoinCase{"", "scratch.tiff", "scratch.tiff"},
                                         JoinCase{"/tmp", "", "/tmp"}, JoinCase{"/", "", "/"},
                                         JoinCase{"/tmp", "/abs", "/tmp/abs"},
                                         JoinCase{"/a//b", "c", "/a/b/c"},
                                         JoinCase{"/home/u",
                                                  "Library/Application Support/Palvorin/",
                                                  "/home/u/Library/Application Support/Palvorin"},
                                         JoinCase{"/h/Palvorin", "logs/", "/h/Palvorin/logs"},
                                         JoinCase{"/h/", "logs//", "/h/logs"},
                                         JoinCase{"rel dir", "a b", "rel dir/a b"}));

struct SplitCase {
    std::string path;
    std::string last;
    std::string rest;

    friend std::ostream& operator<<(std::ostream& out, const SplitCase& c) {
        return out << testing::PrintToString(c.path);
    }
};

class PathSplitting : public testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, SplitsOffTheLastComponent) {
    EXPECT_EQ(platform::lastPathComponent(GetParam().path), GetParam().last);
    EXPECT_EQ(platform::deletingLastPathComponent(GetParam().path), GetParam().rest);
}

// The root is both its own last component and its own remainder, so repeated deletion stops at
// "/". A bare "a" leaves an empty remainder, not ".".
INSTANTIATE_TEST_SUITE_P(Table, PathSplitting,
                         testing::Values(SplitCase{"/a/b", "b", "/a"},
                                         SplitCase{"/a/b/", "b", "/a"}, SplitCase{"/a", "a", "/"},
                                         SplitCase{"a", "a", ""}, SplitCase{"/", "/", "/"},
                                         SplitCase{"", "", ""}));

} // namespace
